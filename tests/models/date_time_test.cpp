/*
 * Checks local date and time values against calendar arithmetic, Qt's own zone data and ISO 8601
 * texts. A value is an instant that shows the wall-clock fields of the zone in force, so the tests
 * set a zone first, through a fixture member or a scoped object, and build their values while it
 * holds. Tests that depend on real zone rules skip themselves where named zones are not available.
 * Writing and reading ISO texts are tested as a pair: what is written must parse back to the same
 * instant.
 */
#include "models/date_time.h"

#include <set>

#include <gtest/gtest.h>

#include <QDateTime>

#include "model_printers.h"
#include "time_zone.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

// The zone is a member, so it is in force before the test body starts and is put back once the
// fixture is destroyed.
class LocalDateTimeTest : public ::testing::Test
{
protected:
    test::ScopedTimeZone m_zone{"Europe/Berlin"};
};

// The order of the fields matters: wallOf and the expected values in the tables fill them by
// position.
struct Wall
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0,
        microsecond = 0;
};

Wall wallOf(const LocalDateTime &value)
{
    return {value.year(),
            value.month(),
            value.day(),
            value.hour(),
            value.minute(),
            value.second(),
            value.millisecond(),
            value.microsecond()};
}

// Compares field by field so that a failure names the field that is off; the caller's SCOPED_TRACE
// names the case.
void expectWall(const LocalDateTime &value, const Wall &expected)
{
    const Wall actual = wallOf(value);
    EXPECT_EQ(actual.year, expected.year);
    EXPECT_EQ(actual.month, expected.month);
    EXPECT_EQ(actual.day, expected.day);
    EXPECT_EQ(actual.hour, expected.hour);
    EXPECT_EQ(actual.minute, expected.minute);
    EXPECT_EQ(actual.second, expected.second);
    EXPECT_EQ(actual.millisecond, expected.millisecond);
    EXPECT_EQ(actual.microsecond, expected.microsecond);
}

