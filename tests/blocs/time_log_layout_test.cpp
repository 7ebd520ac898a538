/*
 * Checks the numbers and choices behind the time log's drawing: chart scale, bar widths, button
 * layout, what stopping a timer does, and the timeline on which an entry is dragged.
 * TimelineWindow::around turns a draft into a padded window with a tick step; TimelineDrag lays
 * such a window over a track of pixels and turns pointer positions into bounded drafts and a
 * sliding speed, which slid turns into a moved window. The current moment is passed in as an
 * argument, so results do not depend on when the tests run.
 */
#include "models/time_log_layout.h"

#include <gmock/gmock.h>

#include "../models/time_zone.h"
#include "models/time_entry_draft.h"
#include "models/timeline_drag.h"
#include "models/timeline_window.h"
#include "time_tracking_printers.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
// GoogleTest finds this by argument-dependent lookup, which is why it stands in namespace dazz and
// not in the unnamed namespace below. A failed comparison then prints readable times.
inline void PrintTo(const TimelineWindow &window, std::ostream *os)
{
    *os << window.toString().toStdString();
}
} // namespace dazz

namespace {

LocalDateTime on(int day, int hour, int minute = 0)
{
    return LocalDateTime::fromFields(2025, 3, day, hour, minute);
}

TEST(WeeklyChartScaleTest, TopAndStepFollowTheLongestDay)
{
    // The rows agree with a top one hour above the maximum rounded up, never below 2, and a step
    // of a quarter of the top, rounded up. So 11.5 rounds to 12, the top is 13, and 13 / 4 = 3.25
    // gives a step of 4. A whole maximum gets the extra hour too: 7 gives 8.
    const struct
    {
        double maxHours;
        WeeklyChartScale expected;
    } cases[] = {
        {0, {2, 1}},
        {1.5, {3, 1}},
        {3, {4, 1}},
        {7 + 59 / 60.0 + 59 / 3600.0, {9, 3}},
        {7, {8, 2}},
        {11.5, {13, 4}},
        {16, {17, 5}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxHours);
        EXPECT_EQ(weeklyChartScale(c.maxHours), c.expected);
    }
}

TEST(WeeklyChartScaleTest, TooltipIsZeroUnderAMinute)
{
    EXPECT_EQ(weeklyBarTooltip(40s), u"0"_s);
    // Seconds are dropped, not rounded, so one second short of eight hours still reads 59 minutes.
    EXPECT_EQ(weeklyBarTooltip(7h + 59min + 59s), u"7 Hours 59 Minutes"_s);
}

TEST(SessionBarFractionsTest, BarsAreShareOfTheLongestWithAFloor)
{
    // A minute beside an hour would be 1/60, about 0.017, and is lifted to the floor of 0.08.
    // Empty entries get the floor as well, which also covers a longest entry of zero. With a
    // longest entry under a second the shares are not proportional: 300 ms beside 900 ms gives 1,
    // not a third.
    const struct
    {
        const char *name;
        QList<Duration> entries;
        QList<double> expected;
    } cases[] = {
        {"ten to sixty minutes",
         {10min, 20min, 30min, 40min, 50min, 60min},
         {1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0, 1}},
        {"a minute beside an hour", {1min, 60min}, {0.08, 1}},
        {"nothing but empty entries", {Duration(0), Duration(0)}, {0.08, 0.08}},
        {"the longest under a second", {300ms, 900ms}, {1, 1}},
        {"no entries", {}, {}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<double> fractions = sessionBarFractions(c.entries);
        // Stops the test on a length mismatch, because the loop below indexes both lists.
        ASSERT_EQ(fractions.size(), c.expected.size());
        for (qsizetype i = 0; i < fractions.size(); ++i)
            EXPECT_NEAR(fractions[i], c.expected[i], 1e-9) << i;
    }
}

TEST(SessionActionsLayoutTest, SideBySideOnlyWhenBothLabelsFitHalf)
{
    // half of 300 is (300 - 8) / 2 - 24 = 122
    EXPECT_TRUE(sessionActionsSideBySide(300, 98, 122));
    // The first label has less room than the second: 98 fits and 99 does not, which is 24 less
    // than the 122 open to the second.
    EXPECT_FALSE(sessionActionsSideBySide(300, 99, 60));
    EXPECT_FALSE(sessionActionsSideBySide(300, 60, 123));
    // At this width the second label may take (100 - 8) / 2 - 24 = 22, so its 20 fits; the first
    // has 24 less than that and so no room at all.
    EXPECT_FALSE(sessionActionsSideBySide(100, 20, 20));
}

TEST(TimerStopKindTest, ShortSessionsDropAndLongStretchesAsk)
{
    const LocalDateTime start = on(5, 9);

    // The lower limit looks at all the time worked: 5 seconds on top of an earlier 5 minutes is
    // saved. The upper limit looks at the running stretch and is exclusive, so exactly six hours
    // is saved and a microsecond more asks. A paused timer counts only what it had when paused: 30
    // seconds is dropped even two hours later, and 7 hours is saved without a question.
    const struct
    {
        const char *name;
        RunningTimerState timer;
        // Added to start to give the moment of stopping, also for a timer that began earlier or is
        // already paused.
        Duration after;
        TimerStopKind expected;
    } cases[] = {
        {"idle", RunningTimerIdle{}, 1h, TimerStopKind::Nothing},
        {"59 seconds",
         RunningTimerRunning{u"k"_s, start, std::nullopt, Duration(0), std::nullopt},
         59s,
         TimerStopKind::DropShort},
        {"60 seconds",
         RunningTimerRunning{u"k"_s, start, std::nullopt, Duration(0), std::nullopt},
         60s,
         TimerStopKind::Save},
        {"a short stretch after minutes of work",
         RunningTimerRunning{u"k"_s, start - 1h, start, 5min, u"abcdeFGHIJ"_s},
         5s,
         TimerStopKind::Save},
        {"exactly six hours",
         RunningTimerRunning{u"k"_s, start, std::nullopt, Duration(0), std::nullopt},
         6h,
         TimerStopKind::Save},
        {"six hours and a microsecond",
         RunningTimerRunning{u"k"_s, start, std::nullopt, Duration(0), std::nullopt},
         6h + 1us,
         TimerStopKind::ConfirmLong},
        {"paused long ago, never asked",
         RunningTimerPaused{u"k"_s, start, start + 7h, 7h, u"abcdeFGHIJ"_s},
         8h,
         TimerStopKind::Save},
        {"paused under a minute",
         RunningTimerPaused{u"k"_s, start, start + 30s, 30s, std::nullopt},
         2h,
         TimerStopKind::DropShort},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timerStopKind(c.timer, start + c.after), c.expected);
    }
}

TEST(TimerChipKindTest, OwnTimerOrAStartForStartedKits)
{
    const LocalDateTime start = on(5, 9);
    const RunningTimerState idle = RunningTimerIdle{};
    const RunningTimerState runsHere =
        RunningTimerRunning{u"here"_s, start, std::nullopt, Duration(0), std::nullopt};
    const RunningTimerState pausedHere =
        RunningTimerPaused{u"here"_s, start, start + 1h, 1h, std::nullopt};
    const RunningTimerState runsElsewhere =
        RunningTimerRunning{u"other"_s, start, std::nullopt, Duration(0), std::nullopt};
    const RunningTimerState pausedElsewhere =
        RunningTimerPaused{u"other"_s, start, start + 1h, 1h, std::nullopt};
    using S = ProjectStatusTypes;

    // The kit's own timer is shown whatever the kit's status, so a kit on hold can still show a
    // running one. Otherwise a start is offered only for a started kit, and a timer running on
    // another kit suppresses it while a paused one does not.
    const struct
    {
        const char *name;
        RunningTimerState timer;
        ProjectStatusTypes status;
        TimerChipKind expected;
    } cases[] = {
        {"started kit, no timer", idle, S::Started, TimerChipKind::Start},
        {"started kit, another paused", pausedElsewhere, S::Started, TimerChipKind::Start},
        {"started kit, another running", runsElsewhere, S::Started, TimerChipKind::None},
        {"kit on hold, no timer", idle, S::OnHold, TimerChipKind::None},
        {"own timer running", runsHere, S::OnHold, TimerChipKind::Running},
        {"own timer paused", pausedHere, S::Started, TimerChipKind::Paused},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timerChipKind(c.timer, u"here"_s, c.status), c.expected);
    }
}

