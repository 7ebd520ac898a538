/*
 * Checks how a work log becomes the time tracking screen's sections and seven-day chart, and how
 * TimeTrackingBloc keeps them up to date. The first tests call the grouping and chart functions
 * directly with a fixed year or moment. The bloc tests use a fake repository: the bloc's writes go
 * to it, its changed kits come back, and the bloc's state is rebuilt from them. The zone and the
 * clock are fixed, because both decide which day is today.
 */
#include "blocs/time_tracking_bloc.h"

#include <gmock/gmock.h>

#include "../models/time_zone.h"
#include "fake_clock.h"
#include "models/labels/formatting_helpers.h"
#include "time_tracking_fakes.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The built kit and the calls on the bloc must use the same id, since that is how a write names
// its kit.
const QString kTimedKit = u"kit-1"_s;

LocalDateTime at(int year, int month, int day, int hour, int minute = 0)
{
    return LocalDateTime::fromFields(year, month, day, hour, minute);
}

// Without an active time the whole span counts as work; with one, only that much does.
WorkLogRecord session(const QString &id,
                      LocalDateTime start,
                      LocalDateTime end,
                      std::optional<Duration> active = std::nullopt)
{
    return WorkLogRecord(id, start, end, active);
}

Project timedKit(QList<WorkLogRecord> workLog)
{
    return Project(DrillType::Square,
                   FullOrPartialDrillType::Full,
                   ProjectStatusTypes::Started,
                   Project::Changes{.documentID = kTimedKit, .workLogRecords = std::move(workLog)});
}

// Passed to title() as the clock formatter, so the expected row texts do not depend on a locale.
// Both parts are padded to two digits, 9:00 giving "09:00".
QString clock24(const LocalDateTime &t)
{
    return u"%1:%2"_s.arg(t.hour(), 2, 10, QChar(u'0')).arg(t.minute(), 2, 10, QChar(u'0'));
}

// A dash stands for a missing total, which keeps it apart from a total that is present but blank,
// shown as "()".
QStringList headingsOf(const QList<TimeTrackingLogsSection> &sections)
{
    QStringList headings;
    for (const auto &section : sections)
        headings.append(section.heading + u" "_s + section.totalLabel.value_or(u"-"_s));
    return headings;
}

QList<qint64> chartMinutes(const WeeklyChartData &chart)
{
    QList<qint64> minutes;
    for (const DailyHoursData &day : chart.days)
        minutes.append(std::chrono::duration_cast<std::chrono::minutes>(day.duration).count());
    return minutes;
}

// A star marks today, so one list checks both the order of the days and which of them is flagged.
QStringList chartLabels(const WeeklyChartData &chart)
{
    QStringList labels;
    for (const DailyHoursData &day : chart.days)
        labels.append(day.dayLabel + (day.isToday ? u"*"_s : u""_s));
    return labels;
}

