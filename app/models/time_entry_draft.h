#pragma once

#include <optional>

#include <QDate>
#include <QString>
#include <QStringView>

#include "models/date_time.h"
#include "models/project.h"

namespace dazz {

// A clock time the user typed: hour 0 to 23, minute 0 to 59. `ambiguous` when no half of the
// day was named and the hour, 1 to 12, may mean morning or afternoon.
struct ParsedClock
{
    int hour = 0;
    int minute = 0;
    bool ambiguous = false;

    bool operator==(const ParsedClock &) const = default;
};

// Reads "9", "0930", "9:30", "21.05", "9h30", "9:30 pm", "12 a.m."; nothing for anything else.
std::optional<ParsedClock> parseClock(QStringView text);

// One work session being added or edited: start, end (maybe on a later day) and the breaks
// taken out of it. Every changing operation snaps and bounds as the editor needs and keeps the
// breaks within [0, length - 5 minutes] (zero below 5 minutes). Immutable value; local time.
class TimeEntryDraft
{
public:
    // Stored as given.
    TimeEntryDraft(LocalDateTime start, LocalDateTime end, Duration breaks = Duration(0));
    // The hour up to `at`, not snapped.
    static TimeEntryDraft endingAt(const LocalDateTime &at);
    // Breaks are the record's paused time, zero when that is negative.
    static TimeEntryDraft of(const WorkLogRecord &record);

    const LocalDateTime &start() const { return m_start; }

    const LocalDateTime &end() const { return m_end; }

    Duration breaks() const { return m_breaks; }

    Duration length() const { return m_end - m_start; }

    Duration worked() const { return length() - m_breaks; }

    // The worked time when there are breaks.
    std::optional<Duration> activeDuration() const;

    // Midnight of the start's calendar day.
    LocalDateTime day() const { return m_start.startOfDay(); }

    // To the nearest 5 minutes of the wall clock, halves up; seconds count, finer parts do
    // not. 23:58 gives midnight of the next day.
    static LocalDateTime snapped(const LocalDateTime &at);

    // The drag operations snap; the 5-minute minimum wins over the given bound.
    TimeEntryDraft startDraggedTo(const LocalDateTime &at, const LocalDateTime &earliest) const;
    TimeEntryDraft endDraggedTo(const LocalDateTime &at, const LocalDateTime &latest) const;
    // Keeps the length; the earliest bound wins over the latest.
    TimeEntryDraft movedTo(const LocalDateTime &at,
                           const LocalDateTime &earliest,
                           const LocalDateTime &latest) const;
    // To whole steps of 5 minutes.
    TimeEntryDraft breaksDraggedTo(Duration breaks) const;
    // A new start, `length` before the end.
    TimeEntryDraft lasting(Duration length) const;
    // Same time of day and length on another date.
    TimeEntryDraft onDay(QDate date) const;
    // A typed end lands on the first such time after the start (at most a day later).
    TimeEntryDraft withEndClock(int hour, int minute) const;
    // A typed start keeps its date; the end follows so the entry stays under a day.
    TimeEntryDraft withStartClock(int hour, int minute) const;
    // In a 12-hour locale an ambiguous hour takes the reading nearer the current start.
    TimeEntryDraft withTypedStart(const ParsedClock &clock, bool twelveHour) const;
    // In a 12-hour locale an ambiguous hour takes the reading giving the shorter entry.
    TimeEntryDraft withTypedEnd(const ParsedClock &clock, bool twelveHour) const;

    bool endsAfter(const LocalDateTime &at) const { return m_end > at; }

    // The draft as a work-log record under `recordId`.
    WorkLogRecord asSession(QString recordId) const;

    bool operator==(const TimeEntryDraft &) const = default;
    QString toString() const;

private:
    TimeEntryDraft with(std::optional<LocalDateTime> start,
                        std::optional<LocalDateTime> end,
                        std::optional<Duration> breaks = std::nullopt) const;
    bool showsClock(const LocalDateTime &at, int hour, int minute) const;

    LocalDateTime m_start;
    LocalDateTime m_end;
    Duration m_breaks;
};

size_t qHash(const TimeEntryDraft &draft, size_t seed = 0);

} // namespace dazz
