/*
 * Checks how a time entry's start, end and breaks react to dragging, typing and moving to another
 * day, and how clock text is read and written. Typed text goes through parseClock, which also
 * tells whether the hour could mean morning or afternoon, and then into withTypedStart or
 * withTypedEnd, which choose a reading and a day. Draft operations return a new draft, so one
 * constant entry can serve a whole table of cases. The fixture fixes the time zone, since the
 * rules work on the wall clock.
 */
#include "models/time_entry_draft.h"

#include <gmock/gmock.h>

#include "../models/time_zone.h"
#include "models/time_entry_format.h"
#include "time_tracking_printers.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class TimeEntryDraftTest : public testing::Test
{
protected:
    // Fields within March 2025, so a case names only the day and the time.
    static LocalDateTime at(int day, int hour, int minute, int second = 0, int micro = 0)
    {
        return LocalDateTime::fromFields(2025, 3, day, hour, minute, second, 0, micro);
    }

    static TimeEntryDraft draft(LocalDateTime start, LocalDateTime end, Duration breaks = {})
    {
        return TimeEntryDraft(start, end, breaks);
    }

    // A member, so the zone is in force before the test body runs and until the fixture is
    // destroyed.
    test::ScopedTimeZone m_zone{"Europe/Berlin"};
};

TEST(ParseClockTest, ReadsTheUsualShapesAndRefusesTheRest)
{
    // Digits without a separator give their last two places to the minutes once there are three or
    // four of them: "930" is 9:30 and "1745" is 17:45, while five digits are refused. After a
    // separator a single digit is plain minutes, so "7:5" is 7:05. With a marker the hour must lie
    // in 1 to 12: "12am" becomes 0 and "12 p" stays 12, but "0am" and "13pm" are refused.
    const struct
    {
        QString text;
        // The last field of ParsedClock is true when the hour can be read two ways: 1 to 12
        // without a marker. "12:00" is open, while "0:15", "21.05" and "9:30pm" are settled.
        std::optional<ParsedClock> expected;
    } cases[] = {
        {u"9"_s, ParsedClock{9, 0, true}},
        {u"0930"_s, ParsedClock{9, 30, true}},
        {u"9h30"_s, ParsedClock{9, 30, true}},
        {u"21.05"_s, ParsedClock{21, 5, false}},
        {u"7:5"_s, ParsedClock{7, 5, true}},
        {u"1745"_s, ParsedClock{17, 45, false}},
        {u"  930 "_s, ParsedClock{9, 30, true}},
        {u"9:30 P.M."_s, ParsedClock{21, 30, false}},
        {u"9:30pm"_s, ParsedClock{21, 30, false}},
        {u"12am"_s, ParsedClock{0, 0, false}},
        {u"12 p"_s, ParsedClock{12, 0, false}},
        {u"7 a. m."_s, ParsedClock{7, 0, false}},
        {u"0:15"_s, ParsedClock{0, 15, false}},
        {u"12:00"_s, ParsedClock{12, 0, true}},
        {u"24:00"_s, std::nullopt},
        {u"7:60"_s, std::nullopt},
        {u"13pm"_s, std::nullopt},
        {u"0am"_s, std::nullopt},
        {u"9:30:15"_s, std::nullopt},
        {u"12345"_s, std::nullopt},
        {u"123:4"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"pm"_s, std::nullopt},
        {u"9\n30"_s, std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseClock(c.text), c.expected);
    }
}