TEST_F(LocalDateTimeTest, FieldsRollOverLikeACalendar)
{
    struct Case
    {
        const char *what = nullptr;
        LocalDateTime made{};
        Wall expected{};
    };

    // Fields out of range carry into the next larger one. Month 0 is December of the year before,
    // so month -13 of 2024 is November 2022. Day 0 is the last day of the previous month, 29 or 28
    // February depending on the year. 999 milliseconds and 1000 microseconds make one full second.
    const Case cases[] = {
        {"month 13", LocalDateTime::fromFields(2024, 13, 1), {2025, 1, 1, 0, 0, 0, 0, 0}},
        {"month 0", LocalDateTime::fromFields(2024, 0, 15), {2023, 12, 15, 0, 0, 0, 0, 0}},
        {"month -13", LocalDateTime::fromFields(2024, -13, 1), {2022, 11, 1, 0, 0, 0, 0, 0}},
        {"day 0, leap year", LocalDateTime::fromFields(2024, 3, 0), {2024, 2, 29, 0, 0, 0, 0, 0}},
        {"day 0, common year", LocalDateTime::fromFields(2023, 3, 0), {2023, 2, 28, 0, 0, 0, 0, 0}},
        {"day 32", LocalDateTime::fromFields(2024, 12, 32), {2025, 1, 1, 0, 0, 0, 0, 0}},
        {"hour 25", LocalDateTime::fromFields(2024, 1, 1, 25), {2024, 1, 2, 1, 0, 0, 0, 0}},
        {"minute -1",
         LocalDateTime::fromFields(2024, 1, 1, 0, -1),
         {2023, 12, 31, 23, 59, 0, 0, 0}},
        {"second 3600",
         LocalDateTime::fromFields(2024, 5, 5, 10, 0, 3600),
         {2024, 5, 5, 11, 0, 0, 0, 0}},
        {"microsecond 1000",
         LocalDateTime::fromFields(2024, 5, 5, 10, 0, 0, 999, 1000),
         {2024, 5, 5, 10, 0, 1, 0, 0}},
        {"millisecond -1",
         LocalDateTime::fromFields(2024, 5, 5, 0, 0, 0, -1),
         {2024, 5, 4, 23, 59, 59, 999, 0}},
        {"summer time",
         LocalDateTime::fromFields(2024, 7, 1, 12, 30),
         {2024, 7, 1, 12, 30, 0, 0, 0}},
        {"before the epoch",
         LocalDateTime::fromFields(1969, 12, 31, 23, 59, 59, 999, 999),
         {1969, 12, 31, 23, 59, 59, 999, 999}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectWall(c.made, c.expected);
    }
}

TEST_F(LocalDateTimeTest, KeepsTheLocalOffsetOfItsInstant)
{
    DAZZ_SKIP_WITHOUT_NAMED_ZONES();
    const auto epoch = LocalDateTime::fromMillisecondsSinceEpoch(0);
    expectWall(epoch, {1970, 1, 1, 1, 0, 0, 0, 0});
    // A default-constructed value is the epoch, not an invalid moment.
    expectWall(LocalDateTime(), {1970, 1, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(epoch.utcOffset(), 1h);
    EXPECT_EQ(LocalDateTime::fromFields(2024, 7, 1).utcOffset(), 2h);
    // the summer-time switch in Berlin skips 02:00 to 03:00 on 2024-03-31
    const auto inGap = LocalDateTime::fromFields(2024, 3, 31, 2, 30);
    // The skipped 02:30 is read with the offset from before the switch: 02:30 less one hour is
    // 01:30 UTC, which shows as 03:30 in summer time.
    EXPECT_EQ(inGap.hour(), 3);
    EXPECT_EQ(inGap.minute(), 30);
    // Adding a duration moves the instant and not the clock. This day has only 23 hours, so 24
    // hours after its midnight it is 01:00 on the next day.
    EXPECT_EQ(LocalDateTime::fromFields(2024, 3, 31) + 24h,
              LocalDateTime::fromFields(2024, 4, 1, 1));
}

// Offsets are cached per day; each instant of a day with a switch in it keeps its own offset,
// also where the switch is not on the hour.
TEST(LocalDateTimeZoneTest, OffsetsAndFieldsMatchTheSystemAroundSwitches)
{
    DAZZ_SKIP_WITHOUT_NAMED_ZONES();

    struct Case
    {
        const char *zone = nullptr;
        QDate day;
    };

    const Case cases[] = {
        {"Europe/Berlin", QDate(2024, 3, 31)},
        {"Europe/Berlin", QDate(2024, 10, 27)},
        {"America/New_York", QDate(2024, 11, 3)},
        {"Australia/Lord_Howe", QDate(2024, 4, 7)},  // half an hour back at 15:00 UTC
        {"Australia/Lord_Howe", QDate(2024, 10, 5)}, // and forward at 15:30 UTC
        {"Asia/Kathmandu", QDate(1985, 12, 31)},     // +05:30 to +05:45 at 18:30 UTC
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        // Must come before anything below that asks for local time, since both Qt and
        // LocalDateTime read the zone in force.
        test::ScopedTimeZone zone(c.zone);
        // The three UTC days around the switch cover the whole local day whatever the zone's
        // offset, and both neighbours too, so the borders between days are tested as well.
        const qint64 from = QDateTime(c.day.addDays(-1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 until = QDateTime(c.day.addDays(2), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        std::set<int> offsetsSeen;
        // One-minute steps catch switches at half past and a wrong offset for even a single minute
        // around them. The first mismatch ends the test instead of repeating itself thousands of
        // times.
        for (qint64 ms = from; ms < until; ms += 60'000) {
            const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
            const auto value = LocalDateTime::fromMillisecondsSinceEpoch(ms);
            ASSERT_EQ(value.utcOffset().count(), expected.offsetFromUtc()) << ms;
            ASSERT_EQ(value.date(), expected.date()) << ms;
            ASSERT_EQ(value.hour(), expected.time().hour()) << ms;
            ASSERT_EQ(value.minute(), expected.time().minute()) << ms;
            offsetsSeen.insert(expected.offsetFromUtc());
        }
        // Two offsets prove that the window really contains a switch; without one the comparison
        // would pass and show little.
        EXPECT_EQ(offsetsSeen.size(), 2u);
    }
}

TEST(LocalDateTimeZoneTest, FollowsAChangeOfZoneAtOnce)
{
    DAZZ_SKIP_WITHOUT_NAMED_ZONES();
    test::ScopedTimeZone berlin("Europe/Berlin");
    const std::int64_t july = 1'720'000'000'000; // 2024-07-03, summer time in Berlin
    EXPECT_EQ(LocalDateTime::fromMillisecondsSinceEpoch(july).utcOffset(), 2h);
    {
        // The same instant is asked for again in another zone, so an offset remembered for that
        // day in Berlin must not be used here.
        test::ScopedTimeZone tokyo("Asia/Tokyo");
        EXPECT_EQ(LocalDateTime::fromMillisecondsSinceEpoch(july).utcOffset(), 9h);
        EXPECT_EQ(LocalDateTime::fromFields(2024, 7, 3, 12).hour(), 12);
    }
    // The inner scope has ended and Berlin is back; now the offset from Tokyo must not linger.
    EXPECT_EQ(LocalDateTime::fromMillisecondsSinceEpoch(july).utcOffset(), 2h);
}

TEST_F(LocalDateTimeTest, ComparesAndHashesByInstant)
{
    const auto a = LocalDateTime::fromMicrosecondsSinceEpoch(1'700'000'000'123'456);
    const auto b = LocalDateTime::fromInstant(Instant(1'700'000'000'123'456us));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_LT(a, a + 1us);
    EXPECT_EQ((a + 90min) - a, 90min);
    // The remaining 456 microseconds are cut off.
    EXPECT_EQ(a.millisecondsSinceEpoch(), 1'700'000'000'123);
    // Rounds down and not towards zero: one microsecond before the epoch belongs to millisecond
    // -1, where plain integer division would give 0.
    EXPECT_EQ(LocalDateTime::fromMicrosecondsSinceEpoch(-1).millisecondsSinceEpoch(), -1);
}

TEST_F(LocalDateTimeTest, WeekdayAndStartOfDay)
{
    // Weekdays run from 1 for Monday to 7 for Sunday, also for days before the epoch.
    EXPECT_EQ(LocalDateTime::fromFields(2024, 3, 4, 23, 59).weekday(), 1); // a Monday
    EXPECT_EQ(LocalDateTime::fromFields(2024, 3, 10).weekday(), 7);
    EXPECT_EQ(LocalDateTime::fromFields(1969, 12, 31).weekday(), 3);
    // 00:30 in Berlin's summer is 22:30 UTC on the day before, so the start of the day has to be
    // found by the local date.
    EXPECT_EQ(LocalDateTime::fromFields(2024, 7, 1, 0, 30).startOfDay(),
              LocalDateTime::fromFields(2024, 7, 1));
}

TEST_F(LocalDateTimeTest, RefusesMomentsOutsideItsRange)
{
    // The limit itself is allowed on both sides and one millisecond more is refused. The huge
    // fields below must raise the same error and not wrap around: two billion days are about
    // 1.7e20 microseconds, more than 64 bits hold. Two billion hours still fit, and leave 8 over
    // whole days.
    const std::int64_t limit = LocalDateTime::kMaxMilliseconds;
    EXPECT_EQ(LocalDateTime::fromMillisecondsSinceEpoch(limit).millisecondsSinceEpoch(), limit);
    EXPECT_EQ(LocalDateTime::fromMillisecondsSinceEpoch(-limit).millisecondsSinceEpoch(), -limit);
    EXPECT_THROW(LocalDateTime::fromMillisecondsSinceEpoch(limit + 1), DateRangeError);
    EXPECT_THROW(LocalDateTime::fromMillisecondsSinceEpoch(-limit - 1), DateRangeError);
    EXPECT_THROW(LocalDateTime::fromFields(300'000), DateRangeError);
    EXPECT_THROW(LocalDateTime::fromFields(2024, 1, 2'000'000'000), DateRangeError);
    EXPECT_THROW(LocalDateTime::fromFields(2024, -2'000'000'000), DateRangeError);
    // large but in range: about 228,000 years of hours
    EXPECT_EQ(LocalDateTime::fromFields(1970, 1, 1, 2'000'000'000).hour(), 8);
}

TEST_F(LocalDateTimeTest, ConvertsToQDateTimeForDisplay)
{
    DAZZ_SKIP_WITHOUT_NAMED_ZONES();
    // QDateTime holds milliseconds only, so the 999 microseconds are lost on the way and the value
    // read back lacks them.
    const auto value = LocalDateTime::fromFields(2024, 7, 1, 12, 30, 15, 250, 999);
    const QDateTime shown = value.toQDateTime();
    EXPECT_EQ(shown.date(), QDate(2024, 7, 1));
    EXPECT_EQ(shown.time(), QTime(12, 30, 15, 250));
    EXPECT_EQ(LocalDateTime::fromQDateTime(shown),
              LocalDateTime::fromFields(2024, 7, 1, 12, 30, 15, 250));
    // An invalid QDateTime has no instant to convert, so it raises the range error.
    EXPECT_THROW(LocalDateTime::fromQDateTime(QDateTime()), DateRangeError);
}

TEST_F(LocalDateTimeTest, TextFormsForLogs)
{
    EXPECT_EQ(LocalDateTime::fromFields(2024, 3, 5, 14, 7, 9, 123, 456).toString(),
              u"2024-03-05 14:07:09.123456"_s);
    // Hours are not padded but minutes and seconds are, the fraction has six digits, and a minus
    // sign stands once in front of the whole text.
    EXPECT_EQ(durationToString(1h + 5min + 9s + 250us), u"1:05:09.000250"_s);
    EXPECT_EQ(durationToString(-1500ms), u"-0:00:01.500000"_s);
}

// New York is never at UTC, so a text that wrongly used local fields would not match the expected
// UTC one.
class Iso8601Test : public ::testing::Test
{
protected:
    test::ScopedTimeZone m_zone{"America/New_York"};
};

TEST_F(Iso8601Test, WritesUtcWithMicrosecondsOnlyWhenPresent)
{
    struct Case
    {
        std::int64_t micros = 0;
        QString text;
    };

    // The fraction has three digits, or six as soon as the microseconds are not a multiple of
    // 1000. Years outside 0 to 9999 carry a sign and six digits, as in -000001 and +010000.
    const Case cases[] = {
        {0, u"1970-01-01T00:00:00.000Z"_s},
        {1'709'647'629'123'000, u"2024-03-05T14:07:09.123Z"_s},
        {1'709'647'629'123'456, u"2024-03-05T14:07:09.123456Z"_s},
        {1'709'647'629'000'001, u"2024-03-05T14:07:09.000001Z"_s},
        {-1, u"1969-12-31T23:59:59.999999Z"_s},
        {-62'135'596'800'000'000, u"0001-01-01T00:00:00.000Z"_s},
        {-62'198'755'200'000'000, u"-000001-01-01T00:00:00.000Z"_s},
        {253'402'300'800'000'000, u"+010000-01-01T00:00:00.000Z"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto value = LocalDateTime::fromMicrosecondsSinceEpoch(c.micros);
        EXPECT_EQ(formatIso8601Utc(value), c.text);
        EXPECT_EQ(parseIso8601(c.text), value);
    }
}

TEST_F(Iso8601Test, ReadsCommonVariants)
{
    DAZZ_SKIP_WITHOUT_NAMED_ZONES();
    const auto expected = LocalDateTime::fromMicrosecondsSinceEpoch(1'709'647'629'123'456);
    // All of these name one instant. The offset is subtracted, so 15:07 at +01:00 and 12:07 at -02
    // are both 14:07 UTC. Digits after the sixth are cut and not rounded: .123456789 gives 123456,
    // not 123457.
    const QString texts[] = {
        u"2024-03-05T14:07:09.123456Z"_s,
        u"2024-03-05 14:07:09.123456z"_s,
        u"2024-03-05T14:07:09.123456789Z"_s,
        u"2024-03-05T15:07:09.123456+01:00"_s,
        u"2024-03-05T15:07:09.123456+0100"_s,
        u"2024-03-05T12:07:09,123456-02"_s,
        u"2024-03-05T09:07:09.123456"_s, // local: New York is 5 hours behind in March
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parseIso8601(text), expected);
    }
    EXPECT_EQ(parseIso8601(u"2024-03-05T14:07Z"),
              LocalDateTime::fromMillisecondsSinceEpoch(1'709'647'620'000));
    // A bare date is midnight in the local zone, not in UTC.
    EXPECT_EQ(parseIso8601(u"2024-03-05"), LocalDateTime::fromFields(2024, 3, 5));
}

TEST_F(Iso8601Test, ZonelessTextCanBeRefused)
{
    // Without the second argument this text would be read as local time; Reject is for callers who
    // need the zone spelled out.
    EXPECT_FALSE(parseIso8601(u"2024-03-05T09:07:09", ZonelessIso::Reject));
    EXPECT_TRUE(parseIso8601(u"2024-03-05T09:07:09Z", ZonelessIso::Reject));
}

TEST_F(Iso8601Test, RejectsMalformedAndImpossibleTexts)
{
    // Days are checked against their month and leap year and do not roll over as in fromFields.
    // Nine fraction digits are accepted, but none after the point or ten are not. An hour needs
    // its minutes, although an offset may do without them.
    const QString texts[] = {
        u""_s,
        u"yesterday"_s,
        u"2024-3-05T14:07:09Z"_s,
        u"2024-02-30T00:00:00Z"_s,
        u"2023-02-29T00:00:00Z"_s,
        u"2024-13-01T00:00:00Z"_s,
        u"2024-00-10T00:00:00Z"_s,
        u"2024-01-01T24:00:00Z"_s,
        u"2024-01-01T12:60:00Z"_s,
        u"2024-01-01T12:00:61Z"_s,
        u"2024-01-01T12:00:00.Z"_s,
        u"2024-01-01T12:00:00.1234567890Z"_s,
        u"2024-01-01T12Z"_s,
        u"2024-01-01T12:00:00+25:00"_s,
        u"2024-01-01T12:00:00Zjunk"_s,
        u"2024-01-01T12:00:00 Z"_s,
        u"+9999999-01-01T00:00:00Z"_s,
        u"+300000-01-01T00:00:00Z"_s, // beyond 100,000,000 days
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The year 300000 is well formed but out of range; it too must give an empty result, since
        // an escaping DateRangeError would fail the test.
        EXPECT_FALSE(parseIso8601(text).has_value());
    }
}

TEST_F(Iso8601Test, WritesLocalTimeWithoutZone)
{
    const auto value = LocalDateTime::fromFields(2024, 7, 1, 8, 5, 0, 7);
    EXPECT_EQ(formatIso8601Local(value), u"2024-07-01T08:05:00.007"_s);
    // The text carries no zone, so it gives the same value back only while the zone it was written
    // in is still in force.
    EXPECT_EQ(parseIso8601(formatIso8601Local(value)), value);
}

} // namespace
} // namespace dazz
