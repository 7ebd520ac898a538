/*
 * Paints a window of time as a track, with the session as a bar and a handle at either end, and
 * turns mouse and key input into new drafts. Nothing can be grabbed or painted until the first
 * setDraft() has chosen a window. A drag runs from startDrag() through follow() to endDrag(); each
 * new draft goes out through change() and takes effect only when the host hands it back with
 * setDraft(). When follow() reports a speed, a ticker slides the window under a still pointer and
 * calls follow() again. After a drag or a change from outside, the view glides to its new window,
 * but only in what is painted: input already works on the final values.
 */
#include "widgets/time_entry/time_entry_timeline.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/clock.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {
constexpr int kTimeEntryTimelineTrackTop = 8;
constexpr int kTimeEntryTimelineTrackHeight = 76;
constexpr int kTrackRadius = 14;
// The track ends at 8 + 76 = 84, so ticks and handles stick out 8 px above and below it.
constexpr int kTickHeight = 92;
constexpr int kLabelTop = 96;
constexpr int kLabelWidth = 64;
constexpr double kLeastLabelSpacing = 44;
// The area that can be grabbed is wider than the bar drawn in it: (44 - 18) / 2 = 13 px more on
// either side.
constexpr int kTimeEntryTimelineHandleArea = 44;
constexpr int kTimeEntryTimelineHandleBar = 18;
constexpr double kLeastBarForGrip = 28;
constexpr double kLeastFutureForLabel = 48;
constexpr Duration kNudge = 5min;
constexpr std::chrono::milliseconds kFrame{16};
constexpr int kGlideMs = 220;

// The point at share t of the way, 0 giving `from` and 1 giving `to`; it also works backwards when
// `to` is earlier. Halfway from 9:00 to 10:00 is 9:30.
LocalDateTime between(const LocalDateTime &from, const LocalDateTime &to, double t)
{
    const auto span = static_cast<double>((to - from).count());
    return from + Duration(static_cast<Duration::rep>(std::llround(span * t)));
}

// Repeats by arming a new timer on every tick and reports the time since start(), measured on the
// clock, so a late frame reports a larger time instead of losing some. The clock is held by
// reference and must outlive the ticker.
class ClockFrameTicker final : public FrameTicker
{
public:
    explicit ClockFrameTicker(Clock &clock)
        : m_clock(clock)
    {}

    void start(std::function<void(std::chrono::nanoseconds)> tick) override
    {
        m_tick = std::move(tick);
        // A restart counts from zero again; slideTick() relies on this when follow() resets
        // m_lastTick.
        m_origin = m_clock.elapsed();
        arm();
    }

    void stop() override { m_timer.reset(); }

    bool isActive() const override { return m_timer != nullptr; }

private:
    void arm()
    {
        m_timer = m_clock.startTimer(kFrame, [this] {
            arm(); // first: the tick may stop the ticker
            m_tick(m_clock.elapsed() - m_origin);
        });
    }

    Clock &m_clock;
    std::function<void(std::chrono::nanoseconds)> m_tick;
    std::chrono::nanoseconds m_origin{0};
    std::unique_ptr<TimerHandle> m_timer;
};

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The ink on an accent: dark plum on a light accent, white on a dark one.
QColor inkOn(const QColor &accent)
{
    // Turns an sRGB channel into linear light, so that the weighted sum below is the relative
    // luminance, from 0 for black to 1 for white.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * channel(accent.redF()) + 0.7152 * channel(accent.greenF())
                             + 0.0722 * channel(accent.blueF());
    // The limit of 0.15 is passed at a luminance of about 0.34. Mid grey, 0.22, gives 0.07 and so
    // white ink; a light grey of 0.45 gives 0.25 and so the dark ink.
    const double estimate = (luminance + 0.05) * (luminance + 0.05);
    return estimate > 0.15 ? QColor::fromRgba(0xFF2B1024) : QColor(Qt::white);
}

} // namespace

