/*
 * Groups a work log into headed sections and sums it into a seven-day chart. Both section views
 * run through sectionsBy(), differing only in the heading function and the date label, and the
 * heading text itself is the grouping key. Section totals and chart days both add up
 * distinctWorkedTimes(), while each row's label shows its record's own duration.
 */
#include "models/work_log_sections.h"

#include <algorithm>
#include <array>

#include <QDate>
#include <QLocale>

#include "models/labels/formatting_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kChartDays = 7;

// month and weekday names in English, whatever the interface language
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString formatted(const LocalDateTime &at, const QString &pattern)
{
    return english().toString(at.date(), pattern);
}

QString weekdayLabel(const QDate &date)
{
    // Indexed by QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday and is 0 for an
    // invalid date, so the date must be valid.
    static const std::array<QString, 7> kLabels = {
        u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    return kLabels[static_cast<std::size_t>(date.dayOfWeek() - 1)];
}

QString totalLabelOf(const QList<LogCellInfo> &rows)
{
    // The section's records go in together and without those of other sections, so the total
    // depends on this group alone.
    QList<WorkLogRecord> records;
    records.reserve(rows.size());
    for (const LogCellInfo &row : rows)
        records.append(row.record);
    Duration total{0};
    for (const Duration worked : distinctWorkedTimes(records))
        total += worked;
    return u"("_s + formattedHoursDuration(total) + u")"_s;
}

QList<TimeTrackingLogsSection>
sectionsBy(const QList<WorkLogRecord> &workLog,
           const std::function<QString(const LocalDateTime &)> &headingOf,
           bool withDateLabel)
{
    QList<TimeTrackingLogsSection> sections;
    for (const WorkLogRecord &record : workLog) {
        const QString heading = headingOf(record.timeStarted());
        // Searches all the sections so far, not just the last one, so records of one day need not
        // be adjacent in the log.
        auto section = std::find_if(
            sections.begin(), sections.end(), [&](const auto &s) { return s.heading == heading; });
        if (section == sections.end()) {
            sections.append(TimeTrackingLogsSection{heading, std::nullopt, {}});
            // Appending may move the list's storage, which makes the old iterator unusable; it is
            // taken anew.
            section = sections.end() - 1;
        }
        section->rows.append(
            LogCellInfo{withDateLabel ? std::optional(formatted(record.timeStarted(), u"dd MMM"_s))
                                      : std::nullopt,
                        formattedHoursDuration(record.duration()),
                        record});
    }
    // Totals wait until every row is placed, since a later record can still join an early section.
    for (TimeTrackingLogsSection &section : sections)
        section.totalLabel = totalLabelOf(section.rows);
    return sections;
}

} // namespace

QString LogCellInfo::title(const std::function<QString(const LocalDateTime &)> &clock) const
{
    const QString times = clock(record.timeStarted()) + u" - "_s + clock(record.timeEnded());
    return dateLabel ? *dateLabel + u", "_s + times : times;
}

double DailyHoursData::hoursDecimal() const
{
    return static_cast<double>(std::chrono::duration_cast<std::chrono::minutes>(duration).count())
           / 60;
}

WeeklyChartData WeeklyChartData::empty(const LocalDateTime &now)
{
    return weeklyChartData({}, now);
}

QList<TimeTrackingLogsSection> sectionsForMonthlyView(const QList<WorkLogRecord> &workLog)
{
    // The year belongs in the heading: without it, March of two years would fall into one section.
    return sectionsBy(
        workLog, [](const LocalDateTime &at) { return formatted(at, u"MMMM, yyyy"_s); }, true);
}

QList<TimeTrackingLogsSection> sectionsForDailyView(const QList<WorkLogRecord> &workLog,
                                                    int currentYear)
{
    return sectionsBy(
        workLog,
        [currentYear](const LocalDateTime &at) {
            // The form without a year is used for one year only, so days of different years cannot
            // share a heading.
            return formatted(at,
                             at.year() == currentYear ? u"MMMM dd, dddd"_s : u"dd MMMM, yyyy"_s);
        },
        false);
}

WeeklyChartData weeklyChartData(const QList<WorkLogRecord> &workLog, const LocalDateTime &now)
{
    // calendar dates, not 24-hour steps: a daylight-saving day is one day like any other
    const QDate today = now.date();
    // Six days back, because today is the seventh: with today 12 March the chart starts on 6
    // March.
    const QDate first = today.addDays(-(kChartDays - 1));
    std::array<Duration, kChartDays> totals{};
    // Computed over the whole log before the date filter and read by the same index below, so it
    // has to hold one value per record in log order.
    const QList<Duration> worked = distinctWorkedTimes(workLog);
    for (qsizetype i = 0; i < workLog.size(); ++i) {
        const qint64 index = first.daysTo(workLog[i].timeStarted().date());
        // Earlier starts give a negative index and starts after today give 7 or more; both are
        // skipped.
        if (index >= 0 && index < kChartDays)
            totals[static_cast<std::size_t>(index)] += worked[i];
    }
    WeeklyChartData chart;
    for (int i = 0; i < kChartDays; ++i) {
        const Duration duration = totals[static_cast<std::size_t>(i)];
        chart.days.append(
            DailyHoursData{duration, weekdayLabel(first.addDays(i)), i == kChartDays - 1});
        // Adds the day's full duration, whereas the maximum comes from hoursDecimal() and so
        // ignores seconds.
        chart.total += duration;
        chart.maxHours = std::max(chart.maxHours, chart.days.last().hoursDecimal());
    }
    return chart;
}

} // namespace dazz
