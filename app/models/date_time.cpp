/*
 * Converts between instants, local calendar fields and ISO-8601 text with microsecond precision.
 * An instant is a count of microseconds since 1970 in UTC; adding the zone offset gives "wall"
 * microseconds, which plain integer arithmetic splits into date and time. The factories of
 * LocalDateTime end in fromInstant, which checks the range, looks up the offset and stores it in
 * the value with the calendar date. The other way, from wall time to instant, needs a search
 * around offset changes. Offsets come from one cache shared by the whole process, behind a mutex.
 * Range errors throw, except in the parser, which returns nothing.
 */
#include "models/date_time.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <QDateTime>
#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr std::int64_t kMaxMicroseconds = LocalDateTime::kMaxMilliseconds * 1000;
// Keeps days times microseconds per day within 64 bits: 100,000,000 days are 8.64e18, and the type
// ends near 9.22e18.
constexpr std::int64_t kMaxDays = 100'000'000;

// C++ division rounds toward zero, which would put times before 1970 on the wrong day: -1 / 1000
// is 0, while the floor is -1.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// With a positive divisor the result lies in 0 to divisor - 1, for negative values too:
// floorMod(-1, 7) is 6.
std::int64_t floorMod(std::int64_t value, std::int64_t divisor)
{
    return value - floorDiv(value, divisor) * divisor;
}

// Days since 1970-01-01 of a proleptic Gregorian date (astronomical years: 0 is 1 BC).
std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no later month.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92
    // and so on.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146,097 days, and 719,468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and dayOfEra 135,080: 584,388 + 135,080 - 719,468 = 0.
    return era * 146'097 + dayOfEra - 719'468;
}

// Calendar and clock fields of one wall time; the defaults describe the epoch. Weekdays run from 1
// for Monday to 7 for Sunday.
struct Fields
{
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int microsecond = 0;
    int weekday = 4; // 1970-01-01 was a Thursday
};

struct CivilDate
{
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
};