void drawHandleBar(QPainter &painter,
                   double centreX,
                   double width,
                   double height,
                   const QColor &fill,
                   const QColor &ring,
                   const QColor &grip)
{
    // The ring is a larger shape painted first; the fill, 2 px smaller on each side, leaves it
    // visible as a border. At a width of 18 the whole is 22 px wide, and at a height of 92 the
    // grip runs from about 32 to 60.
    const QRectF outer(centreX - width / 2 - 2, 0, width + 4, height);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    painter.drawRoundedRect(outer, width / 2 + 2, width / 2 + 2);
    painter.setBrush(fill);
    painter.drawRoundedRect(outer.adjusted(2, 2, -2, -2), width / 2, width / 2);
    painter.setBrush(grip);
    painter.drawRoundedRect(QRectF(centreX - 1.5, height * 0.35, 3, height * 0.3), 2, 2);
    painter.restore();
}

std::unique_ptr<FrameTicker> clockFrameTicker(Clock &clock)
{
    return std::make_unique<ClockFrameTicker>(clock);
}

// The draft and the format set here are placeholders until setDraft(), and m_window stays empty to
// mark that. Without a ticker the slide runs on the system clock even if another `clock` was
// given, as that one is const and serves only to tell the time.
TimeEntryTimeline::TimeEntryTimeline(std::function<void(const TimeEntryDraft &)> changed,
                                     const Clock *clock,
                                     std::unique_ptr<FrameTicker> ticker,
                                     QWidget *parent)
    : QWidget(parent)
    , m_changed(std::move(changed))
    , m_clock(clock ? *clock : systemClock())
    , m_ticker(ticker ? std::move(ticker) : clockFrameTicker(systemClock()))
    , m_draft(LocalDateTime(), LocalDateTime())
    , m_format(QLocale(QLocale::English), false)
    , m_glide(new QVariantAnimation(this))
{
    setObjectName(u"timeEntryTimeline"_s);
    setFixedHeight(kHeight);
    m_glide->setDuration(kGlideMs);
    // The animation carries only the progress from 0 to 1; shown() applies it to the times, so the
    // target may change without touching the animation's values.
    m_glide->setStartValue(0.0);
    m_glide->setEndValue(1.0);
    m_glide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only with a button down and the cursor could not change
    // on hover.
    setMouseTracking(true);
}

TimeEntryTimeline::~TimeEntryTimeline()
{
    // The tick callback captures this, so it is stopped before the members go.
    m_ticker->stop();
}

LocalDateTime TimeEntryTimeline::now() const
{
    return LocalDateTime::now(m_clock);
}

// Reads m_window unchecked: callers must have made sure that there is one, or that a drag is
// running, which implies it. It is built anew for each use, as window, width and time may all have
// changed.
TimelineDrag TimeEntryTimeline::drag() const
{
    return {*m_window, static_cast<double>(trackWidth()), now()};
}

void TimeEntryTimeline::setDraft(const TimeEntryDraft &draft, const TimeEntryFormat &format)
{
    // The first draft gets its window without a glide. A differing one from outside glides and
    // gets a new window. During a drag only the draft is replaced, because the pointer's place is
    // measured against the window, which must not jump. An equal draft keeps the window and just
    // takes the format.
    const bool differs = draft != m_draft;
    // Must come before m_draft is overwritten, since the glide starts from what is on screen now.
    if (m_window && differs && !m_dragged)
        glideFromShown();
    m_draft = draft;
    m_format = format;
    if (!m_window || (differs && !m_dragged))
        m_window = TimelineWindow::around(draft);
    announce();
    update();
}

void TimeEntryTimeline::glideFromShown()
{
    // Taken before the animation is stopped, as shown() gives the final values once it no longer
    // runs. A glide cut short by another thus goes on from the place it had reached.
    const auto [window, draft] = shown();
    m_glideFrom = std::pair(window, draft);
    m_glide->stop();
    m_glide->start();
}

std::pair<TimelineWindow, TimeEntryDraft> TimeEntryTimeline::shown() const
{
    // m_glideFrom keeps its value after a glide, so the animation's state is what tells whether it
    // still counts.
    if (m_glide->state() != QAbstractAnimation::Running || !m_glideFrom)
        return {*m_window, m_draft};
    const double t = m_glide->currentValue().toDouble();
    const auto &[fromWindow, fromDraft] = *m_glideFrom;
    // Only the start and end times are interpolated; the tick step and the breaks take their final
    // values at once.
    return {TimelineWindow(between(fromWindow.start(), m_window->start(), t),
                           between(fromWindow.end(), m_window->end(), t),
                           m_window->stepMinutes()),
            TimeEntryDraft(between(fromDraft.start(), m_draft.start(), t),
                           between(fromDraft.end(), m_draft.end(), t),
                           m_draft.breaks())};
}