class TimelineWindowTest : public testing::Test
{
protected:
    test::ScopedTimeZone m_zone{"Europe/Berlin"};
};

TEST_F(TimelineWindowTest, AroundPadsTheEntryOntoTheStepGrid)
{
    // The step grows with the entry's length, and both edges are moved outward onto its grid: 8:00
    // to 18:00 with a step of 240 minutes opens at 4:00 and closes at midnight.
    const struct
    {
        const char *name;
        TimeEntryDraft draft;
        TimelineWindow expected;
    } cases[] = {
        {"one hour", {on(5, 13), on(5, 14)}, {on(5, 12, 30), on(5, 14, 30), 30}},
        {"three hours", {on(5, 9), on(5, 12)}, {on(5, 8), on(5, 13), 60}},
        {"ten hours", {on(5, 8), on(5, 18)}, {on(5, 4), on(6, 0), 240}},
        {"zero length counts as a minute", {on(5, 13), on(5, 13)}, {on(5, 12), on(5, 14, 30), 30}},
        {"five days", {on(5, 12), on(10, 12)}, {on(4, 0), on(12, 0), 2880}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimelineWindow::around(c.draft), c.expected);
    }
}

TEST_F(TimelineWindowTest, TicksAndMidnights)
{
    const TimelineWindow hour = TimelineWindow::around({on(5, 13), on(5, 14)});
    // Both edges are ticks, so two hours in steps of 30 minutes give five ticks, not four.
    EXPECT_THAT(
        hour.ticks(),
        testing::ElementsAre(on(5, 12, 30), on(5, 13), on(5, 13, 30), on(5, 14), on(5, 14, 30)));
    EXPECT_TRUE(hour.midnights().isEmpty());

    const TimelineWindow night = TimelineWindow::around({on(5, 22), on(6, 2)});
    EXPECT_THAT(night.midnights(), testing::ElementsAre(on(6, 0)));
    EXPECT_TRUE(night.contains(on(6, 0)));
    // The end itself lies outside the window, although it carries a tick.
    EXPECT_FALSE(night.contains(night.end()));
}

