/*
 * Draws a kit card's timer chip and turns a click on it into pausing, resuming or starting the
 * timer. Nothing about a chip is stored: each query works out its kind afresh with timerChipKind
 * from the timer's current state and the kit's values, so text, size, tooltip and click follow the
 * same state. The constructor subscribes to the timer and runs the ticker while it is running;
 * ticks go out as ticked for one project, state changes as timerChanged. The timer and the clock
 * are held by reference and must outlive this object.
 */
#include "desktop/projects/timer_chip_painter.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "blocs/running_timer_cubit.h"
#include "desktop/projects/desktop_timer_actions.h"
#include "desktop/projects/kit_sections_model.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/project_labels.h"
#include "models/time_log_layout.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kMark = 12;
constexpr int kGap = 4;
constexpr int kPadding = 8;
constexpr double kScrimOpacity = 0.72;

// Shared by pillRect, which measures the text, and paint, which draws it; a different font in
// either would cut the label or leave a gap.
QFont chipFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

TimerChipPainter::TimerChipPainter(RunningTimerCubit &timer, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_clock(clock)
    , m_ticker(clock, [this](Duration) {
        // The state is read at the tick, not captured earlier, so a tick that finds no running
        // timer emits nothing.
        if (const auto *running = std::get_if<RunningTimerRunning>(&m_timer.state()))
            Q_EMIT ticked(running->projectId);
    })
{
    const auto follow = [this](const RunningTimerState &state) {
        // A paused timer gets no start either: its stopwatch stands still and needs no ticks.
        m_ticker.setStart(std::holds_alternative<RunningTimerRunning>(state) ? countingFrom(state)
                                                                             : std::nullopt);
        Q_EMIT timerChanged();
    };
    m_subscription = m_timer.listen(follow);
    // Applied once by hand, so a timer already running at construction starts ticking without
    // waiting for a change of state.
    follow(m_timer.state());
}

TimerChipPainter::~TimerChipPainter() = default;

// Wish list kits show no chip whatever the timer does. The text, tooltip and click methods do not
// test for this, so callers should go by this method or by an empty pillRect first.
bool TimerChipPainter::shows(const KitRowValues &kit) const
{
    return !kit.isWishList
           && timerChipKind(m_timer.state(), kit.documentId, kit.status) != TimerChipKind::None;
}

QString TimerChipPainter::text(const KitRowValues &kit) const
{
    const RunningTimerState &state = m_timer.state();
    switch (timerChipKind(state, kit.documentId, kit.status)) {
    case TimerChipKind::None:
        return {};
    case TimerChipKind::Start:
        return currentLocalizations().startTimer();
    case TimerChipKind::Running:
    case TimerChipKind::Paused:
        break;
    }
    // Running and paused chips share this label; the time is taken from the clock at the call, so
    // a repaint is enough to bring it up to date.
    return stopwatchLabel(workedBy(state, LocalDateTime::now(m_clock)));
}

QString TimerChipPainter::toolTip(const KitRowValues &kit) const
{
    switch (timerChipKind(m_timer.state(), kit.documentId, kit.status)) {
    case TimerChipKind::Running:
        return currentLocalizations().pauseTimer();
    case TimerChipKind::Paused:
        return currentLocalizations().resumeTimer();
    case TimerChipKind::None:
    case TimerChipKind::Start:
        break;
    }
    return {};
}

std::optional<QString> TimerChipPainter::liveTotal(const KitRowValues &kit) const
{
    const auto running = watchedProjectTimer(m_timer.state(), kit.documentId);
    if (!running)
        return std::nullopt;
    const Duration live = running->unsavedBy(LocalDateTime::now(m_clock));
    // The stretch not yet saved is added to the kit's logged total: 120 logged minutes and 5 live
    // ones give the label for 125.
    return loggedTimeLabel(kit.kit.totalDurationSpentOnProject() + live);
}

QRect TimerChipPainter::pillRect(const QRect &area, const KitRowValues &kit) const
{
    if (!shows(kit))
        return {};
    // rounded up, so the last glyph is never cut by the pill's end
    const auto textWidth = int(std::ceil(QFontMetricsF(chipFont()).horizontalAdvance(text(kit))));
    // A text 40.2 wide counts as 41, so the pill is 16 + 12 + 4 + 41 = 73 wide. In an area from 0
    // to 99 it starts at 99 - 73 + 1 = 27; the 1 is there because right() is the last pixel
    // inside.
    const int width = std::min(area.width(), kPadding * 2 + kMark + kGap + textWidth);
    return {area.right() - width + 1, area.top(), width, area.height()};
}

void TimerChipPainter::paint(QPainter &painter,
                             const QRect &area,
                             const KitRowValues &kit,
                             bool hovered) const
{
    const TimerChipKind kind = timerChipKind(m_timer.state(), kit.documentId, kit.status);
    const QRect pill = pillRect(area, kit);
    if (pill.isEmpty())
        return;
    const QFont font = chipFont();
    const QString label = text(kit);
    const auto &colors = appliedTheme().colors;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor scrim = Qt::black;
    scrim.setAlphaF(kScrimOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scrim);
    painter.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
    const QRect mark(pill.left() + kPadding, pill.center().y() - kMark / 2 + 1, kMark, kMark);
    const qreal ratio = painter.device()->devicePixelRatioF();
    // At rest a running chip shows a dot for its state; under the pointer it shows the pause glyph
    // for what a click does. Paused and start chips show the play glyph either way.
    if (kind == TimerChipKind::Running && !hovered) {
        painter.setBrush(colors.primary);
        painter.drawEllipse(QPointF(mark.center()) + QPointF(0.5, 0.5), 3, 3);
    } else {
        const QString glyph = kind == TimerChipKind::Running ? u"pause"_s : u"play"_s;
        painter.drawPixmap(mark.topLeft(), iconPixmap(glyph, colors.primary, kMark, ratio));
    }
    painter.setFont(font);
    painter.setPen(colors.primary);
    // Mirrors the sum in pillRect: in a pill from 27 to 99 the mark covers 35 to 46, the text
    // starts at 51 and has 100 - 8 - 51 = 41 pixels, just what was measured. The two must change
    // together.
    const int textLeft = mark.right() + 1 + kGap;
    painter.drawText(
        QRect(textLeft, pill.top(), pill.right() + 1 - kPadding - textLeft, pill.height()),
        Qt::AlignVCenter | Qt::AlignLeft,
        label);
    painter.restore();
}

// Acts on the timer's state at the click, which may be newer than the chip last painted. Only
// pausing uses `from` and is started without waiting for its end; resuming and starting are direct
// calls on the timer.
void TimerChipPainter::click(const KitRowValues &kit, QWidget *from)
{
    switch (timerChipKind(m_timer.state(), kit.documentId, kit.status)) {
    case TimerChipKind::Running:
        fireAndForget(pauseDesktopTimer(from, &m_timer), u"pause from a card"_s);
        break;
    case TimerChipKind::Paused:
        m_timer.resumeTimer();
        break;
    case TimerChipKind::Start:
        m_timer.startTimer(kit.documentId);
        break;
    case TimerChipKind::None:
        break;
    }
}

} // namespace dazz
