/*
 * Converts pointer positions on a timeline into drafts, and into a slide speed when the dragged
 * element nears an edge. follow() limits the element's x, derives the speed and hands the matching
 * time to placed(); slid() turns that speed into a moved window. The object itself never changes,
 * so after a slide the next step needs a new TimelineDrag over the returned window.
 */
#include "models/timeline_drag.h"

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace dazz {

namespace {
constexpr Duration kEdgeSlack = 5min;
constexpr Duration kShortest = 5min;
} // namespace

TimelineDrag::TimelineDrag(TimelineWindow window, double width, LocalDateTime now)
    : m_window(std::move(window))
    , m_width(width)
    , m_now(std::move(now))
{}

double TimelineDrag::xOf(const LocalDateTime &at) const
{
    return m_window.fractionOf(at) * m_width;
}

TimeEntryDraft
TimelineDrag::placed(const TimeEntryDraft &draft, TimelinePart part, const LocalDateTime &at) const
{
    // A start is bounded only by the earliest time and an end only by the latest; a whole session
    // gets both bounds.
    const LocalDateTime earliest = m_window.start() - kEdgeSlack;
    const LocalDateTime latest = std::min(m_window.end() + kEdgeSlack, m_now);
    switch (part) {
    case TimelinePart::Start:
        return draft.startDraggedTo(at, earliest);
    case TimelinePart::End:
        return draft.endDraggedTo(at, latest);
    case TimelinePart::Session:
        break;
    }
    return draft.movedTo(at, earliest, latest);
}

TimeEntryDraft
TimelineDrag::nudged(const TimeEntryDraft &draft, TimelinePart part, Duration by) const
{
    const LocalDateTime &from = part == TimelinePart::End ? draft.end() : draft.start();
    return placed(draft, part, from + by);
}

double TimelineDrag::grabbedX(const TimeEntryDraft &draft, TimelinePart part) const
{
    return xOf(part == TimelinePart::End ? draft.end() : draft.start());
}

TimelineFollow TimelineDrag::follow(const TimeEntryDraft &draft,
                                    TimelinePart part,
                                    double pointerX,
                                    double grabOffset) const
{
    const double w = m_width;
    double hi = std::min(w, xOf(m_now));
    double lo = 0;
    double c = 0;
    switch (part) {
    case TimelinePart::Session:
        // The dragged x is the session's left side, so its width comes off the upper limit to keep
        // the end on the track and not after now.
        c = xOf(draft.end()) - xOf(draft.start());
        hi -= c;
        break;
    case TimelinePart::Start:
        hi = std::min(w, xOf(draft.end() - kShortest));
        break;
    case TimelinePart::End:
        lo = std::max(xOf(draft.start() + kShortest), 0.0);
        break;
    }
    const double wanted = pointerX - grabOffset;
    // std::clamp needs ordered bounds. When hi falls below lo, as for a session wider than the
    // track, lo wins.
    const double v = std::clamp(wanted, lo, std::max(hi, lo));
    // past an edge the pull keeps growing with the pointer, so sliding speeds up
    const double overLeft = lo == 0 ? std::max(-wanted, 0.0) : 0.0;
    // The extra pull counts only where the track's edge is the limit, not where now or the draft's
    // other end stops the element.
    const double overRight = hi + c >= w ? std::max(wanted + c - w, 0.0) : 0.0;
    // For a handle on a 600 px track, x = 590 gives a right pull of 590 - 572 = 18 and a speed of
    // 18 / 56 * 140 = 45 px/s.
    const double pullLeft = kEdgeZone - v + overLeft;
    const double pullRight = c + v - (w - kEdgeZone) + overRight;
    double raw = 0;
    if (pullLeft > 0 && pullLeft >= pullRight)
        raw = -pullLeft;
    else if (pullRight > 0)
        raw = pullRight;
    const double speed = std::clamp(raw / kFullSpeedDepth, -1.0, 1.0) * kTopSpeed;
    return {v, speed, placed(draft, part, m_window.timeAt(v / w))};
}

TimelineWindow TimelineDrag::slid(double speed, double seconds) const
{
    // A late tick cannot make the window jump: at 140 px/s the capped 0.1 s moves it 14 px, which
    // is 8.4 minutes for six hours over 600 px.
    const double dt = std::clamp(seconds, 0.0, kMostTickSeconds);
    const double by = static_cast<double>(m_window.length().count()) * speed * dt / m_width;
    return m_window.shifted(Duration(static_cast<Duration::rep>(std::llround(by))));
}

} // namespace dazz