// The inverse of daysFromCivil, with the same March-based years and 400-year eras.
CivilDate civilDateOf(std::int64_t days)
{
    const std::int64_t z = days + 719'468;
    const std::int64_t era = floorDiv(z, 146'097);
    const std::int64_t dayOfEra = z - era * 146'097;
    // Takes out the leap days before dividing by 365. The last term matters on the final day of an
    // era: for 146,096 it gives 145,999 / 365 = 399, where 146,000 would give a 400th year that
    // does not exist.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // The month counted from March, 0 to 11; 10 and 11 are January and February, which go back to
    // the following civil year below.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

// The time of day and the weekday; the calendar date is left at its default.
Fields timeFieldsOf(std::int64_t wallMicros)
{
    Fields f;
    const std::int64_t days = floorDiv(wallMicros, kMicrosPerDay);
    // The floor keeps the rest non-negative: one microsecond before the epoch is day -1 at
    // 23:59:59.999999.
    std::int64_t rest = floorMod(wallMicros, kMicrosPerDay);
    f.microsecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    f.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    f.second = static_cast<int>(rest % 60);
    rest /= 60;
    f.minute = static_cast<int>(rest % 60);
    f.hour = static_cast<int>(rest / 60);
    // Day 0 gives 3 + 1 = 4, a Thursday; the floor makes day -1 a Wednesday.
    f.weekday = static_cast<int>(floorMod(days + 3, 7)) + 1;
    return f;
}

Fields fieldsOf(std::int64_t wallMicros)
{
    Fields f = timeFieldsOf(wallMicros);
    const CivilDate date = civilDateOf(floorDiv(wallMicros, kMicrosPerDay));
    f.year = date.year;
    f.month = date.month;
    f.day = date.day;
    return f;
}

bool isLeapYear(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be in 1 to 12, as it indexes the table.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

void checkRange(std::int64_t micros)
{
    if (micros > kMaxMicroseconds || micros < -kMaxMicroseconds)
        throw DateRangeError(u"date out of range: %1 µs since the epoch"_s.arg(micros));
}

// Local time minus UTC, in seconds, at an instant, as the C library sees it now.
int systemOffsetAt(std::int64_t micros)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(floorDiv(micros, 1000), Qt::LocalTime);
    return local.isValid() ? local.offsetFromUtc() : 0;
}

// Qt calls tzset() before every local-time look-up, and with TZ unset glibc then stats
// /etc/localtime each time; a collection's dates cost thousands of those at start-up. So the
// offsets at UTC midnights are kept, and a day whose two midnights agree is taken as having
// that offset throughout: zones change their offset at most once a day, so a day with a
// daylight-saving switch in it has two different ends and is looked up instant by instant.
// Everything is forgotten when TZ changes, and once a second so that a new system zone is
// picked up as Qt would.
class DateTimeZoneOffsetCache
{
public:
    int offsetAt(std::int64_t micros)
    {
        // Held for the whole look-up, since reading an offset may also refill a slot or start a
        // new generation.
        const std::lock_guard lock(m_mutex);
        forgetIfStale();
        const std::int64_t day = floorDiv(micros, kMicrosPerDay);
        const int atStart = offsetAtMidnight(day);
        if (atStart == offsetAtMidnight(day + 1))
            return atStart;
        return systemOffsetAt(micros);
    }

private:
    struct Slot
    {
        // Days 4096 apart share a slot, so the day is stored to tell them apart.
        std::int64_t day = 0;
        std::uint64_t generation = 0; // 0: never filled
        int offset = 0;
    };

    static constexpr std::size_t kSlots = 4096; // direct-mapped by day: eleven years

    int offsetAtMidnight(std::int64_t day)
    {
        // Negative days wrap to large unsigned numbers. As 4096 is a power of two, neighbouring
        // days still get neighbouring slots, and the two midnights of a day never push each other
        // out.
        Slot &slot = m_slots[static_cast<std::size_t>(day) % kSlots];
        if (slot.generation != m_generation || slot.day != day)
            slot = {day, m_generation, systemOffsetAt(day * kMicrosPerDay)};
        return slot.offset;
    }

    void forgetIfStale()
    {
        const char *zone = std::getenv("TZ");
        const auto now = std::chrono::steady_clock::now();
        // TZ unset and TZ empty are different settings, hence the separate flag. The text is kept
        // as a copy because the environment's own string may change or go away.
        const bool zoneChanged = (zone != nullptr) != m_zoneSet
                                 || (zone != nullptr && std::strcmp(zone, m_zone.c_str()) != 0);
        if (!zoneChanged && now - m_filledSince < std::chrono::seconds(1))
            return;
        m_zoneSet = zone != nullptr;
        m_zone = zone != nullptr ? zone : "";
        m_filledSince = now;
        // Outdates every slot at once without touching the array; each is refilled when next asked
        // for.
        ++m_generation;
    }

    std::mutex m_mutex;
    std::array<Slot, kSlots> m_slots{};
    std::uint64_t m_generation = 0;
    std::chrono::steady_clock::time_point m_filledSince{};
    std::string m_zone;
    bool m_zoneSet = false;
};

// Local time minus UTC, in seconds, at an instant.
int localOffsetAt(std::int64_t micros)
{
    static DateTimeZoneOffsetCache cache;
    return cache.offsetAt(micros);
}

// The instant of a local wall time. Around a daylight-saving change the offset of the wall
// time read as UTC may be the wrong one, so it is looked up a second time.
std::int64_t instantOfWallTime(std::int64_t wallMicros)
{
    // Take a zone that goes from +1 to +2 hours at 01:00 UTC. Wall time 01:30 first guesses +2,
    // giving 23:30 UTC the day before; the offset there is +1, so the adjusted instant is 00:30
    // UTC, where +1 holds. Wall time 02:30 does not exist: the candidates are 00:30 and 01:30 UTC,
    // and the later one shows as 03:30.
    const int firstGuess = localOffsetAt(wallMicros);
    const std::int64_t instant = wallMicros - firstGuess * kMicrosPerSecond;
    const int secondGuess = localOffsetAt(instant);
    if (secondGuess == firstGuess)
        return instant;
    const std::int64_t adjusted = wallMicros - secondGuess * kMicrosPerSecond;
    // In a gap neither offset maps back onto the wall time; keep the later instant.
    return localOffsetAt(adjusted) == secondGuess ? adjusted : std::max(instant, adjusted);
}

QString padded(std::int64_t value, int width)
{
    // Pads but never cuts, so a longer number stays whole. The value must not be negative, or the
    // zeros would land before its minus sign.
    return QString::number(value).rightJustified(width, u'0');
}

QString yearText(std::int64_t year)
{
    // Years outside four digits get a sign and six digits, so 12345 becomes "+012345" and -5
    // becomes "-000005"; parseIso8601 reads both forms.
    if (year >= 0 && year <= 9999)
        return padded(year, 4);
    return (year < 0 ? u"-"_s : u"+"_s) + padded(std::abs(year), 6);
}

QString formatFields(const Fields &f, QChar separator)
{
    QString text = yearText(f.year) + u'-' + padded(f.month, 2) + u'-' + padded(f.day, 2)
                   + separator + padded(f.hour, 2) + u':' + padded(f.minute, 2) + u':'
                   + padded(f.second, 2) + u'.' + padded(f.millisecond, 3);
    // Three decimals normally, six only when microseconds are present: ".250" or ".250001".
    if (f.microsecond != 0)
        text += padded(f.microsecond, 3);
    return text;
}

// A small cursor over the ASCII text of an ISO-8601 date-time.
class IsoScanner
{
public:
    explicit IsoScanner(QStringView text)
        : m_text(text)
    {}

    bool atEnd() const { return m_pos >= m_text.size(); }

    // The null character returned at the end matches no digit, sign or separator, so callers can
    // test without asking atEnd first.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }

    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // Exactly `count` digits.
    std::optional<int> digits(int count)
    {
        // A failure leaves the cursor after the digits already read; callers give up on the whole
        // text then. With at most six digits asked for, the value cannot overflow.
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = peek();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
            ++m_pos;
        }
        return value;
    }

    // One to nine digits as microseconds, cut below the microsecond.
    std::optional<int> fraction()
    {
        // Digits after the sixth are counted but not used, so "1234567" gives 123456; shorter
        // fractions are scaled up, so "5" gives 500000.
        int micros = 0;
        int count = 0;
        while (peek() >= u'0' && peek() <= u'9') {
            if (count < 6)
                micros = micros * 10 + (peek().unicode() - u'0');
            ++count;
            ++m_pos;
        }
        if (count == 0 || count > 9)
            return std::nullopt;
        for (int i = count; i < 6; ++i)
            micros *= 10;
        return micros;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Offset in seconds of a zone designator, or nothing when none is given. Sets `ok` to
// false on a malformed designator.
std::optional<int> scanZone(IsoScanner &scan, bool &ok)
{
    if (scan.atEnd())
        return std::nullopt;
    if (scan.take(u'Z') || scan.take(u'z'))
        return 0;
    // Remembered before take moves the cursor past it.
    const QChar sign = scan.peek();
    if (!scan.take(u'+') && !scan.take(u'-')) {
        ok = false;
        return std::nullopt;
    }
    const auto hours = scan.digits(2);
    int minutes = 0;
    // Accepts "+02", "+0200" and "+02:00"; whatever follows the minutes is left for the caller to
    // reject.
    if (!scan.atEnd()) {
        scan.take(u':');
        const auto parsed = scan.digits(2);
        if (!parsed) {
            ok = false;
            return std::nullopt;
        }
        minutes = *parsed;
    }
    if (!hours || *hours > 23 || minutes > 59) {
        ok = false;
        return std::nullopt;
    }
    // "-03:30" gives -(3 * 60 + 30) * 60 = -12,600 seconds.
    const int offset = (*hours * 60 + minutes) * 60;
    return sign == u'-' ? -offset : offset;
}

} // namespace

static_assert(sizeof(LocalDateTime) == 16, "kits hold many dates; keep the value small");

QString DateRangeError::typeName() const
{
    return u"DateRangeError"_s;
}

LocalDateTime::LocalDateTime()
    : LocalDateTime(Instant(), localOffsetAt(0))
{}

// Does no range check; fromInstant does that first. The date is worked out once here and stored,
// while the time of day is derived at each request.
LocalDateTime::LocalDateTime(Instant instant, int offsetSeconds)
    : m_instant(instant)
    , m_offsetSeconds(offsetSeconds)
{
    const CivilDate date = civilDateOf(
        floorDiv(microsecondsSinceEpoch() + offsetSeconds * kMicrosPerSecond, kMicrosPerDay));
    m_year = static_cast<std::int32_t>(date.year);
    m_month = date.month;
    m_day = date.day;
}

LocalDateTime LocalDateTime::fromInstant(Instant instant)
{
    const std::int64_t micros = instant.time_since_epoch().count();
    checkRange(micros);
    // The offset is fixed at this point, so the value's fields stay the same if the system zone
    // changes later.
    return {instant, localOffsetAt(micros)};
}

LocalDateTime LocalDateTime::fromMicrosecondsSinceEpoch(std::int64_t microseconds)
{
    return fromInstant(Instant(Duration(microseconds)));
}

LocalDateTime LocalDateTime::fromMillisecondsSinceEpoch(std::int64_t milliseconds)
{
    // Has to come before the multiplication, which could overflow for a huge count.
    if (milliseconds > kMaxMilliseconds || milliseconds < -kMaxMilliseconds)
        throw DateRangeError(u"date out of range: %1 ms since the epoch"_s.arg(milliseconds));
    return fromMicrosecondsSinceEpoch(milliseconds * 1000);
}

LocalDateTime LocalDateTime::fromFields(int year,
                                        int month,
                                        int day,
                                        int hour,
                                        int minute,
                                        int second,
                                        int millisecond,
                                        int microsecond)
{
    // Months outside 1 to 12 carry into the year: month 14 of 2023 is 24,289 months, which is 2024
    // with remainder 1, so February 2024.
    const std::int64_t totalMonths = std::int64_t(year) * 12 + (month - 1);
    const std::int64_t days =
        daysFromCivil(floorDiv(totalMonths, 12), static_cast<int>(floorMod(totalMonths, 12)) + 1, 1)
        + (day - 1);
    // Checked in floating point first: huge hour or minute counts would overflow 64 bits.
    const double approx = double(days) * double(kMicrosPerDay) + hour * 3.6e9 + minute * 6e7
                          + second * 1e6 + millisecond * 1e3 + microsecond;
    // One day of slack leaves room for the zone offset and for rounding; the exact limit is
    // checked once the instant is known.
    if (std::abs(approx) > double(kMaxMicroseconds) + double(kMicrosPerDay))
        throw DateRangeError(u"date out of range: year %1"_s.arg(year));
    const std::int64_t wall = days * kMicrosPerDay + std::int64_t(hour) * 3'600 * kMicrosPerSecond
                              + std::int64_t(minute) * 60 * kMicrosPerSecond
                              + std::int64_t(second) * kMicrosPerSecond
                              + std::int64_t(millisecond) * 1000 + microsecond;
    return fromMicrosecondsSinceEpoch(instantOfWallTime(wall));
}

LocalDateTime LocalDateTime::fromQDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        throw DateRangeError(u"invalid date-time"_s);
    return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

QDate LocalDateTime::date() const
{
    return QDate(year(), month(), day());
}

std::int64_t LocalDateTime::millisecondsSinceEpoch() const
{
    // Rounds down, so one microsecond before the epoch belongs to millisecond -1.
    return floorDiv(microsecondsSinceEpoch(), 1000);
}

namespace {
// Joins the stored date with a time of day derived from the instant and the stored offset; both
// rest on the same offset, so they fit together.
Fields localFields(const LocalDateTime &value)
{
    Fields f = timeFieldsOf(value.microsecondsSinceEpoch()
                            + value.utcOffset().count() * std::int64_t(kMicrosPerSecond));
    f.year = value.year();
    f.month = value.month();
    f.day = value.day();
    return f;
}
} // namespace

int LocalDateTime::hour() const
{
    return localFields(*this).hour;
}

int LocalDateTime::minute() const
{
    return localFields(*this).minute;
}

int LocalDateTime::second() const
{
    return localFields(*this).second;
}

int LocalDateTime::millisecond() const
{
    return localFields(*this).millisecond;
}

int LocalDateTime::microsecond() const
{
    return localFields(*this).microsecond;
}

int LocalDateTime::weekday() const
{
    return localFields(*this).weekday;
}

LocalDateTime LocalDateTime::startOfDay() const
{
    // Goes back through the wall-time search because midnight may have another offset than this
    // value. Where midnight is skipped, the result is the later instant the search picks.
    return fromFields(year(), month(), day());
}

QDateTime LocalDateTime::toQDateTime() const
{
    // Drops the microseconds below the millisecond and uses the zone in force now, not the stored
    // offset.
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), Qt::LocalTime);
}

