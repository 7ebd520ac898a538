/*
 * Reads typed clock times and edits a work session's start, end and breaks as an immutable value.
 * Editing operations work out new times, by snapping a dragged one or placing a typed one on a
 * date, and pass them through one private step that trims the breaks to fit. That step bounds the
 * breaks alone, so the order and distance of start and end are up to the operation calling it.
 * Typed text is parsed to an hour and minute first, and an unclear half of the day is settled
 * later against the draft.
 */
#include "models/time_entry_draft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QHashFunctions>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

constexpr Duration kShortestEntry = 5min;
constexpr int kMinutesPerDay = 24 * 60;

LocalDateTime onDateOf(const LocalDateTime &date, const LocalDateTime &clock, int dayOffset = 0)
{
    // The day plus its offset may run past the end of the month, so this relies on fromFields to
    // carry it over.
    return LocalDateTime::fromFields(date.year(),
                                     date.month(),
                                     date.day() + dayOffset,
                                     clock.hour(),
                                     clock.minute(),
                                     clock.second(),
                                     clock.millisecond(),
                                     clock.microsecond());
}

// The first moment after `from` whose time of day is that of `clock`.
LocalDateTime firstAfter(const LocalDateTime &from, const LocalDateTime &clock)
{
    const LocalDateTime sameDay = onDateOf(from, clock);
    return sameDay > from ? sameDay : onDateOf(from, clock, 1);
}

LocalDateTime atClockOnDateOf(const LocalDateTime &date, int hour, int minute)
{
    return LocalDateTime::fromFields(date.year(), date.month(), date.day(), hour, minute);
}

int dialDistance(int minutesA, int minutesB)
{
    // Takes the shorter way round the day: 23:30 and 00:15 differ by 1395 minutes as numbers, but
    // by 1440 - 1395 = 45 on the dial.
    const int d = std::abs(minutesA - minutesB);
    return std::min(d, kMinutesPerDay - d);
}

} // namespace

