/*
 * Checks computeStats and the pace and estimate helpers beside it against figures worked out by
 * hand. One fixture takes its kits from fixtureKits, the other builds six kits whose sessions are
 * older than their dates. A test passes a currency, a fixed present moment, a period (one year or
 * all time) and the kits, then compares the sections of the resulting snapshot. Both fixtures pin
 * the local time zone before they build any date, since years and months are counted in local
 * time.
 */
#include "services/statistics/stats_calculator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "services/statistics/stats_format.h"
#include "services/statistics/stats_measures.h"
#include "services/statistics/stats_pace.h"
#include "stats_fixture.h"
#include "time_zone.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// A kit without an ID becomes an empty string, so the list keeps its length and order.
QStringList idsOf(const QList<Project> &kits)
{
    QStringList ids;
    for (const auto &kit : kits)
        ids.append(kit.documentID().value_or(QString()));
    return ids;
}

QList<double> valuesOf(const QList<StatsBucket> &buckets)
{
    QList<double> values;
    for (const auto &bucket : buckets)
        values.append(bucket.value);
    return values;
}

// Writes each total as "name:kits:amount", for example "Diamond Art Club:2:50", so that one
// comparison covers the figures and their order.
QStringList namesOf(const QList<StatsNameTotal> &totals)
{
    QStringList out;
    for (const auto &total : totals)
        out.append(u"%1:%2:%3"_s.arg(total.name).arg(total.kits).arg(total.amount));
    return out;
}

// Five hours west of UTC, no daylight saving: 31 Dec 23:30 here is 1 Jan in UTC.
class StatsCalculatorTest : public ::testing::Test
{
protected:
    // Must stay the first member: the dates below are built after it and so fall in this zone. Its
    // destructor runs last.
    ScopedTimeZone m_zone{"EST5"};
    const Currency m_eur = Currency::fromCode(u"EUR"_s);
    // Two and a half months into 2025. Averages for that year divide by the three months begun so
    // far, not by twelve.
    const LocalDateTime m_now = at(2025, 3, 15, 12);
    const QList<Project> m_kits = fixtureKits();
};