QString LocalDateTime::toString() const
{
    return formatFields(localFields(*this), u' ');
}

size_t qHash(const LocalDateTime &value, size_t seed)
{
    // Inside this namespace the name finds the local overloads first, so the one for integers
    // needs the leading colons.
    return ::qHash(value.microsecondsSinceEpoch(), seed);
}

QString durationToString(Duration duration)
{
    const bool negative = duration.count() < 0;
    // Magnitude as unsigned: the most negative count has no positive counterpart.
    std::uint64_t micros = negative ? 0 - static_cast<std::uint64_t>(duration.count())
                                    : static_cast<std::uint64_t>(duration.count());
    const std::uint64_t fraction = micros % 1'000'000;
    micros /= 1'000'000;
    const std::uint64_t seconds = micros % 60;
    micros /= 60;
    const std::uint64_t minutes = micros % 60;
    // Hours are not folded into days: 25 hours print as "25:00:00.000000", and -1,500,000 µs as
    // "-0:00:01.500000".
    const std::uint64_t hours = micros / 60;
    return (negative ? u"-"_s : QString()) + QString::number(hours) + u':'
           + QString::number(minutes).rightJustified(2, u'0') + u':'
           + QString::number(seconds).rightJustified(2, u'0') + u'.'
           + QString::number(fraction).rightJustified(6, u'0');
}

