/*
 * Shows a time entry as one bar, breaks on the left and worked time on the right, with a handle on
 * the boundary to shift time between them. Drags and arrow keys both ask the draft for a new one
 * through breaksDraggedTo() and hand it to change(), which stores, repaints and reports it.
 * setDraft() only stores and repaints, so an owner may call it from the callback without starting
 * a loop. The boundary comes from breaksShare() for painting and for the handle alike.
 */
#include "widgets/time_entry/time_entry_breaks_bar.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/formatting_helpers.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/time_entry/time_entry_timeline.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {
constexpr int kTrackTop = 4;
constexpr int kTrackHeight = 56;
constexpr int kRadius = 14;
constexpr int kHandleArea = 44;
constexpr int kHandleBar = 14;
constexpr double kLeastLabelled = 44;
constexpr double kLeastWorkedLabelled = 56;
constexpr Duration kStep = 5min;

} // namespace

TimeEntryBreaksBar::TimeEntryBreaksBar(std::function<void(const TimeEntryDraft &)> changed,
                                       QWidget *parent)
    : QWidget(parent)
    , m_draft(LocalDateTime(), LocalDateTime())
    , m_changed(std::move(changed))
{
    setObjectName(u"breaksBar"_s);
    setFixedHeight(kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(currentLocalizations().timeEntryBreaks());
}

void TimeEntryBreaksBar::setDraft(const TimeEntryDraft &draft)
{
    m_draft = draft;
    update();
}

// 45 minutes of breaks in a 3-hour entry give 0.25. An entry of no or negative length gives 0,
// which avoids a division by zero, and breaks longer than the entry are held at 1.
double TimeEntryBreaksBar::breaksShare(const TimeEntryDraft &draft)
{
    if (draft.length() <= Duration(0))
        return 0;
    return std::clamp(double(draft.breaks().count()) / double(draft.length().count()), 0.0, 1.0);
}

// `width` is the track's: a share of 0.25 is labelled on 200 pixels (50) but not on 160 (40).
bool TimeEntryBreaksBar::labelsBreaks(const TimeEntryDraft &draft, double width)
{
    return draft.breaks() >= 1min && breaksShare(draft) * width >= kLeastLabelled;
}

// The area that can be grabbed is 44 pixels wide, much wider than the bar drawn in it, and spans
// the widget's full height.
QRect TimeEntryBreaksBar::handleRect() const
{
    const int x = kInset + int(breaksShare(m_draft) * std::max(0, trackWidth()));
    return {x - kHandleArea / 2, 0, kHandleArea, kHeight};
}

void TimeEntryBreaksBar::change(const TimeEntryDraft &next)
{
    // A drag sends many moves that end in the same draft; these are not reported again.
    if (next == m_draft)
        return;
    m_draft = next;
    update();
    m_changed(next);
}

void TimeEntryBreaksBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && handleRect().contains(event->position().toPoint())) {
        // The draft at the press is the base for the whole drag; having one also marks the drag as
        // under way.
        m_dragFrom = m_draft;
        m_pressX = event->position().x();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TimeEntryBreaksBar::mouseMoveEvent(QMouseEvent *event)
{
    const int track = trackWidth();
    if (!m_dragFrom || track <= 0)
        return;
    const double moved = event->position().x() - m_pressX;
    // Pixels become time by the entry's length: 50 pixels on a track of 400 are an hour of an
    // 8-hour entry. Counting from the press, not from the last move, keeps rounding from adding
    // up, and going back to the start asks for the first value again.
    const auto extra =
        Duration(Duration::rep(double(m_dragFrom->length().count()) * (moved / double(track))));
    change(m_dragFrom->breaksDraggedTo(m_dragFrom->breaks() + extra));
}

void TimeEntryBreaksBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragFrom.reset();
    QWidget::mouseReleaseEvent(event);
}

void TimeEntryBreaksBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) {
        change(m_draft.breaksDraggedTo(m_draft.breaks() + kStep));
        return;
    }
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) {
        change(m_draft.breaksDraggedTo(m_draft.breaks() - kStep));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TimeEntryBreaksBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &colors = appliedTheme().colors;
    const AppLocalizations &l10n = currentLocalizations();
    const int track = std::max(0, trackWidth());
    const QRectF trackRect(kInset, kTrackTop, track, kTrackHeight);
    QPainterPath shape;
    shape.addRoundedRect(trackRect, kRadius, kRadius);
    // The whole track gets the breaks' colour first; the worked part is then laid over it.
    painter.fillPath(shape, colors.surfaceContainerHighest);
    const double boundary = breaksShare(m_draft) * track;
    painter.save();
    // The clip gives the worked part the track's round corners. It is lifted before the labels and
    // the handle, which is taller than the track.
    painter.setClipPath(shape);
    const QRectF worked(kInset + boundary, kTrackTop, track - boundary, kTrackHeight);
    painter.fillRect(worked, colors.primary);
    painter.restore();
    if (labelsBreaks(m_draft, track)) {
        painter.setFont(sizedFont(font(), 15, QFont::DemiBold));
        painter.setPen(colors.onSurface);
        painter.drawText(QRectF(kInset + 8, kTrackTop, boundary - 16, kTrackHeight),
                         Qt::AlignCenter,
                         shortDurationLabel(l10n, m_draft.breaks()));
    }
    if (worked.width() >= kLeastWorkedLabelled) {
        painter.setFont(sizedFont(font(), 17, QFont::Bold));
        painter.setPen(colors.onPrimary);
        painter.drawText(worked.adjusted(8, 0, -8, 0),
                         Qt::AlignCenter,
                         shortDurationLabel(l10n, m_draft.worked()));
    }
    drawHandleBar(painter,
                  handleRect().center().x(),
                  kHandleBar,
                  kHeight,
                  colors.surface,
                  colors.outlineVariant,
                  colors.outline);
}

} // namespace dazz