TEST_F(StatsCalculatorTest, FixtureYearSnapshotMatchesHandWorkedFigures)
{
    const auto s = computeStats(m_eur, m_now, StatsYear{2025}, m_kits);

    EXPECT_EQ(s.yearsWithData, (QList<int>{2023, 2024, 2025}));
    EXPECT_EQ(s.firstKitYear, 2023);

    const auto &o = s.overview;
    EXPECT_EQ(o.kept, 1);
    EXPECT_EQ(o.gifted, 1);
    EXPECT_EQ(o.sold, 2);
    // The sum of the three above: 1 kept, 1 gifted and 2 sold.
    EXPECT_EQ(o.finished, 4);
    EXPECT_DOUBLE_EQ(o.drills, 19400);
    EXPECT_TRUE(o.drillsEstimated);
    EXPECT_EQ(o.logged, 10h + 30min);
    EXPECT_EQ(o.added, 5);
    EXPECT_EQ(o.abandoned, 1);
    // 5 added, less 4 finished and 1 abandoned, leaves 0.
    EXPECT_EQ(o.stashChange, 0);
    EXPECT_EQ(o.waiting, 24);

    const auto &st = s.stash;
    // The four counts add up to the 24 waiting kits: 1 + 3 + 19 + 1.
    EXPECT_EQ(st.byStatus,
              (StatsOrderedMap<ProjectStatusTypes, int>{{ProjectStatusTypes::NotReceived, 1},
                                                        {ProjectStatusTypes::ReceivedNotStarted, 3},
                                                        {ProjectStatusTypes::Started, 19},
                                                        {ProjectStatusTypes::OnHold, 1}}));
    EXPECT_EQ(st.waiting(), 24);
    ASSERT_TRUE(st.oldestNotStarted);
    EXPECT_EQ(st.oldestNotStarted->documentID(), u"C3"_s);
    EXPECT_EQ(st.oldestSince, at(2023, 8, 15));
    EXPECT_DOUBLE_EQ(st.money, 204.5);
    EXPECT_EQ(st.pricedKits, 23);
    // Amounts in dollars are listed apart and not converted into the euro total.
    ASSERT_EQ(st.otherCurrencies.size(), 1u);
    EXPECT_EQ(st.otherCurrencies[0].currency.code(), u"USD"_s);
    EXPECT_DOUBLE_EQ(st.otherCurrencies[0].money, 20);
    EXPECT_EQ(st.otherCurrencies[0].priced, 2);
    EXPECT_EQ(st.timeToFinish, Duration(23h));
    EXPECT_EQ(st.estimatedKits, 3);
    ASSERT_TRUE(st.monthsToFinish);
    // 47.5 hours logged in the last twelve months are about 3.96 a month, so the 23 hours left
    // take about 5.8 months.
    EXPECT_DOUBLE_EQ(*st.monthsToFinish, 23 / (47.5 / 12));
    EXPECT_EQ(st.abandoned, 2);

    const auto &m = s.money;
    EXPECT_DOUBLE_EQ(m.spent, 50);
    EXPECT_EQ(m.orderedKits, 5);
    EXPECT_EQ(m.pricedKits, 3);
    EXPECT_EQ(m.pricedInCurrency, 3);
    EXPECT_TRUE(m.otherCurrencies.empty());
    // One bucket for each month of the year, including those still to come. 30 in January and 20
    // in March make the 50 spent.
    EXPECT_EQ(valuesOf(m.buckets), (QList<double>{30, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A shop stays in the list even when its amount is 0.
    EXPECT_EQ(namesOf(m.shops), (QStringList{u"Diamond Art Club:2:50"_s, u"Paint Shop:1:0"_s}));
    EXPECT_DOUBLE_EQ(m.earned, 60);
    EXPECT_EQ(m.soldKits, 2);
    // Covers only the one sold kit whose cost is known, so it cannot be worked out from the 60
    // earned by both.
    EXPECT_EQ(m.profit, 25.0);
    EXPECT_EQ(m.soldWithCost, 1);
    EXPECT_EQ(m.giftedKits, 1);

    const auto &t = s.time;
    EXPECT_EQ(t.logged, 10h + 30min);
    EXPECT_EQ(t.sessions, 6);
    // 10.5 hours are 37,800 s, and over 6 sessions that gives 6,300 s, or 1 h 45 min.
    EXPECT_EQ(t.averageSession(), Duration(6300s));
    // 10.5 hours over January, February and March. The current month counts as a whole one
    // although it is only half over.
    EXPECT_EQ(t.hoursPerMonth, 3.5);
    EXPECT_EQ(valuesOf(t.buckets), (QList<double>{6, 2, 2.5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(t.pace);
    // All drills divided by all hours, about 1,855 an hour, and not the mean of the kits' own
    // speeds. A large kit therefore weighs more.
    EXPECT_DOUBLE_EQ(t.pace->perHour, 94600.0 / 51);
    EXPECT_EQ(t.pace->kits, 8);
    // Square kits account for 63,400 drills in 39 hours. The other 31,200 drills in 12 hours count
    // in the overall pace but get no entry of their own.
    ASSERT_EQ(t.pace->byShape.size(), 1u);
    EXPECT_EQ(t.pace->byShape[0].first, StatsDrillShape::Square);
    EXPECT_DOUBLE_EQ(t.pace->byShape[0].second, 63400.0 / 39);
    ASSERT_TRUE(t.longest);
    EXPECT_EQ(t.longest->kit.documentID(), u"B1"_s);
    EXPECT_EQ(t.longest->time, Duration(5h));
    ASSERT_TRUE(t.fastest);
    EXPECT_EQ(t.fastest->kit.documentID(), u"B2"_s);
    EXPECT_EQ(t.fastest->drillsPerHour, 3200.0);

    const auto &c = s.collection;
    EXPECT_EQ(c.kits, 39);
    // Sorted by number of kits. The last figure is 0 throughout, because this section counts kits
    // and not money.
    EXPECT_EQ(
        namesOf(c.shops),
        (QStringList{
            u"Shop H:18:0"_s, u"Paint Shop:7:0"_s, u"Diamond Art Club:4:0"_s, u"Other:1:0"_s}));
    EXPECT_EQ(namesOf(c.artists),
              (QStringList{u"Bea:18:0"_s, u"Carl:4:0"_s, u"Anna:2:0"_s, u"DAC:1:0"_s}));
    // Every kit has a shape here: 16 + 4 + 19 = 39. The size groups below hold only 24 of them.
    EXPECT_EQ(c.shapes,
              (StatsOrderedMap<StatsDrillShape, int>{{StatsDrillShape::Square, 16},
                                                     {StatsDrillShape::Round, 4},
                                                     {StatsDrillShape::Special, 19}}));
    EXPECT_EQ(c.sizes,
              (StatsOrderedMap<StatsSizeGroup, int>{{StatsSizeGroup::Small, 5},
                                                    {StatsSizeGroup::Medium, 18},
                                                    {StatsSizeGroup::Large, 1}}));
    // Ordered by count and not by name, so t3 with 2 kits comes before t2 with 1.
    EXPECT_EQ(c.tags, (QList<std::pair<QString, int>>{{u"t1"_s, 18}, {u"t3"_s, 2}, {u"t2"_s, 1}}));

    const auto &h = s.hints;
    // A finished kit without a finish date cannot be placed in a year, so it turns up here as a
    // hint. All time does count it.
    EXPECT_EQ(idsOf(h.noFinishDate), QStringList{u"F1"_s});
    EXPECT_EQ(idsOf(h.noPrice), (QStringList{u"B4"_s, u"D2"_s}));
    EXPECT_EQ(h.longSessions, 1);
    EXPECT_EQ(idsOf(h.longSessionKits), QStringList{u"C5"_s});
}

TEST_F(StatsCalculatorTest, FixtureAllTimeCountsKitsWithoutDates)
{
    const auto s = computeStats(m_eur, m_now, StatsAllTime{}, m_kits);
    EXPECT_EQ(s.overview.kept, 8); // F1 without a finish date and G1 from 1999 count
    EXPECT_EQ(s.overview.sold, 4);
    EXPECT_EQ(s.overview.gifted, 1);
    EXPECT_EQ(s.overview.added, 39);
    EXPECT_EQ(s.overview.abandoned, 2);
    // 39 added, less 13 finished (8 kept, 4 sold, 1 gifted) and 2 abandoned, leaves 24, the same
    // as the kits waiting.
    EXPECT_EQ(s.overview.stashChange, 24);
    EXPECT_DOUBLE_EQ(s.overview.drills, 159058);
    EXPECT_EQ(s.overview.logged, 56h + 30min);
    EXPECT_DOUBLE_EQ(s.money.spent, 501.5);
    // All time gives one bucket for each year, with the month left empty. 12 + 439.5 + 50 is the
    // 501.5 spent.
    EXPECT_EQ(s.money.buckets,
              (QList<StatsBucket>{{2023, std::nullopt, 12},
                                  {2024, std::nullopt, 439.5},
                                  {2025, std::nullopt, 50}}));
    ASSERT_EQ(s.money.otherCurrencies.size(), 1u);
    EXPECT_EQ(s.money.otherCurrencies[0],
              (StatsCurrencyTotal{Currency::fromCode(u"USD"_s), 50, 3, 40, 1}));
    EXPECT_EQ(s.money.profit, 25.0 + 30.0); // B3 and A5 in euros
    // 56.5 hours over 14 months, the last of them March 2025, so counting starts in February 2024.
    EXPECT_EQ(s.time.hoursPerMonth, 56.5 / 14);
    EXPECT_EQ(s.hints.longSessions, 2);
}

TEST_F(StatsCalculatorTest, LateNightFinishCountsInItsLocalYear)
{
    const auto b5 = at(2024, 12, 31, 23, 30);
    EXPECT_TRUE(formatIso8601Utc(b5).startsWith(u"2025-01-01"_s));
    const auto y2024 = computeStats(m_eur, m_now, StatsYear{2024}, m_kits);
    // Taking the year from UTC would move B5 into 2025 and leave 4 here.
    EXPECT_EQ(y2024.overview.kept, 5); // A1 to A4 and B5
    EXPECT_EQ(y2024.overview.sold, 2);
    EXPECT_TRUE(StatsYear{2024}.contains(b5));
    EXPECT_FALSE(StatsYear{2025}.contains(b5));
}

TEST_F(StatsCalculatorTest, EmptyListGivesZeroSnapshot)
{
    const auto year = computeStats(m_eur, m_now, StatsYear{2025}, {});
    // The current year is offered even when there is no kit at all.
    EXPECT_EQ(year.yearsWithData, QList<int>{2025});
    EXPECT_FALSE(year.firstKitYear);
    EXPECT_EQ(year.stash.waiting(), 0);
    // Each of the four waiting statuses has an entry, with 0 where no kit has it.
    EXPECT_EQ(year.stash.byStatus.size(), 4u);
    EXPECT_EQ(year.money.buckets.size(), 12);
    EXPECT_EQ(year.time.buckets.size(), 12);
    // Three months have begun without any logged time, so the average is a real 0.
    EXPECT_EQ(year.time.hoursPerMonth, 0.0);
    EXPECT_FALSE(year.time.pace);
    EXPECT_FALSE(year.money.profit);
    EXPECT_FALSE(year.stash.timeToFinish);
    // At m_now no month of 2026 has begun, so there is nothing to divide by and the average is
    // empty rather than 0.
    EXPECT_FALSE(computeStats(m_eur, m_now, StatsYear{2026}, {}).time.hoursPerMonth);
    const auto all = computeStats(m_eur, m_now, StatsAllTime{}, {});
    EXPECT_EQ(all.money.buckets, (QList<StatsBucket>{{2025, std::nullopt, 0}}));
    // All time counts its months from the first session, and without one there is no average.
    EXPECT_FALSE(all.time.hoursPerMonth);
}

TEST_F(StatsCalculatorTest, PaceNeedsThreeSamplesInsideTheWindow)
{
    // 3,000 drills in 2 hours, so 1,500 an hour. The session date is the same for every sample;
    // only the finish date decides whether it falls in the window.
    const auto sample = [&](const LocalDateTime &finished) {
        return kit(ProjectStatusTypes::CompletedKept,
                   {.numberOfDrills = 3000,
                    .dateFinished = finished,
                    .workLogRecords = QList{session(at(2024, 1, 1), 2h)}});
    };
    // Exactly two years before m_now. This moment still counts, a day earlier does not.
    const auto start = at(2023, 3, 15, 12);
    QList<Project> kits{sample(at(2024, 5, 1)), sample(at(2024, 6, 1))};
    EXPECT_FALSE(paceFrom(kits, m_now));
    // Adding lists makes a new one, so kits keeps its two samples for the next check. The third
    // sample here is too old, which leaves two, one short of a pace.
    EXPECT_FALSE(paceFrom(kits + QList{sample(start - 24h)}, m_now));
    const auto pace = paceFrom(kits + QList{sample(start)}, m_now);
    ASSERT_TRUE(pace);
    EXPECT_DOUBLE_EQ(pace->perHour, 1500);
}

TEST_F(StatsCalculatorTest, EstimatesRoundToWholeHoursOfAtLeastOne)
{
    // An overall pace of 1,500 an hour with no figures by shape, so every estimate below uses that
    // one rate.
    const Pace pace{1500, {}, 3};
    const auto withDrills = [](double drills, Duration worked) {
        return kit(
            ProjectStatusTypes::Started,
            {.numberOfDrills = drills, .workLogRecords = QList{session(at(2025, 1, 1), worked)}});
    };
    // 10,000 / 1,500 is 6.67 hours, rounded to 7.
    EXPECT_EQ(estimateFor(withDrills(10000, 0h), pace), Duration(7h));
    // 500 / 1,500 is a third of an hour, which would round to 0; the minimum lifts it to 1.
    EXPECT_EQ(estimateFor(withDrills(500, 0h), pace), Duration(1h));
    // 9 hours worked on an estimate of 7 would leave -2, so the rest stops at 0.
    EXPECT_EQ(remainingFor(withDrills(10000, 9h), pace), Duration(0h));
    // Nothing here to count drills from, so there is no estimate at all and the one-hour minimum
    // does not apply.
    EXPECT_FALSE(estimateFor(kit(ProjectStatusTypes::Started, {}, DrillType::Special), pace));
}

// All time logged in November 2023 on kits whose own dates are from 2025, and two finished kits
// whose logs hold only a sliver of their time, as a new user with an imported collection has.
class StatsPartialLogsTest : public ::testing::Test
{
protected:
    // The order of the kits matters: K1 to K3, P1 and P2, then S1. The tests rely on it when they
    // take mid(3) and last(), and when equal kits compete for the longest or fastest place.
    StatsPartialLogsTest()
    {
        using S = ProjectStatusTypes;
        const auto cm = [](double w, double h) {
            return PictureDimensions(w, h, SizeMeasureUnit::Cm);
        };
        // three complete logs: 15,000 drills in 10 hours each (1,500 an hour)
        for (int i = 1; i <= 3; ++i) {
            m_kits.append(kit(S::CompletedKept,
                              {.documentID = u"K%1"_s.arg(i),
                               .dimensions = cm(20, 80),
                               .cost = 25.5,
                               .shippingCost = 4.99,
                               .taxCost = 3.2,
                               .numberOfDrills = 15000,
                               .dateOrdered = at(2025, 1, i),
                               .dateFinished = at(2025, 6, i),
                               .workLogRecords = QList{session(at(2023, 11, i), 5h),
                                                       session(at(2023, 11, i + 10), 5h)}}));
        }
        // partial logs: 60,000 drills in 2 hours would be 30,000 an hour
        for (int i = 1; i <= 2; ++i) {
            m_kits.append(kit(S::CompletedKept,
                              {.documentID = u"P%1"_s.arg(i),
                               .numberOfDrills = 60000,
                               .dateOrdered = at(2025, 2, i),
                               .dateFinished = at(2025, 7, i),
                               .workLogRecords = QList{session(at(2023, 11, 20 + i), 2h)}}));
        }
        // 76 x 218 cm of square drills, full coverage: 265,088 drills, an hour and a half done
        m_kits.append(kit(S::Started,
                          {.documentID = u"S1"_s,
                           .dimensions = cm(76, 218),
                           .dateOrdered = at(2025, 3, 1),
                           .workLogRecords = QList{session(at(2023, 11, 25), 1h),
                                                   session(at(2023, 11, 26), 30min)}}));
    }

    ScopedTimeZone m_zone{"EST5"};
    const Currency m_eur = Currency::fromCode(u"EUR"_s);
    // More than twelve months after the last session, so no recent time exists to tell how many
    // months the rest will take.
    const LocalDateTime m_now = at(2026, 3, 15, 12);
    QList<Project> m_kits;
    AppLocalizationsEn m_en;
};

TEST_F(StatsPartialLogsTest, EveryCardAgreesWithTheHandFigures)
{
    const auto s = computeStats(m_eur, m_now, StatsAllTime{}, m_kits);
    EXPECT_EQ(s.firstKitYear, 2025);
    const StatsFormat format(m_en, StatsAllTime{}, 2026, s.firstKitYear, m_eur, false);

    // overview: five finished kits of 3 x 15,000 + 2 x 60,000 drills, six added, one waiting
    EXPECT_EQ(s.overview.finished, 5);
    EXPECT_EQ(s.overview.kept, 5);
    EXPECT_DOUBLE_EQ(s.overview.drills, 165000);
    // All finished kits state their number of drills. S1, whose number comes from its size, is not
    // finished and so does not count here.
    EXPECT_FALSE(s.overview.drillsEstimated);
    EXPECT_EQ(s.overview.added, 6);
    EXPECT_EQ(s.overview.waiting, 1);

    // money: 25.50 + 4.99 + 3.20 on each of three kits
    EXPECT_NEAR(s.money.spent, 3 * 33.69, 1e-9);
    EXPECT_EQ(s.money.pricedKits, 3);
    // The sum is 101.07, and it must print the same as 101, so the card shows no cents.
    EXPECT_EQ(format.money(s.money.spent, m_eur), format.money(101, m_eur));

    // 3 x 10 h + 2 x 2 h + 1.5 h
    EXPECT_EQ(s.overview.logged, 35h + 30min);
    EXPECT_EQ(s.time.logged, s.overview.logged);
    const StatsOverviewTexts overview(m_en, s.overview, 2026, StatsAllTime{}, s.firstKitYear);
    // 35.5 hours round up to 36.
    EXPECT_EQ(overview.hours(), u"36"_s);
    EXPECT_EQ(format.hours(s.time.logged), u"36 h"_s);

    // the time card starts where the sessions start, not at the first kit date
    EXPECT_EQ(s.time.firstSessionYear, 2023);
    EXPECT_EQ(format.loggedHeading(s.time.firstSessionYear), u"Logged since 2023"_s);
    // One bar for each year from the first session to the present, with the empty years kept so
    // the chart has no gaps.
    EXPECT_EQ(s.time.buckets,
              (QList<StatsBucket>{{2023, std::nullopt, 35.5},
                                  {2024, std::nullopt, 0},
                                  {2025, std::nullopt, 0},
                                  {2026, std::nullopt, 0}}));
    // November 2023 to March 2026, both counted: 29 months
    ASSERT_TRUE(s.time.hoursPerMonth);
    // 2 months in 2023, 12 each in 2024 and 2025, and 3 in 2026 make 29.
    EXPECT_DOUBLE_EQ(*s.time.hoursPerMonth, 35.5 / 29);
    // Two for each of K1 to K3, one each for P1 and P2, and two for S1.
    EXPECT_EQ(s.time.sessions, 10);

    // the partial logs are left out of the pace and the fastest kit, and said to be
    ASSERT_TRUE(s.time.pace);
    // With the partial logs included it would be 165,000 drills in 34 hours, about 4,850 an hour,
    // and every estimate would come out far too short.
    EXPECT_DOUBLE_EQ(s.time.pace->perHour, 1500);
    EXPECT_EQ(s.time.pace->kits, 3);
    EXPECT_EQ(s.time.incompleteLogs, 2);
    EXPECT_EQ(m_en.statsPaceLeftOut(2),
              u"2 finished kits left out: their logged time is far too short for their drills"_s);
    ASSERT_TRUE(s.time.fastest);
    // K1 to K3 are equally fast and equally long, so the first in the list wins, here and for the
    // longest below.
    EXPECT_EQ(s.time.fastest->kit.documentID(), u"K1"_s);
    EXPECT_EQ(s.time.fastest->drillsPerHour, 1500.0);
    ASSERT_TRUE(s.time.longest);
    EXPECT_EQ(s.time.longest->kit.documentID(), u"K1"_s);

    // 265,088 drills at 1,500 an hour: 177 h, of which 1.5 h are done
    const Project &big = m_kits.last();
    // S1 states no number of drills, so its area is used: 76 x 218 is 16,568 cm2, at 16 drills
    // each 265,088.
    EXPECT_EQ(estimateFor(big, *s.time.pace), Duration(177h));
    EXPECT_EQ(s.stash.timeToFinish, Duration(175h + 30min));
    EXPECT_EQ(s.stash.estimatedKits, 1);
    // 175.5 hours are rounded for display only; the stored duration keeps the half hour.
    EXPECT_EQ(format.hours(*s.stash.timeToFinish), u"176 h"_s);
    EXPECT_FALSE(s.stash.monthsToFinish); // nothing logged in the last 12 months

    // sizes go by area: 20 x 80 cm is 1,600 cm2, as much as 40 x 40 cm, so small
    EXPECT_EQ(s.collection.sizes,
              (StatsOrderedMap<StatsSizeGroup, int>{{StatsSizeGroup::Small, 3},
                                                    {StatsSizeGroup::Medium, 0},
                                                    {StatsSizeGroup::Large, 1}}));
}

TEST_F(StatsPartialLogsTest, WithoutCompleteLogsThereIsNoPaceButTheCountStays)
{
    // Drops K1 to K3, leaving the two partial logs and the unfinished S1.
    QList<Project> partialOnly = m_kits.mid(3);
    const auto s = computeStats(m_eur, m_now, StatsAllTime{}, partialOnly);
    EXPECT_FALSE(s.time.pace);
    EXPECT_FALSE(s.stash.timeToFinish);
    // A log is recognised as too short without any complete log to compare it with, so the count
    // does not depend on there being a pace.
    EXPECT_EQ(s.time.incompleteLogs, 2);
    EXPECT_FALSE(s.time.fastest);
    // a year with no sessions starts its chart and heading as before
    const auto y = computeStats(m_eur, m_now, StatsYear{2025}, partialOnly);
    EXPECT_EQ(y.time.buckets.size(), 12);
    const StatsFormat format(m_en, StatsYear{2025}, 2026, y.firstKitYear, m_eur, false);
    EXPECT_EQ(format.loggedHeading(y.time.firstSessionYear), u"Logged in 2025"_s);
}

TEST_F(StatsCalculatorTest, TimeLoggedTwiceCountsOnce)
{
    // The timer session from 22:00 to 22:01 lies wholly inside the one from 20:00 to 22:01.
    // Together they count as 2 h 1 min, and the next day's 30 minutes bring the total to 2 h 31
    // min.
    const auto start = at(2025, 2, 3, 20);
    const Project kit_ =
        kit(ProjectStatusTypes::Started,
            {.workLogRecords = QList{WorkLogRecord(u"timer"_s, start + 2h, start + 2h + 1min),
                                     WorkLogRecord(u"past"_s, start, start + 2h + 1min),
                                     session(at(2025, 2, 4), 30min)}});
    const auto s = computeStats(m_eur, m_now, StatsYear{2025}, {kit_});
    EXPECT_EQ(s.overview.logged, 2h + 31min);
    EXPECT_EQ(s.time.logged, 2h + 31min);
    // Overlap takes away time, not sessions: the timer entry adds nothing to the total but still
    // counts as one.
    EXPECT_EQ(s.time.sessions, 3);
    // Index 1 is February, the month of all three sessions.
    EXPECT_DOUBLE_EQ(s.time.buckets[1].value, hoursOf(2h + 31min));
    EXPECT_EQ(kit_.totalDurationSpentOnProject(), 2h + 31min);
}

// A log edited out of order, a long and an empty session between its counted ones: the later
// listed session that started first keeps the shared hour.
TEST_F(StatsCalculatorTest, OutOfOrderLogKeepsEachSessionsOwnTime)
{
    // "late" runs from 21:00 to 23:00 and "early" from 20:00 to 22:00. The hour they share goes to
    // "early", which leaves "late" one hour of its own, so 2 + 1 = 3 hours.
    const auto start = at(2025, 2, 3, 20);
    const Project kit_ =
        kit(ProjectStatusTypes::Started,
            {.workLogRecords = QList{WorkLogRecord(u"late"_s, start + 1h, start + 3h),
                                     session(at(2025, 1, 5), 13h),
                                     WorkLogRecord(u"empty"_s, start, start),
                                     WorkLogRecord(u"early"_s, start, start + 2h)}});
    for (const StatsPeriod &period : {StatsPeriod(StatsYear{2025}), StatsPeriod(StatsAllTime{})}) {
        const auto s = computeStats(m_eur, m_now, period, {kit_});
        EXPECT_EQ(s.overview.logged, 3h);
        // Only "late" and "early" count. The empty session is ignored, and the one of 13 hours is
        // reported as a hint instead.
        EXPECT_EQ(s.time.sessions, 2);
        EXPECT_EQ(s.hints.longSessions, 1);
        EXPECT_EQ(s.time.firstSessionYear, 2025);
    }
    const auto y = computeStats(m_eur, m_now, StatsYear{2025}, {kit_});
    // The long session was on 5 January. If its 13 hours were counted, they would show in this
    // bucket.
    EXPECT_DOUBLE_EQ(y.time.buckets[0].value, 0.0);
    EXPECT_DOUBLE_EQ(y.time.buckets[1].value, 3.0);
    const auto all = computeStats(m_eur, m_now, StatsAllTime{}, {kit_});
    ASSERT_EQ(all.time.buckets.size(), 1);
    EXPECT_DOUBLE_EQ(all.time.buckets[0].value, 3.0);
    // The duration of the single kit follows the same rules as the snapshot, so the two must
    // agree.
    EXPECT_EQ(countedDuration(kit_), 3h);
}

} // namespace
} // namespace dazz::test