TEST_F(TimelineWindowTest, TheGridFollowsTheWallClockAcrossAClockChange)
{
    // Comes first because the checks below need the zone's real rules; without the clock change
    // there would be no missing hour to test.
    DAZZ_SKIP_WITHOUT_NAMED_ZONES();
    // clocks in Berlin go from 02:00 to 03:00 on 30 March 2025: three wall hours, two real
    const TimelineWindow window = TimelineWindow::around({on(30, 1), on(30, 4)});
    EXPECT_EQ(window.start(), on(30, 0));
    EXPECT_EQ(window.end(), on(30, 4));
    EXPECT_EQ(window.ticks().last().hour(), 4);
    EXPECT_EQ(window.ticks().last().minute(), 0);
    // Counts minutes on the clock face: 30 March has only 23 real hours, 1380 minutes, yet the two
    // midnights are 1440 apart.
    EXPECT_EQ(TimelineWindow::minutesTo(on(31, 0)) - TimelineWindow::minutesTo(on(30, 0)), 1440);
}

TEST_F(TimelineWindowTest, FractionsMapBothWays)
{
    const TimelineWindow window(on(5, 12), on(5, 14), 30);
    EXPECT_DOUBLE_EQ(window.fractionOf(on(5, 13)), 0.5);
    // Times outside the window are not clamped: an hour before the start is -60 / 120 = -0.5.
    EXPECT_DOUBLE_EQ(window.fractionOf(on(5, 11)), -0.5);
    EXPECT_EQ(window.timeAt(0.25), on(5, 12, 30));
    EXPECT_EQ(window.shifted(30min), TimelineWindow(on(5, 12, 30), on(5, 14, 30), 30));
}

// 12:00 to 14:00 on a 480-px track: 4 px a minute.
class TimelineDragTest : public TimelineWindowTest
{
protected:
    static TimelineDrag dragAt(const LocalDateTime &now)
    {
        return {TimelineWindow(on(5, 12), on(5, 14), 30), 480, now};
    }

    // On the 480-px track this entry runs from 120 px to 360 px.
    const TimeEntryDraft m_entry{on(5, 12, 30), on(5, 13, 30)};
};

