#pragma once

#include <QList>
#include <QString>

#include "models/date_time.h"

namespace dazz {

class TimeEntryDraft;

// The stretch of local time a time-entry timeline shows, with its tick step. Positions are
// wall-clock minutes counted by calendar days from 1 January 2000, so a daylight-saving
// change never shifts the grid. Immutable value.
class TimelineWindow
{
public:
    TimelineWindow(LocalDateTime start, LocalDateTime end, int stepMinutes);

    // Margins on both sides of the entry, at least two hours in all, edges on the step grid;
    // the step is the first of 30 min … 12 h, or whole days, giving at most 5.5 ticks.
    static TimelineWindow around(const TimeEntryDraft &draft);

    const LocalDateTime &start() const { return m_start; }

    const LocalDateTime &end() const { return m_end; }

    int stepMinutes() const { return m_step; }

    Duration length() const { return m_end - m_start; }

    // From start to end, both included when on the grid.
    QList<LocalDateTime> ticks() const;
    // Ticks at 00:00 strictly inside the window.
    QList<LocalDateTime> midnights() const;

    bool contains(const LocalDateTime &at) const { return m_start <= at && at < m_end; }

    // Below 0 or above 1 outside the window.
    double fractionOf(const LocalDateTime &at) const;
    LocalDateTime timeAt(double fraction) const;
    TimelineWindow shifted(Duration by) const;

    // Wall-clock minutes of `at` since 2000-01-01 00:00, with the seconds as a fraction.
    static double minutesTo(const LocalDateTime &at);
    // The local time at wall-clock minute `minutes` (normalised across days).
    static LocalDateTime at(qint64 minutes);

    bool operator==(const TimelineWindow &) const = default;
    QString toString() const;

private:
    LocalDateTime m_start;
    LocalDateTime m_end;
    int m_step;
};

} // namespace dazz