double TimeEntryTimeline::elementX(TimelinePart part) const
{
    const TimelineDrag d = drag();
    if (m_dragged == part)
        return m_dragX;
    return part == TimelinePart::End ? d.xOf(m_draft.end()) : d.xOf(m_draft.start());
}

QRect TimeEntryTimeline::handleRect(TimelinePart part) const
{
    if (!m_window || part == TimelinePart::Session)
        return {};
    double x = elementX(part);
    if (m_dragged == TimelinePart::Session && part == TimelinePart::End)
        x = m_dragX + (drag().xOf(m_draft.end()) - drag().xOf(m_draft.start()));
    // Half a pixel of tolerance keeps a handle that rounding puts just off the edge of the track.
    // One further out gets an empty rectangle, so it is neither painted nor grabbed.
    if (x < -0.5 || x > trackWidth() + 0.5)
        return {};
    return {kInset + static_cast<int>(std::lround(x)) - kTimeEntryTimelineHandleArea / 2,
            0,
            kTimeEntryTimelineHandleArea,
            kTickHeight};
}

QRect TimeEntryTimeline::sessionRect() const
{
    if (!m_window)
        return {};
    const TimelineDrag d = drag();
    const double from = m_dragged == TimelinePart::Start || m_dragged == TimelinePart::Session
                            ? m_dragX
                            : d.xOf(m_draft.start());
    double to = m_dragged == TimelinePart::End ? m_dragX : d.xOf(m_draft.end());
    // While the whole session is dragged, m_dragX is the place of its start, and the end follows
    // at the session's width: with times at 96 and 196 and m_dragX at 100, the bar runs from 100
    // to 200.
    if (m_dragged == TimelinePart::Session)
        to = m_dragX + d.xOf(m_draft.end()) - d.xOf(m_draft.start());
    // Both ends are held to the track, so a session partly outside the window is cut at the edge,
    // and one wholly outside shrinks to no width there.
    const double left = std::clamp(from, 0.0, static_cast<double>(trackWidth()));
    const double right = std::clamp(to, 0.0, static_cast<double>(trackWidth()));
    return QRectF(kInset + left,
                  kTimeEntryTimelineTrackTop,
                  std::max(0.0, right - left),
                  kTimeEntryTimelineTrackHeight)
        .toAlignedRect();
}

QList<TimeEntryTimeline::TickLabel> TimeEntryTimeline::labelledTicks() const
{
    QList<TickLabel> labels;
    if (!m_window || trackWidth() <= 0)
        return labels;
    const int step = m_window->stepMinutes();
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(m_window->length());
    // With a track of 480 px for 8 hours and a step of 30 minutes, ticks lie 30 px apart. That is
    // under 44, so only every second step, the full hour, gets a label; at a step of 60 they are
    // 60 px apart and each is labelled.
    const double spacing = minutes.count() > 0 ? step * trackWidth() / double(minutes.count()) : 0;
    const int every = spacing >= kLeastLabelSpacing ? step : 2 * step;
    const TimelineDrag d = drag();
    for (const LocalDateTime &tick : m_window->ticks()) {
        // Chosen by the time of day and not by the tick's index, so the same times keep their
        // labels while the window slides.
        const int minuteOfDay = tick.hour() * 60 + tick.minute();
        const bool dayStepMidnight = step % 1440 == 0 && minuteOfDay == 0;
        if (!dayStepMidnight && minuteOfDay % every != 0)
            continue;
        QString text = m_format.clock(tick);
        // Twelve-hour texts are longer, so only full hours are labelled, and "9:00 AM" is cut to
        // "9 AM".
        if (m_format.isTwelveHour()) {
            if (tick.minute() != 0)
                continue;
            const qsizetype colon = text.indexOf(u":00"_s);
            if (colon >= 0)
                text.remove(colon, 3);
        }
        labels.append({d.xOf(tick), text});
    }
    return labels;
}

QStringList TimeEntryTimeline::tickLabels() const
{
    QStringList texts;
    for (const TickLabel &label : labelledTicks())
        texts.append(label.text);
    return texts;
}

