#pragma once

#include "models/date_time.h"
#include "models/time_entry_draft.h"
#include "models/timeline_window.h"

namespace dazz {

// What a drag on the time-entry timeline holds: a handle or the whole session.
enum class TimelinePart
{
    Start,
    End,
    Session,
};

// Where one follow step of a drag leaves things: the dragged element's x on the track, the
// slide speed (logical px per second, negative to the left, 0 when not sliding) and the draft
// the pointer asks for.
struct TimelineFollow
{
    double dragX = 0;
    double speed = 0;
    TimeEntryDraft draft;

    bool operator==(const TimelineFollow &) const = default;
};

// The pure rules of the timeline's drags, in track pixels (0 at the track's left end, `width`
// its right end) over `window`. The draft's own operations snap and bound every placement;
// nothing ends after `now`.
class TimelineDrag
{
public:
    static constexpr double kEdgeZone = 28;       // sliding starts this near an edge
    static constexpr double kFullSpeedDepth = 56; // full speed this far into the zone
    static constexpr double kTopSpeed = 140;      // px per second
    static constexpr double kMostTickSeconds = 0.1;

    TimelineDrag(TimelineWindow window, double width, LocalDateTime now);

    double xOf(const LocalDateTime &at) const;

    // The draft with `part` placed at `at`, within 5 minutes beyond the window's edges and
    // never past now.
    TimeEntryDraft
    placed(const TimeEntryDraft &draft, TimelinePart part, const LocalDateTime &at) const;
    // The start (start, session) or end moved by `by`, placed as a drag would.
    TimeEntryDraft nudged(const TimeEntryDraft &draft, TimelinePart part, Duration by) const;
    // The x a drag of `part` grabs: the end's for the end, else the start's.
    double grabbedX(const TimeEntryDraft &draft, TimelinePart part) const;
    // One follow step for the pointer at `pointerX`, grabbed `grabOffset` px off the element.
    // Needs a width above zero.
    TimelineFollow follow(const TimeEntryDraft &draft,
                          TimelinePart part,
                          double pointerX,
                          double grabOffset) const;
    // The window after one slide tick of `seconds` (at most 0.1 count) at `speed`.
    TimelineWindow slid(double speed, double seconds) const;

private:
    TimelineWindow m_window;
    double m_width;
    LocalDateTime m_now;
};

} // namespace dazz