TEST_F(TimelineDragTest, FollowBoundsTheElementAndSlidesNearTheEdges)
{
    // one case a row
    // clang-format off
    const struct
    {
        const char *name;
        TimeEntryDraft draft;
        TimelinePart part;
        // Measured from the track's left edge; it may lie outside the track on either side.
        double pointer;
        // How far into the element the pointer took hold. It is subtracted from the pointer, so
        // 200 with a grab of 20 puts the session's start at 180 px, which is 12:45.
        double grab;
        LocalDateTime now;
        // Where the element ends up after the limits. An end pulled to 0 stays five minutes after
        // the start, at 12:35, which is 35 × 4 = 140 px.
        double dragX;
        // Negative slides to earlier times. It grows towards the edge, 45 at 470 px, and stops
        // growing at 140. An element held back by a limit does not slide, even with the pointer at
        // the very edge.
        double speed;
        TimeEntryDraft expected;
    } cases[] = {
        {"end inside", m_entry, TimelinePart::End, 440, 0, on(5, 15), 440, 0,
         {on(5, 12, 30), on(5, 13, 50)}},
        {"end in the right zone", m_entry, TimelinePart::End, 470, 0, on(5, 15), 470, 45,
         {on(5, 12, 30), on(5, 14)}},
        {"end past the edge: full speed", m_entry, TimelinePart::End, 560, 0, on(5, 15), 480,
         140, {on(5, 12, 30), on(5, 14)}},
        {"end kept 5 minutes after the start", m_entry, TimelinePart::End, 0, 0, on(5, 15), 140,
         0, {on(5, 12, 30), on(5, 12, 35)}},
        {"start past the left edge", m_entry, TimelinePart::Start, -100, 0, on(5, 15), 0, -140,
         {on(5, 12), on(5, 13, 30)}},
        {"start kept 5 minutes before the end", m_entry, TimelinePart::Start, 400, 0, on(5, 15),
         340, 0, {on(5, 13, 25), on(5, 13, 30)}},
        {"session keeps its grab and length", m_entry, TimelinePart::Session, 200, 20,
         on(5, 15), 180, 0, {on(5, 12, 45), on(5, 13, 45)}},
        {"the end stops at now", {on(5, 12, 30), on(5, 12, 50)}, TimelinePart::End, 400, 0,
         on(5, 13), 240, 0, {on(5, 12, 30), on(5, 13)}},
        {"the session stops at now", {on(5, 12), on(5, 12, 20)}, TimelinePart::Session, 400, 0,
         on(5, 13), 160, 0, {on(5, 12, 40), on(5, 13)}},
    };

    // clang-format on

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineFollow step = dragAt(c.now).follow(c.draft, c.part, c.pointer, c.grab);
        EXPECT_DOUBLE_EQ(step.dragX, c.dragX);
        EXPECT_DOUBLE_EQ(step.speed, c.speed);
        EXPECT_EQ(step.draft, c.expected);
    }
}

TEST_F(TimelineDragTest, NudgesAndSlidesAreBounded)
{
    const TimelineDrag drag = dragAt(on(5, 15));
    EXPECT_EQ(drag.nudged(m_entry, TimelinePart::Start, 5min),
              TimeEntryDraft(on(5, 12, 35), on(5, 13, 30)));
    EXPECT_EQ(drag.nudged(m_entry, TimelinePart::End, -5min),
              TimeEntryDraft(on(5, 12, 30), on(5, 13, 25)));
    EXPECT_EQ(drag.nudged(m_entry, TimelinePart::Session, 5min),
              TimeEntryDraft(on(5, 12, 35), on(5, 13, 35)));
    // The end already stands at the current moment, so a nudge forward returns the entry
    // unchanged.
    EXPECT_EQ(dragAt(on(5, 13, 30)).nudged(m_entry, TimelinePart::End, 5min), m_entry);
    // past the window's edge by at most 5 minutes
    const TimeEntryDraft early(on(5, 12), on(5, 13));
    EXPECT_EQ(drag.nudged(early, TimelinePart::Start, -10min),
              TimeEntryDraft(on(5, 11, 55), on(5, 13)));

    // a long frame counts as a tenth of a second: 120 min × 140 px/s × 0.1 s over 480 px
    EXPECT_EQ(drag.slid(140, 0.5), drag.slid(140, 0.1));
    // The formula above gives 3.5 minutes, so the window that began at 12:00 now begins at
    // 12:03:30; the next check goes the same distance back.
    EXPECT_EQ(drag.slid(140, 0.1).start(), on(5, 12, 3) + 30s);
    EXPECT_EQ(drag.slid(-140, 0.1).start(), on(5, 11, 56) + 30s);
    // A negative frame time counts as zero and cannot turn the slide round.
    EXPECT_EQ(drag.slid(140, -1).start(), on(5, 12));
}

} // namespace