TEST_F(TimeEntryDraftTest, SnapsToFiveMinutesOfTheWallClock)
{
    // Rounds to the nearest five minutes, with the half going up: 10:02:30 becomes 10:05, and one
    // microsecond less falls back to 10:00. Rounding may cross midnight, as 23:58 does.
    const struct
    {
        LocalDateTime in;
        LocalDateTime expected;
    } cases[] = {
        {at(5, 23, 58), at(6, 0, 0)},
        {at(5, 10, 2, 30), at(5, 10, 5)},
        {at(5, 10, 2, 29, 999'999), at(5, 10, 0)},
        {at(5, 10, 7, 30), at(5, 10, 10)},
        {at(5, 0, 1), at(5, 0, 0)},
        // 30 March 2025: Berlin skips 02:00 to 03:00; snapping follows the clock face
        {at(30, 10, 3), at(30, 10, 5)},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toString().toStdString());
        EXPECT_EQ(TimeEntryDraft::snapped(c.in), c.expected);
    }
}

TEST_F(TimeEntryDraftTest, ConstructorsKeepWhatTheyAreGiven)
{
    // The seconds and microseconds are there to show that endingAt does not snap; the start is
    // simply one hour earlier.
    const LocalDateTime now = at(5, 14, 7, 42, 12);
    EXPECT_EQ(TimeEntryDraft::endingAt(now), draft(now - 1h, now));

    // The last argument is active time, not breaks: 60 minutes of span less 40 active leaves 20
    // minutes of breaks.
    const WorkLogRecord paused(u"r"_s, at(5, 9, 0), at(5, 10, 0), 40min);
    EXPECT_EQ(TimeEntryDraft::of(paused), draft(at(5, 9, 0), at(5, 10, 0), 20min));
    // Two active hours in a one-hour span would give breaks of minus one hour, so they are held at
    // zero.
    const WorkLogRecord overlong(u"r"_s, at(5, 9, 0), at(5, 10, 0), 2h);
    EXPECT_EQ(TimeEntryDraft::of(overlong).breaks(), Duration(0));
    // the plain constructor does not bound the breaks
    EXPECT_EQ(draft(at(5, 9, 0), at(5, 9, 2), 10min).breaks(), 10min);
}

TEST_F(TimeEntryDraftTest, DragsSnapAndKeepTheFiveMinuteMinimum)
{
    const TimeEntryDraft entry = draft(at(5, 9, 0), at(5, 10, 0));

    // Dragging snaps first and applies the limits afterwards, so a limit such as 10:33 comes
    // through unsnapped. The five-minute minimum is the stronger rule: 9:59 snaps to 10:00 and is
    // pulled back to 9:55, although the earliest allowed is 9:58. In movedTo the earliest beats
    // the latest: a start held at 12:30 keeps its hour and ends at 13:30, past the latest of
    // 13:00.
    const struct
    {
        const char *name;
        TimeEntryDraft result;
        TimeEntryDraft expected;
    } cases[] = {
        {"start snaps",
         entry.startDraggedTo(at(5, 9, 12, 40), at(5, 0, 0)),
         draft(at(5, 9, 15), at(5, 10, 0))},
        {"start stops at the earliest",
         entry.startDraggedTo(at(5, 7, 0), at(5, 8, 0)),
         draft(at(5, 8, 0), at(5, 10, 0))},
        {"start stops 5 minutes before the end, over the earliest",
         entry.startDraggedTo(at(5, 9, 59), at(5, 9, 58)),
         draft(at(5, 9, 55), at(5, 10, 0))},
        {"end to 23:58 snaps to next midnight",
         entry.endDraggedTo(at(5, 23, 58), at(7, 0, 0)),
         draft(at(5, 9, 0), at(6, 0, 0))},
        {"end stops at the latest",
         entry.endDraggedTo(at(5, 11, 0), at(5, 10, 33)),
         draft(at(5, 9, 0), at(5, 10, 33))},
        {"end stops 5 minutes after the start, over the latest",
         entry.endDraggedTo(at(5, 9, 1), at(5, 9, 2)),
         draft(at(5, 9, 0), at(5, 9, 5))},
        {"move keeps the length",
         entry.movedTo(at(5, 13, 1), at(5, 0, 0), at(5, 23, 0)),
         draft(at(5, 13, 0), at(5, 14, 0))},
        {"move stops at the latest",
         entry.movedTo(at(5, 22, 40), at(5, 0, 0), at(5, 23, 0)),
         draft(at(5, 22, 0), at(5, 23, 0))},
        {"move: the earliest wins",
         entry.movedTo(at(5, 12, 0), at(5, 12, 30), at(5, 13, 0)),
         draft(at(5, 12, 30), at(5, 13, 30))},
        {"lasting keeps the end, unsnapped",
         entry.lasting(17min + 3s),
         draft(at(5, 9, 42, 57), at(5, 10, 0))},
        {"onDay moves both by a calendar day",
         entry.onDay(QDate(2025, 3, 6)),
         draft(at(6, 9, 0), at(6, 10, 0))},
    };

    // The results were computed while the table was built, so the trace names only the row whose
    // comparison fails.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST_F(TimeEntryDraftTest, BreaksStayWithinTheSession)
{
    // Breaks must leave five minutes of work, so a 15-minute session allows at most 10. Within
    // that range they snap to five minutes, with 7:30 going up to 10.
    const TimeEntryDraft quarter = draft(at(5, 9, 0), at(5, 9, 15));
    EXPECT_EQ(quarter.breaksDraggedTo(7min + 29s).breaks(), 5min);
    EXPECT_EQ(quarter.breaksDraggedTo(7min + 30s).breaks(), 10min);
    EXPECT_EQ(quarter.breaksDraggedTo(-3min).breaks(), Duration(0));
    EXPECT_EQ(quarter.breaksDraggedTo(1h).breaks(), 10min);

    // The constructor accepts 10 minutes of breaks in a 12-minute session; the operations below
    // apply the limit again, 12 - 5 = 7, even when the length does not change.
    const TimeEntryDraft twelve = draft(at(5, 9, 0), at(5, 9, 12), 10min);
    EXPECT_EQ(twelve.lasting(12min).breaks(), 7min);
    EXPECT_EQ(twelve.onDay(QDate(2025, 3, 9)).breaks(), 7min);
    // Four minutes is below the minimum of work, so the limit would be negative and is held at
    // zero.
    EXPECT_EQ(twelve.lasting(4min).breaks(), Duration(0));
}

TEST_F(TimeEntryDraftTest, TypedClocksLandWhereTheUserMeantThem)
{
    // Dereferences without a check, so only text that parseClock accepts may be passed.
    const auto typed = [](const QString &text) { return *parseClock(text); };

    // An end is placed at the first matching clock time after the start: 1:00 after a 22:00 start
    // is on the next day. With a twelve-hour clock an open hour takes the reading that gives the
    // shorter entry: from 9:00, "5" is 17:00 after 8 hours rather than 5:00 after 20. An open
    // start takes the reading nearest the shown start; from 9:00, "3" is six hours away either way
    // and stays in the morning. A start moved past the end keeps the length, so 9:00 to 10:00
    // moved to 11:00 ends at 12:00.
    const struct
    {
        const char *name;
        TimeEntryDraft result;
        TimeEntryDraft expected;
    } cases[] = {
        {"end before the start's time means the next day",
         draft(at(5, 22, 0), at(5, 23, 0)).withEndClock(1, 0),
         draft(at(5, 22, 0), at(6, 1, 0))},
        {"12-hour end: the shorter reading",
         draft(at(5, 22, 0), at(5, 23, 0)).withTypedEnd(typed(u"1"_s), true),
         draft(at(5, 22, 0), at(6, 1, 0))},
        {"12-hour end: afternoon when it is shorter",
         draft(at(5, 9, 0), at(5, 10, 0)).withTypedEnd(typed(u"5"_s), true),
         draft(at(5, 9, 0), at(5, 17, 0))},
        {"24-hour end takes the hour as typed",
         draft(at(5, 9, 0), at(5, 10, 0)).withTypedEnd(typed(u"5"_s), false),
         draft(at(5, 9, 0), at(6, 5, 0))},
        {"end equal to the shown end changes nothing",
         draft(at(5, 9, 0), at(5, 10, 0), 10min).withEndClock(10, 0),
         draft(at(5, 9, 0), at(5, 10, 0), 10min)},
        {"equal end on an entry of a day or more shortens it",
         draft(at(5, 9, 0), at(6, 10, 0)).withEndClock(10, 0),
         draft(at(5, 9, 0), at(5, 10, 0))},
        {"12-hour start: nearest reading",
         draft(at(5, 20, 10), at(5, 21, 0)).withTypedStart(typed(u"7:45"_s), true),
         draft(at(5, 19, 45), at(5, 21, 0))},
        {"12-hour start: a tie keeps the morning before noon",
         draft(at(5, 9, 0), at(5, 10, 0)).withTypedStart(typed(u"3"_s), true),
         draft(at(5, 3, 0), at(5, 10, 0))},
        {"12-hour start: a tie takes the afternoon after noon",
         draft(at(5, 21, 0), at(5, 22, 0)).withTypedStart(typed(u"3"_s), true),
         draft(at(5, 15, 0), at(5, 22, 0))},
        {"start after the end carries the end along",
         draft(at(5, 9, 0), at(5, 10, 0)).withStartClock(11, 0),
         draft(at(5, 11, 0), at(5, 12, 0))},
        {"start before an end past midnight re-places the end after it",
         draft(at(5, 23, 0), at(6, 1, 0)).withStartClock(2, 0),
         draft(at(5, 2, 0), at(6, 1, 0))},
        {"start before the end on the same day keeps the end",
         draft(at(5, 9, 0), at(5, 10, 0)).withStartClock(8, 30),
         draft(at(5, 8, 30), at(5, 10, 0))},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST_F(TimeEntryDraftTest, AsSessionCarriesTheActiveTimeOnlyWithBreaks)
{
    // Without breaks the record has no active time at all, rather than one equal to the span. With
    // 15 minutes of breaks it carries 60 - 15 = 45.
    EXPECT_EQ(draft(at(5, 9, 0), at(5, 10, 0)).asSession(u"id"_s),
              WorkLogRecord(u"id"_s, at(5, 9, 0), at(5, 10, 0)));
    EXPECT_EQ(draft(at(5, 9, 0), at(5, 10, 0), 15min).asSession(u"id"_s),
              WorkLogRecord(u"id"_s, at(5, 9, 0), at(5, 10, 0), 45min));
    EXPECT_TRUE(draft(at(5, 9, 0), at(5, 10, 0)).endsAfter(at(5, 9, 59)));
    // The comparison is strict: an entry ending exactly at the given moment does not end after it.
    EXPECT_FALSE(draft(at(5, 9, 0), at(5, 10, 0)).endsAfter(at(5, 10, 0)));
    // The day is the midnight before the start, even when the entry ends on the following day.
    EXPECT_EQ(draft(at(5, 23, 0), at(6, 1, 0)).day(), at(5, 0, 0));
}

TEST_F(TimeEntryDraftTest, FormatFollowsTheLocaleAndThe24HourSetting)
{
    // The 15 seconds must not show up in any of the clock texts.
    const LocalDateTime evening = at(5, 21, 30, 15);

    // The 24-hour setting overrides the English twelve-hour clock. German and Ukrainian use 24
    // hours with the setting off.
    const struct
    {
        QString language;
        bool always24;
        bool twelveHour;
        QString clock;
    } cases[] = {
        {u"en"_s, false, true, u"9:30\u202FPM"_s},
        {u"en"_s, true, false, u"21:30"_s},
        {u"de"_s, false, false, u"21:30"_s},
        {u"uk"_s, false, false, u"21:30"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        const TimeEntryFormat format = TimeEntryFormat::of(c.language, c.always24);
        EXPECT_EQ(format.isTwelveHour(), c.twelveHour);
        // the space before the marker differs between Qt versions
        EXPECT_EQ(format.clock(evening).replace(u' ', u'\u202F'), c.clock);
    }
    EXPECT_EQ(TimeEntryFormat::of(u"en"_s, false).day(evening), u"Wednesday, March 5"_s);
    EXPECT_EQ(TimeEntryFormat::of(u"en"_s, false).shortDay(evening), u"Wed, Mar 5"_s);
    EXPECT_EQ(TimeEntryFormat::of(u"de"_s, false).day(evening), u"Mittwoch, 5. März"_s);
}

} // namespace