std::optional<ParsedClock> parseClock(QStringView text)
{
    // The first group is lazy so that a trailing a or p, with or without m and dots, goes to the
    // second group instead of being swallowed.
    static const QRegularExpression kPattern(u"^\\s*(.*?)\\s*(?:([ap])\\.?\\s*(?:m\\.?)?)?\\s*$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kNonDigits(u"[^0-9]+"_s);

    const QRegularExpressionMatch match = kPattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QStringList pieces = match.captured(1).split(kNonDigits, Qt::SkipEmptyParts);
    int hour = 0;
    int minute = 0;
    if (pieces.size() == 2 && pieces[0].size() <= 2 && pieces[1].size() <= 2) {
        hour = pieces[0].toInt();
        minute = pieces[1].toInt();
    } else if (pieces.size() == 1 && pieces[0].size() <= 4) {
        const QString &digits = pieces[0];
        if (digits.size() <= 2) {
            hour = digits.toInt();
        } else {
            // The last two digits are the minutes, so "930" and "0930" both give 9:30.
            hour = digits.left(digits.size() - 2).toInt();
            minute = digits.right(2).toInt();
        }
    } else {
        return std::nullopt;
    }
    if (minute > 59)
        return std::nullopt;

    const QString marker = match.captured(2).toLower();
    if (marker.isEmpty()) {
        if (hour > 23)
            return std::nullopt;
        return ParsedClock{hour, minute, hour >= 1 && hour <= 12};
    }
    if (hour < 1 || hour > 12)
        return std::nullopt;
    // The remainder turns 12 into 0 before the half day is added: 12 am is 0, 12 pm is 12 and 9 pm
    // is 21.
    return ParsedClock{hour % 12 + (marker == u"p"_s ? 12 : 0), minute, false};
}

TimeEntryDraft::TimeEntryDraft(LocalDateTime start, LocalDateTime end, Duration breaks)
    : m_start(start)
    , m_end(end)
    , m_breaks(breaks)
{}

TimeEntryDraft TimeEntryDraft::endingAt(const LocalDateTime &at)
{
    return TimeEntryDraft(at - 1h, at);
}

TimeEntryDraft TimeEntryDraft::of(const WorkLogRecord &record)
{
    return TimeEntryDraft(
        record.timeStarted(), record.timeEnded(), std::max(record.pausedDuration(), Duration(0)));
}

std::optional<Duration> TimeEntryDraft::activeDuration() const
{
    if (m_breaks > Duration(0))
        return worked();
    return std::nullopt;
}

TimeEntryDraft TimeEntryDraft::with(std::optional<LocalDateTime> start,
                                    std::optional<LocalDateTime> end,
                                    std::optional<Duration> breaks) const
{
    const LocalDateTime newStart = start.value_or(m_start);
    const LocalDateTime newEnd = end.value_or(m_end);
    // Zero is applied last so that it wins when the entry is under 5 minutes and the cap is
    // negative. A 30-minute entry holds at most 25 minutes of breaks; what is cut here does not
    // come back when a later edit lengthens the entry.
    const Duration cap = (newEnd - newStart) - kShortestEntry;
    const Duration newBreaks = std::max(std::min(breaks.value_or(m_breaks), cap), Duration(0));
    return TimeEntryDraft(newStart, newEnd, newBreaks);
}

LocalDateTime TimeEntryDraft::snapped(const LocalDateTime &at)
{
    // 09:02:30 is 542.5 minutes or 108.5 steps, which rounds to 109 and gives 09:05.
    const double minutes = at.hour() * 60 + at.minute() + at.second() / 60.0;
    const auto steps = static_cast<int>(std::round(minutes / 5)); // halves away from zero
    // built from fields so a daylight-saving day snaps by the wall clock
    return LocalDateTime::fromFields(at.year(), at.month(), at.day(), 0, steps * 5);
}

TimeEntryDraft TimeEntryDraft::startDraggedTo(const LocalDateTime &at,
                                              const LocalDateTime &earliest) const
{
    LocalDateTime s = snapped(at);
    if (s < earliest)
        s = earliest;
    // Tested after the bound so that the minimum length wins. A bound or end off the 5-minute grid
    // can leave the start off it too.
    if (s > m_end - kShortestEntry)
        s = m_end - kShortestEntry;
    return with(s, std::nullopt);
}

TimeEntryDraft TimeEntryDraft::endDraggedTo(const LocalDateTime &at,
                                            const LocalDateTime &latest) const
{
    LocalDateTime e = snapped(at);
    if (e > latest)
        e = latest;
    if (e < m_start + kShortestEntry)
        e = m_start + kShortestEntry;
    return with(std::nullopt, e);
}

TimeEntryDraft TimeEntryDraft::movedTo(const LocalDateTime &at,
                                       const LocalDateTime &earliest,
                                       const LocalDateTime &latest) const
{
    const Duration span = length();
    LocalDateTime s = snapped(at);
    if (s + span > latest)
        s = latest - span;
    if (s < earliest)
        s = earliest;
    return with(s, s + span);
}

TimeEntryDraft TimeEntryDraft::breaksDraggedTo(Duration breaks) const
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(breaks).count();
    // 7 min 30 s is 450 seconds or 1.5 steps and becomes 10 minutes; a negative value is raised to
    // zero in with().
    const auto steps = static_cast<std::int64_t>(std::round(static_cast<double>(seconds) / 300));
    return with(std::nullopt, std::nullopt, Duration(kShortestEntry * steps));
}

TimeEntryDraft TimeEntryDraft::lasting(Duration length) const
{
    return with(m_end - length, std::nullopt);
}