bool TimeEntryTimeline::showsNowLabel() const
{
    if (!m_window || !m_window->contains(now()))
        return false;
    // On a track of 400 px with now at 360, only 40 px are left and the label is dropped.
    return trackWidth() - drag().xOf(now()) >= kLeastFutureForLabel;
}

void TimeEntryTimeline::paintEvent(QPaintEvent *)
{
    if (!m_window || trackWidth() <= 0)
        return;
    // the geometry helpers read the window and the draft: a glide paints the values on the
    // way, while clicks and keys keep working on the ones arrived at
    const TimelineWindow window = *m_window;
    const TimeEntryDraft draft = m_draft;
    // The right side is worked out in full, as copies, before the members are assigned. Anything
    // called from paintTimeline() then sees the values on the way.
    std::tie(m_window, m_draft) = shown();
    paintTimeline();
    // The final values must come back before any input is handled, so nothing may return between
    // the swap and these lines.
    m_window = window;
    m_draft = draft;
}

// Paints from back to front: the track covers the middle of the ticks and leaves their ends
// showing, and the handles come last, over everything else.
void TimeEntryTimeline::paintTimeline()
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = appliedTheme();
    const auto &colors = theme.colors;
    const AppLocalizations &l10n = currentLocalizations();
    const TimelineDrag d = drag();
    const double w = trackWidth();

    // dashed ticks behind the track
    painter.setPen(QPen(withAlpha(colors.onSurfaceVariant, 0.6), 1));
    for (const LocalDateTime &tick : m_window->ticks()) {
        const double x = kInset + d.xOf(tick);
        for (int y = 0; y < kTickHeight; y += 5)
            painter.drawLine(QPointF(x, y), QPointF(x, y + 2));
    }
    painter.setFont(sizedFont(font(), 12, QFont::Medium));
    painter.setPen(colors.onSurfaceVariant);
    for (const TickLabel &label : labelledTicks()) {
        painter.drawText(QRectF(kInset + label.x - kLabelWidth / 2.0, kLabelTop, kLabelWidth, 16),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         label.text);
    }

    const QRectF track(kInset, kTimeEntryTimelineTrackTop, w, kTimeEntryTimelineTrackHeight);
    QPainterPath shape;
    shape.addRoundedRect(track, kTrackRadius, kTrackRadius);
    painter.fillPath(shape, colors.surfaceContainerHighest);
    painter.save();
    // Keeps the hatching, the session's bar and the midnight lines inside the rounded corners. The
    // matching restore() lifts the clip before the handles, which are taller than the track.
    painter.setClipPath(shape);
    const LocalDateTime current = now();
    if (m_window->contains(current)) {
        const double x = kInset + d.xOf(current);
        const QRectF future(
            x, kTimeEntryTimelineTrackTop, kInset + w - x, kTimeEntryTimelineTrackHeight);
        painter.save();
        // Intersected, not replaced, so that the rounded end of the track still cuts the hatching.
        painter.setClipRect(future, Qt::IntersectClip);
        painter.setPen(QPen(colors.surfaceContainerLow, 5));
        const double h = kTimeEntryTimelineTrackHeight;
        // Each stripe leans right by the track's height, so the first starts that far to the left;
        // otherwise the upper left corner of the future part would stay bare.
        for (double a = -h; a < future.width(); a += 12)
            painter.drawLine(QPointF(x + a, kTimeEntryTimelineTrackTop + h),
                             QPointF(x + a + h, kTimeEntryTimelineTrackTop));
        painter.restore();
        painter.fillRect(QRectF(x, kTimeEntryTimelineTrackTop, 2, kTimeEntryTimelineTrackHeight),
                         colors.onSurfaceVariant);
        if (showsNowLabel()) {
            painter.setFont(sizedFont(font(), 11, QFont::DemiBold));
            painter.setPen(colors.onSurfaceVariant);
            painter.drawText(
                QRectF(x + 16, kTimeEntryTimelineTrackTop + 5, future.width() - 16, 16),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                l10n.timeEntryNow());
        }
    }
    const QRectF bar = sessionRect();
    // Translucent, so the hatching and the line of the current time can be seen through the
    // session.
    painter.fillRect(bar, withAlpha(colors.primary, 0.35));
    if (bar.width() >= kLeastBarForGrip) {
        const QPixmap grip = iconPixmap(
            u"drag_indicator"_s, withAlpha(colors.onSurface, 0.6), 20, devicePixelRatioF());
        painter.drawPixmap(
            QRectF(bar.center() - QPointF(10, 10), QSizeF(20, 20)), grip, QRectF(grip.rect()));
    }
    painter.setFont(sizedFont(font(), 11, QFont::DemiBold));
    for (const LocalDateTime &midnight : m_window->midnights()) {
        const double x = kInset + d.xOf(midnight);
        painter.fillRect(QRectF(x, kTimeEntryTimelineTrackTop, 1, kTimeEntryTimelineTrackHeight),
                         withAlpha(colors.onSurface, 0.5));
        painter.setPen(colors.onSurface);
        // A handle standing on midnight reaches 9 + 2 = 11 px to the right, so a text starting at
        // 16 stays clear of it.
        painter.drawText(QRectF(x + 16, kTimeEntryTimelineTrackTop + 5, 160, 16),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         m_format.shortDay(midnight));
    }
    painter.restore();

    // The end comes second and so lies on top where the two overlap, in agreement with
    // mousePressEvent(), which tries the end first.
    for (const TimelinePart part : {TimelinePart::Start, TimelinePart::End}) {
        const QRect area = handleRect(part);
        if (area.isEmpty())
            continue;
        // the focused handle's ring stands out against the track
        const bool focused = hasFocus() && m_focused == part;
        // The centre is taken from a QRectF because QRect::center() rounds down: for a width of 44
        // it would give 21 instead of 22.
        drawHandleBar(painter,
                      QRectF(area).center().x(),
                      kTimeEntryTimelineHandleBar,
                      kTickHeight,
                      colors.primary,
                      focused ? colors.onSurface : colors.surface,
                      withAlpha(inkOn(colors.primary), 0.55));
    }
}

