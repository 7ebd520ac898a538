#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "models/date_time.h"
#include "models/project.h"

namespace dazz {

// How a kit's work log is grouped: a section per calendar day or per calendar month.
enum class LogsViewMode
{
    Daily,
    Monthly,
};

// One row of a work-log section. Immutable value.
struct LogCellInfo
{
    // The start's day ("05 Mar") in the monthly view; absent in the daily view.
    std::optional<QString> dateLabel;
    QString workedLabel;
    WorkLogRecord record;

    // "09:00 - 10:30", after "05 Mar, " when there is a date label.
    QString title(const std::function<QString(const LocalDateTime &)> &clock) const;

    bool operator==(const LogCellInfo &) const = default;
};

// The records of one day or month with their total ("(2 Hours 5 Minutes)"). Immutable value.
struct TimeTrackingLogsSection
{
    QString heading;
    std::optional<QString> totalLabel;
    QList<LogCellInfo> rows;

    bool operator==(const TimeTrackingLogsSection &) const = default;
};

// One day of the weekly chart. Immutable value.
struct DailyHoursData
{
    Duration duration{0};
    QString dayLabel; // "Mon" … "Sun"
    bool isToday = false;

    // Whole minutes as hours: 1 h 29 min 59 s gives 1.4833….
    double hoursDecimal() const;

    bool operator==(const DailyHoursData &) const = default;
};

// The seven calendar days ending today, oldest first. Immutable value.
struct WeeklyChartData
{
    QList<DailyHoursData> days;
    Duration total{0};
    double maxHours = 0;

    // Seven empty days ending with the day of `now`.
    static WeeklyChartData empty(const LocalDateTime &now);

    bool operator==(const WeeklyChartData &) const = default;
};

// A record belongs to the section of its start alone; sections come in the order of their
// first record, rows in work-log order. Headings are English in every interface language.
QList<TimeTrackingLogsSection> sectionsForMonthlyView(const QList<WorkLogRecord> &workLog);
// Days of `currentYear` are headed "March 05, Wednesday", others "05 March, 2024".
QList<TimeTrackingLogsSection> sectionsForDailyView(const QList<WorkLogRecord> &workLog,
                                                    int currentYear);
// Each record counts whole on its start's calendar day; records outside the seven days
// ending with the day of `now` are left out.
WeeklyChartData weeklyChartData(const QList<WorkLogRecord> &workLog, const LocalDateTime &now);

} // namespace dazz