TimeEntryDraft TimeEntryDraft::onDay(QDate date) const
{
    const LocalDateTime start = LocalDateTime::fromFields(date.year(),
                                                          date.month(),
                                                          date.day(),
                                                          m_start.hour(),
                                                          m_start.minute(),
                                                          m_start.second(),
                                                          m_start.millisecond(),
                                                          m_start.microsecond());
    return with(start, start + length());
}

bool TimeEntryDraft::showsClock(const LocalDateTime &at, int hour, int minute) const
{
    // Seconds are ignored so that confirming the time on show changes nothing: an end of 17:00:30
    // survives a typed 17:00. Entries of a day or longer are excluded, so retyping their end
    // brings it back to within a day of the start.
    return at.hour() == hour && at.minute() == minute && length() < 24h;
}

TimeEntryDraft TimeEntryDraft::withEndClock(int hour, int minute) const
{
    if (showsClock(m_end, hour, minute))
        return *this;
    // With a start at 22:00, a typed 06:00 falls on the next day, and a typed 22:00 a full day
    // after the start.
    return with(std::nullopt, firstAfter(m_start, atClockOnDateOf(m_start, hour, minute)));
}

TimeEntryDraft TimeEntryDraft::withStartClock(int hour, int minute) const
{
    if (showsClock(m_start, hour, minute))
        return *this;
    const LocalDateTime s = atClockOnDateOf(m_start, hour, minute);
    // While the new start is before the end, the end keeps its time of day: 22:00 to 06:00 with
    // 05:00 typed becomes 05:00 to 06:00 on the start's date. Otherwise the length is kept: 09:00
    // to 10:00 with 11:00 typed becomes 11:00 to 12:00.
    if (s < m_end)
        return with(s, firstAfter(s, m_end));
    return with(s, s + length());
}

TimeEntryDraft TimeEntryDraft::withTypedStart(const ParsedClock &clock, bool twelveHour) const
{
    if (!twelveHour || !clock.ambiguous)
        return withStartClock(clock.hour, clock.minute);
    const int morning = clock.hour % 12;
    const int afternoon = morning + 12;
    const int current = m_start.hour() * 60 + m_start.minute();
    const int toMorning = dialDistance(morning * 60 + clock.minute, current);
    const int toAfternoon = dialDistance(afternoon * 60 + clock.minute, current);
    // With a start of 16:00, a typed 5 is 660 minutes from 05:00 and 60 from 17:00, so 17:00 is
    // taken. On equal distances, such as a typed 9 at 15:00, the current half of the day is kept.
    const bool takeAfternoon =
        toAfternoon < toMorning || (toAfternoon == toMorning && m_start.hour() >= 12);
    return withStartClock(takeAfternoon ? afternoon : morning, clock.minute);
}

TimeEntryDraft TimeEntryDraft::withTypedEnd(const ParsedClock &clock, bool twelveHour) const
{
    if (!twelveHour || !clock.ambiguous)
        return withEndClock(clock.hour, clock.minute);
    const TimeEntryDraft morning = withEndClock(clock.hour % 12, clock.minute);
    const TimeEntryDraft afternoon = withEndClock(clock.hour % 12 + 12, clock.minute);
    // From 22:00, a typed 6 gives 8 hours for the morning and 20 for the afternoon, so the morning
    // is taken, as it also is on a tie.
    return afternoon.length() < morning.length() ? afternoon : morning;
}

WorkLogRecord TimeEntryDraft::asSession(QString recordId) const
{
    return WorkLogRecord(std::move(recordId), m_start, m_end, activeDuration());
}

QString TimeEntryDraft::toString() const
{
    return u"TimeEntryDraft(%1 to %2, breaks %3)"_s.arg(
        m_start.toString(), m_end.toString(), durationToString(m_breaks));
}

size_t qHash(const TimeEntryDraft &draft, size_t seed)
{
    return qHashMulti(seed,
                      draft.start().microsecondsSinceEpoch(),
                      draft.end().microsecondsSinceEpoch(),
                      draft.breaks().count());
}

} // namespace dazz