void TimeEntryTimeline::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_window) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // the end's handle lies over the start's, both over the bar
    for (const TimelinePart part : {TimelinePart::End, TimelinePart::Start}) {
        if (handleRect(part).contains(at)) {
            // The grabbed handle is also the one that the arrow keys move from now on; grabbing
            // the bar leaves that choice alone.
            m_focused = part;
            startDrag(part, event->position().x());
            return;
        }
    }
    if (sessionRect().contains(at))
        startDrag(TimelinePart::Session, event->position().x());
}

void TimeEntryTimeline::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragged) {
        const QPoint at = event->position().toPoint();
        if (handleRect(TimelinePart::End).contains(at)
            || handleRect(TimelinePart::Start).contains(at))
            setCursor(Qt::SizeHorCursor);
        else if (sessionRect().contains(at))
            setCursor(Qt::OpenHandCursor);
        else
            unsetCursor();
        return;
    }
    // Kept as a member, because slideTick() needs the last place of the pointer when the mouse
    // sends no moves.
    m_pointerX = event->position().x() - kInset;
    follow();
}

void TimeEntryTimeline::mouseReleaseEvent(QMouseEvent *event)
{
    endDrag();
    QWidget::mouseReleaseEvent(event);
}

void TimeEntryTimeline::startDrag(TimelinePart part, double x)
{
    const double x0 = drag().grabbedX(m_draft, part);
    m_pointerX = x - kInset;
    m_dragged = part;
    // The distance between pointer and element is kept for the whole drag, so the element does not
    // jump to the pointer: a handle at 100 pressed at 106 has an offset of 6. Pressing alone
    // changes no draft.
    m_grabOffset = m_pointerX - x0;
    m_dragX = x0;
    m_glide->stop(); // a drag follows the pointer at once
    if (part == TimelinePart::Session)
        setCursor(Qt::ClosedHandCursor);
    update();
}

void TimeEntryTimeline::follow()
{
    if (!m_dragged || trackWidth() <= 0)
        return;
    const TimelineFollow step = drag().follow(m_draft, *m_dragged, m_pointerX, m_grabOffset);
    m_dragX = step.dragX;
    m_speed = step.speed;
    // An active ticker is left running when only the speed changes, since a restart would reset
    // its time. m_lastTick goes to zero together with the ticker's own count.
    if (m_speed != 0 && !m_ticker->isActive()) {
        m_lastTick = 0;
        m_ticker->start([this](std::chrono::nanoseconds elapsed) { slideTick(elapsed); });
    } else if (m_speed == 0) {
        m_ticker->stop();
    }
    update();
    // The host may call setDraft() from in here, so the place and the speed of the drag are
    // already stored.
    change(step.draft);
}