TEST(FormattedHoursDurationTest, WritesHoursAndMinutesInEnglish)
{
    // Seconds are cut off, not rounded, and a part that is zero is left out. Anything under a
    // minute, negative durations included, gives an empty text.
    const struct
    {
        Duration in;
        QString expected;
    } cases[] = {
        {59s, u""_s},
        {-2h, u""_s},
        {1min, u"1 Minute"_s},
        {45min + 59s, u"45 Minutes"_s},
        {1h, u"1 Hour"_s},
        {2h + 1min, u"2 Hours 1 Minute"_s},
        {1h + 30min, u"1 Hour 30 Minutes"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(formattedHoursDuration(c.in), c.expected);
    }
}

class WorkLogSectionsTest : public testing::Test
{
protected:
    test::ScopedTimeZone m_zone{"Europe/Berlin"};
};

TEST_F(WorkLogSectionsTest, MonthlySectionsGroupByTheStartsMonth)
{
    // Record a runs into March but starts in February and belongs there whole. February adds up to
    // 1 hour and 30 seconds, shown as 1 Hour; March is 90 + 40 = 130 minutes.
    const QList<WorkLogRecord> log = {
        session(u"a"_s, at(2025, 2, 28, 23, 30), at(2025, 3, 1, 0, 30)),
        session(u"b"_s, at(2025, 3, 5, 9, 0), at(2025, 3, 5, 10, 30)),
        session(u"c"_s, at(2025, 3, 6, 9, 0), at(2025, 3, 6, 10, 0), 40min),
        session(u"d"_s, at(2025, 2, 10, 9, 0), at(2025, 2, 10, 9, 0) + 30s),
    };
    const auto sections = sectionsForMonthlyView(log);
    EXPECT_THAT(headingsOf(sections),
                ElementsAre(u"February, 2025 (1 Hour)"_s, u"March, 2025 (2 Hours 10 Minutes)"_s));
    // equal headings share a section even when their records are apart
    ASSERT_EQ(sections[0].rows.size(), 2);
    // Within a section the rows keep the order of the log: d started before a but comes after it.
    EXPECT_EQ(sections[0].rows[1].record.recordId(), u"d"_s);
    EXPECT_EQ(sections[1].rows[0].title(clock24), u"05 Mar, 09:00 - 10:30"_s);
    EXPECT_EQ(sections[1].rows[0].workedLabel, u"1 Hour 30 Minutes"_s);
    EXPECT_EQ(sections[1].rows[1].workedLabel, u"40 Minutes"_s);
}

TEST_F(WorkLogSectionsTest, DailySectionsNameTheYearOnlyWhenItIsNotTheCurrentOne)
{
    const QList<WorkLogRecord> log = {
        session(u"old"_s, at(2024, 12, 31, 23, 30), at(2025, 1, 1, 0, 30)),
        session(u"new"_s, at(2025, 3, 5, 9, 0), at(2025, 3, 5, 10, 30)),
        session(u"short"_s, at(2025, 3, 6, 9, 0), at(2025, 3, 6, 9, 0) + 30s),
    };
    // The second argument is the year taken as current. The first record started in 2024, so its
    // heading names that year although it ended in 2025.
    const auto sections = sectionsForDailyView(log, 2025);
    EXPECT_THAT(headingsOf(sections),
                ElementsAre(u"31 December, 2024 (1 Hour)"_s,
                            u"March 05, Wednesday (1 Hour 30 Minutes)"_s,
                            u"March 06, Thursday ()"_s));
    // The day is already in the heading, so a daily row has no date of its own and its title is
    // only the times.
    EXPECT_EQ(sections[1].rows[0].dateLabel, std::nullopt);
    EXPECT_EQ(sections[1].rows[0].title(clock24), u"09:00 - 10:30"_s);
}

TEST_F(WorkLogSectionsTest, ChartCountsSevenCalendarDaysAcrossAClockChange)
{
    // Berlin moves to summer time on 30 March 2025; the 31st is the first day after it
    const LocalDateTime now = at(2025, 3, 31, 8, 0);
    QList<WorkLogRecord> log;
    // Each of the seven days gets as many minutes as its day number, so a session counted on the
    // wrong day changes two sums visibly.
    for (int day = 25; day <= 31; ++day) {
        const LocalDateTime start = at(2025, 3, day, 0, 30);
        log.append(
            session(QString::number(day), start, start + Duration(std::chrono::minutes(day))));
    }
    // Half of it lies on the 31st, but all 60 minutes count on the 30th, where it starts.
    log.append(session(u"late"_s, at(2025, 3, 30, 23, 30), at(2025, 3, 31, 0, 30)));
    // Starts a minute before the seven days begin, so even its 20 minutes on the 25th are not
    // counted.
    log.append(session(u"7 days old"_s, at(2025, 3, 24, 23, 59), at(2025, 3, 25, 0, 20)));
    // Starts after today and is left out of the chart.
    log.append(session(u"tomorrow"_s, at(2025, 4, 1, 0, 0), at(2025, 4, 1, 1, 0)));
    // Adds its 40 active minutes, not the full hour, to the 27th.
    log.append(session(u"paused"_s, at(2025, 3, 27, 9, 0), at(2025, 3, 27, 10, 0), 40min));

    const WeeklyChartData chart = weeklyChartData(log, now);

    EXPECT_THAT(chartLabels(chart),
                ElementsAre(u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s, u"Mon*"_s));
    EXPECT_THAT(chartMinutes(chart), ElementsAre(25, 26, 27 + 40, 28, 29, 30 + 60, 31));
    EXPECT_EQ(chart.total, std::chrono::minutes(25 + 26 + 67 + 28 + 29 + 90 + 31));
    // The longest day is the 30th with 30 + 60 = 90 minutes.
    EXPECT_DOUBLE_EQ(chart.maxHours, 1.5);
    // listed all the same
    EXPECT_EQ(sectionsForMonthlyView(log).size(), 2);
}

TEST_F(WorkLogSectionsTest, PastTimeOverATimerSessionCountsOnce)
{
    const LocalDateTime now = at(2025, 3, 5, 23, 0);
    // The timer's minute lies wholly inside the two hours entered for the past. The sums take the
    // time covered, so the day is 120 minutes and not 121, in the chart and in the heading alike.
    const QList<WorkLogRecord> log = {
        session(u"timer"_s, at(2025, 3, 5, 22, 27), at(2025, 3, 5, 22, 28)),
        session(u"past"_s, at(2025, 3, 5, 20, 29), at(2025, 3, 5, 22, 29)),
    };
    const WeeklyChartData chart = weeklyChartData(log, now);
    EXPECT_EQ(chart.total, 2h);
    EXPECT_THAT(chartMinutes(chart), ElementsAre(0, 0, 0, 0, 0, 0, 120));
    EXPECT_THAT(headingsOf(sectionsForDailyView(log, 2025)),
                ElementsAre(u"March 05, Wednesday (2 Hours)"_s));
}

TEST_F(WorkLogSectionsTest, EmptyLogGivesSevenZeroDays)
{
    const LocalDateTime now = at(2025, 3, 5, 12, 0);
    const WeeklyChartData chart = weeklyChartData({}, now);
    EXPECT_EQ(chart, WeeklyChartData::empty(now));
    EXPECT_THAT(chartMinutes(chart), ElementsAre(0, 0, 0, 0, 0, 0, 0));
    // The last of the seven days is today, 5 March 2025, a Wednesday.
    EXPECT_EQ(chart.days.last().dayLabel, u"Wed"_s);
    EXPECT_EQ(chart.maxHours, 0);
    EXPECT_THAT(sectionsForMonthlyView({}), IsEmpty());
}

TEST(DailyHoursDataTest, HoursDecimalDropsSeconds)
{
    // The seconds go before the division: 1:29:59 counts as 89 minutes.
    EXPECT_DOUBLE_EQ((DailyHoursData{1h + 29min + 59s, u"Mon"_s, false}.hoursDecimal()), 89.0 / 60);
}

class TimeTrackingBlocTest : public testing::Test
{
protected:
    // The zone member is already in place when this body runs, so the instant is noon in Berlin.
    TimeTrackingBlocTest() { m_clock.setNow(at(2025, 3, 5, 12, 0).instant()); }

    test::ScopedTimeZone m_zone{"Europe/Berlin"};
    test::FakeClock m_clock;
    test::FakeWorkLogRepository m_repository;
    test::RecordingAnalyticsSink m_events;
    // Built from the sink and the clock, so it has to be declared after them: members are
    // initialised in the order of declaration.
    AnalyticsManager m_analytics{m_events, m_clock};
};

TEST_F(TimeTrackingBlocTest, FollowsTheKitAndKeepsTheLastCopyWhenItGoes)
{
    const WorkLogRecord first = session(u"a"_s, at(2025, 3, 5, 9, 0), at(2025, 3, 5, 10, 0));
    const WorkLogRecord second = session(u"b"_s, at(2025, 3, 4, 9, 0), at(2025, 3, 4, 9, 30));
    m_repository.setKits({timedKit({first})});
    TimeTrackingBloc bloc(timedKit({first}), m_repository, m_clock, m_analytics);
    EXPECT_EQ(bloc.state().logsViewMode, LogsViewMode::Monthly);
    EXPECT_THAT(headingsOf(bloc.state().sections), ElementsAre(u"March, 2025 (1 Hour)"_s));

    // The new record reaches the state by way of the repository, which passes the changed kit back
    // to the bloc.
    bloc.addRecord(kTimedKit, second);
    EXPECT_THAT(headingsOf(bloc.state().sections),
                ElementsAre(u"March, 2025 (1 Hour 30 Minutes)"_s));
    EXPECT_THAT(chartMinutes(bloc.state().chart), ElementsAre(0, 0, 0, 0, 0, 30, 60));

    // The kit is gone from the repository, but the screen goes on showing the last copy.
    m_repository.setKits({});
    EXPECT_THAT(headingsOf(bloc.state().sections),
                ElementsAre(u"March, 2025 (1 Hour 30 Minutes)"_s));

    bloc.close();
    // Brings the kit back with an empty log. A bloc still listening would take it over; the closed
    // one keeps its two records.
    m_repository.setKits({timedKit({})});
    EXPECT_EQ(bloc.project().workLogRecords().size(), 2);
}

TEST_F(TimeTrackingBlocTest, ToggleSwitchesModeAndSendsTheNewModesName)
{
    m_repository.setKits(
        {timedKit({session(u"a"_s, at(2025, 3, 5, 9, 0), at(2025, 3, 5, 10, 0))})});
    TimeTrackingBloc bloc(m_repository.projectItems().first(), m_repository, m_clock, m_analytics);

    bloc.toggleLogsViewMode();
    EXPECT_EQ(bloc.logsViewMode(), LogsViewMode::Daily);
    EXPECT_THAT(headingsOf(bloc.state().sections), ElementsAre(u"March 05, Wednesday (1 Hour)"_s));
    // Back to the first mode. The event names the mode being switched to, so the last one must say
    // Monthly View.
    bloc.toggleLogsViewMode();
    EXPECT_EQ(bloc.logsViewMode(), LogsViewMode::Monthly);
    EXPECT_THAT(m_events.names,
                ElementsAre(u"time_track_switch_mode"_s, u"time_track_switch_mode"_s));
    ASSERT_EQ(m_events.last.size(), 1);
    EXPECT_EQ(m_events.last[0].first, u"mode"_s);
    EXPECT_EQ(m_events.last[0].second, AnalyticsValue(u"Monthly View"_s));
}

TEST_F(TimeTrackingBlocTest, WritesGoToTheRepositoryForTheCurrentKit)
{
    const WorkLogRecord record = session(u"a"_s, at(2025, 3, 5, 9, 0), at(2025, 3, 5, 10, 0));
    m_repository.setKits({timedKit({record})});
    TimeTrackingBloc bloc(timedKit({record}), m_repository, m_clock, m_analytics);

    bloc.modifyRecord(kTimedKit, u"a"_s, at(2025, 3, 5, 9, 0), at(2025, 3, 5, 11, 0), std::nullopt);
    // Takes no kit id; the write below shows that the bloc fills in the id of its own kit.
    bloc.removeRecord(u"a"_s);

    EXPECT_EQ(m_repository.writes(),
              (QList<test::FakeWorkLogRepository::Write>{{u"modify"_s, kTimedKit, u"a"_s},
                                                         {u"remove"_s, kTimedKit, u"a"_s}}));
    // The removal came back from the repository and left no record to list, so there is no section
    // at all.
    EXPECT_THAT(bloc.state().sections, IsEmpty());
}

} // namespace