std::optional<LocalDateTime> parseIso8601(QStringView text, ZonelessIso zoneless)
{
    IsoScanner scan(text);
    std::int64_t year = 0;
    if (scan.peek() == u'+' || scan.peek() == u'-') {
        const bool negative = scan.peek() == u'-';
        scan.take(scan.peek());
        const auto digits = scan.digits(6);
        if (!digits)
            return std::nullopt;
        year = negative ? -*digits : *digits;
    } else {
        const auto digits = scan.digits(4);
        if (!digits)
            return std::nullopt;
        year = *digits;
    }
    if (!scan.take(u'-'))
        return std::nullopt;
    const auto month = scan.digits(2);
    if (!month || !scan.take(u'-'))
        return std::nullopt;
    const auto day = scan.digits(2);
    // The month is tested before daysInMonth is called, which would otherwise read outside its
    // table.
    if (!day || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(year, *month))
        return std::nullopt;

    int hour = 0;
    int minute = 0;
    int second = 0;
    int micros = 0;
    // A date alone means midnight. With a time, hours and minutes are required, while seconds and
    // their fraction may be left out.
    if (!scan.atEnd()) {
        if (!scan.take(u'T') && !scan.take(u't') && !scan.take(u' '))
            return std::nullopt;
        const auto h = scan.digits(2);
        if (!h || !scan.take(u':'))
            return std::nullopt;
        const auto m = scan.digits(2);
        if (!m)
            return std::nullopt;
        hour = *h;
        minute = *m;
        if (scan.take(u':')) {
            const auto s = scan.digits(2);
            if (!s)
                return std::nullopt;
            second = *s;
            if (scan.take(u'.') || scan.take(u',')) {
                const auto f = scan.fraction();
                if (!f)
                    return std::nullopt;
                micros = *f;
            }
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    // Tells a malformed zone from an absent one, since scanZone returns nothing for both.
    bool ok = true;
    const std::optional<int> offset = scanZone(scan, ok);
    if (!ok || !scan.atEnd())
        return std::nullopt;
    if (!offset && zoneless == ZonelessIso::Reject)
        return std::nullopt;

    const std::int64_t days = daysFromCivil(year, *month, *day);
    // A six-digit year can reach about 365 million days, which would overflow in the
    // multiplication below. The extra day allows for the offset; the exact limit follows on the
    // instant.
    if (days > kMaxDays + 1 || days < -kMaxDays - 1)
        return std::nullopt;
    const std::int64_t wall =
        days * kMicrosPerDay + ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + micros;
    // With an explicit offset no zone look-up is needed: 12:00 at +02:00 is 10:00 UTC.
    const std::int64_t instant =
        offset ? wall - *offset * kMicrosPerSecond : instantOfWallTime(wall);
    // Returns nothing here, as the factory below would throw for the same value.
    if (instant > kMaxMicroseconds || instant < -kMaxMicroseconds)
        return std::nullopt;
    return LocalDateTime::fromMicrosecondsSinceEpoch(instant);
}

QString formatIso8601Utc(Instant instant)
{
    // The instant is split without adding an offset, so the fields are UTC as the "Z" says.
    return formatFields(fieldsOf(instant.time_since_epoch().count()), u'T') + u'Z';
}

QString formatIso8601Utc(const LocalDateTime &value)
{
    return formatIso8601Utc(value.instant());
}

QString formatIso8601Local(const LocalDateTime &value)
{
    // Carries no zone, so parseIso8601 refuses this text when called with ZonelessIso::Reject.
    return formatFields(localFields(value), u'T');
}

} // namespace dazz