void TimeEntryTimeline::slideTick(std::chrono::nanoseconds elapsed)
{
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // The ticker gives the time since its start, so the step is the difference: ticks at 16 and 40
    // ms slide the window by 16 and then 24 ms of movement.
    const double dt = seconds - m_lastTick;
    m_lastTick = seconds;
    if (!m_dragged || m_speed == 0 || trackWidth() <= 0)
        return;
    m_window = drag().slid(m_speed, dt);
    // The pointer has not moved but the window under it has, so the time it points at is new and
    // must be worked out again. This may also stop the ticker.
    follow();
}

void TimeEntryTimeline::endDrag()
{
    // A release, a lost focus and a lost grab can all arrive for one drag; those after the first
    // do nothing.
    if (!m_dragged)
        return;
    m_ticker->stop();
    m_dragged.reset();
    m_speed = 0;
    // Before the new window is set, so that the glide starts at the window the drag has slid to.
    glideFromShown();
    m_window = TimelineWindow::around(m_draft);
    unsetCursor();
    update();
}

// Reports the draft without storing it: m_draft stays as it is until the host answers with
// setDraft(), so a host that refuses a change keeps the old session showing.
void TimeEntryTimeline::change(const TimeEntryDraft &next)
{
    if (next == m_draft)
        return;
    m_changed(next);
}

void TimeEntryTimeline::keyPressEvent(QKeyEvent *event)
{
    if (!m_window) {
        QWidget::keyPressEvent(event);
        return;
    }
    Duration by{0};
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up)
        by = kNudge;
    else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down)
        by = -kNudge;
    // Zero means that the key is not an arrow; the base class gets it, so it can travel on to the
    // parent.
    if (by == Duration(0)) {
        QWidget::keyPressEvent(event);
        return;
    }
    change(drag().nudged(m_draft, m_focused, by));
}

bool TimeEntryTimeline::focusNextPrevChild(bool next)
{
    // Tab goes from the start's handle to the end's, then on out of the timeline
    if (hasFocus() && next && m_focused == TimelinePart::Start) {
        m_focused = TimelinePart::End;
        // The widget keeps the focus here, so no focus event comes to refresh the accessible text
        // and the ring. Returning true tells Qt that the key has been dealt with.
        announce();
        update();
        return true;
    }
    if (hasFocus() && !next && m_focused == TimelinePart::End) {
        m_focused = TimelinePart::Start;
        announce();
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void TimeEntryTimeline::focusInEvent(QFocusEvent *event)
{
    // Tab enters at the start and Shift+Tab at the end, matching the order in
    // focusNextPrevChild(). With other reasons, such as a click or a window coming back, the last
    // handle stays chosen.
    if (event->reason() == Qt::TabFocusReason)
        m_focused = TimelinePart::Start;
    else if (event->reason() == Qt::BacktabFocusReason)
        m_focused = TimelinePart::End;
    announce();
    update();
    QWidget::focusInEvent(event);
}

void TimeEntryTimeline::focusOutEvent(QFocusEvent *event)
{
    // Otherwise the ticker could go on sliding the window with no one holding it.
    endDrag();
    update();
    QWidget::focusOutEvent(event);
}

bool TimeEntryTimeline::event(QEvent *event)
{
    // a grab lost to a popup ends the drag as a release would
    if (event->type() == QEvent::UngrabMouse)
        endDrag();
    return QWidget::event(event);
}

// Describes the chosen handle to assistive tools, its name and its time. It is called when the
// handle changes by key and on each setDraft(), so the time read out follows the draft.
void TimeEntryTimeline::announce()
{
    const AppLocalizations &l10n = currentLocalizations();
    const bool end = m_focused == TimelinePart::End;
    setAccessibleName(end ? l10n.timeEntryEnded() : l10n.timeEntryStarted());
    setAccessibleDescription(m_format.clock(end ? m_draft.end() : m_draft.start()));
}

} // namespace dazz
