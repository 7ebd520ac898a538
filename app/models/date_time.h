#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

#include <QString>
#include <QStringView>

#include "utils/clock.h"
#include "utils/error.h"

class QDate;
class QDateTime;

namespace dazz {

// A date outside the range LocalDateTime can hold.
class DateRangeError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// A signed time span with microsecond precision.
using Duration = std::chrono::microseconds;

// A moment seen in the device's local time zone, with microsecond precision. Two values are
// equal when they denote the same instant; the fields are those of the zone in force when the
// value was made (the calendar date is worked out once, when it is made). A plain value, any
// thread. Valid range: 100,000,000 days either side of the epoch; the factories and the
// arithmetic throw DateRangeError beyond it.
class LocalDateTime
{
public:
    static constexpr std::int64_t kMaxMilliseconds = 8'640'000'000'000'000; // 1e8 days

    // The Unix epoch, in local time.
    LocalDateTime();

    static LocalDateTime fromInstant(Instant instant);
    static LocalDateTime fromMicrosecondsSinceEpoch(std::int64_t microseconds);
    static LocalDateTime fromMillisecondsSinceEpoch(std::int64_t milliseconds);
    // Calendar fields in local time. Fields outside their usual range roll over into the
    // next larger one, as a calendar would: month 13 of 2024 is January 2025, day 0 is the
    // last day of the month before, hour 25 is 1 o'clock the next day, negative values
    // count backwards. A wall time skipped by a daylight-saving change lands next to the gap.
    static LocalDateTime fromFields(int year,
                                    int month = 1,
                                    int day = 1,
                                    int hour = 0,
                                    int minute = 0,
                                    int second = 0,
                                    int millisecond = 0,
                                    int microsecond = 0);

    static LocalDateTime now(const Clock &clock) { return fromInstant(clock.now()); }

    // Display edge only; the result holds milliseconds.
    static LocalDateTime fromQDateTime(const QDateTime &dateTime);
    // Display edge: the calendar day of these fields.
    QDate date() const;

    Instant instant() const { return m_instant; }

    std::int64_t microsecondsSinceEpoch() const { return m_instant.time_since_epoch().count(); }

    // Rounded down, also before the epoch.
    std::int64_t millisecondsSinceEpoch() const;

    int year() const { return m_year; }

    int month() const { return m_month; } // 1 to 12

    int day() const { return m_day; } // 1 to 31

    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int microsecond() const; // 0 to 999, below the millisecond
    int weekday() const;     // 1 = Monday … 7 = Sunday

    // Local time minus UTC at this instant.
    std::chrono::seconds utcOffset() const { return std::chrono::seconds(m_offsetSeconds); }

    // Midnight of the same local calendar day.
    LocalDateTime startOfDay() const;

    LocalDateTime operator+(Duration by) const { return fromInstant(m_instant + by); }

    LocalDateTime operator-(Duration by) const { return fromInstant(m_instant - by); }

    Duration operator-(const LocalDateTime &other) const { return m_instant - other.m_instant; }

    bool operator==(const LocalDateTime &other) const { return m_instant == other.m_instant; }

    std::strong_ordering operator<=>(const LocalDateTime &other) const
    {
        return m_instant <=> other.m_instant;
    }

    // For display; the sub-millisecond part is dropped.
    QDateTime toQDateTime() const;
    // For logs: "2024-03-05 14:07:09.123456".
    QString toString() const;

private:
    LocalDateTime(Instant instant, int offsetSeconds);

    Instant m_instant{};
    // Local calendar date of m_instant; statistics read it for every work-log session.
    std::int32_t m_year = 1970;
    // Zone offsets stay within ±26 hours, so the three fit one word and the value 16 bytes.
    std::int32_t m_offsetSeconds : 18 = 0;
    std::int32_t m_month : 5 = 1;
    std::int32_t m_day : 6 = 1;
};

size_t qHash(const LocalDateTime &value, size_t seed = 0);

// For logs: "1:05:09.000250" (hours, minutes, seconds, microseconds), "-0:00:01.500000".
QString durationToString(Duration duration);

// How the ISO-8601 reader treats a text without a zone designator.
enum class ZonelessIso
{
    AsLocalTime,
    Reject,
};

// Reads "2024-03-05T13:07:09.123456Z" and its common variants: a blank in place of the "T",
// the time left out (midnight) or given without seconds, one to nine fraction digits (cut to
// microseconds), "Z" or an offset "+01:00" / "+0100" / "+01", and the six-digit signed year
// the writer uses outside 0000 to 9999. Gives nothing for a malformed text, an impossible
// date or time, or a moment outside the valid range.
std::optional<LocalDateTime> parseIso8601(QStringView text,
                                          ZonelessIso zoneless = ZonelessIso::AsLocalTime);

// "2024-03-05T13:07:09.123Z": the moment in UTC with milliseconds, and three more digits of
// microseconds only when they are not zero.
QString formatIso8601Utc(Instant instant);
QString formatIso8601Utc(const LocalDateTime &value);
// The same in local time and without a zone designator: "2024-03-05T14:07:09.123".
QString formatIso8601Local(const LocalDateTime &value);

} // namespace dazz
