#include "services/statistics/stats_calculator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/statistics/stats_measures.h"
#include "services/statistics/stats_pace.h"
#include "stats_fixture.h"
#include "time_zone.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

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
    ScopedTimeZone m_zone{"EST5"};
    const Currency m_eur = Currency::fromCode(u"EUR"_s);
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
    EXPECT_EQ(o.finished, 4);
    EXPECT_DOUBLE_EQ(o.drills, 19400);
    EXPECT_TRUE(o.drillsEstimated);
    EXPECT_EQ(o.logged, 10h + 30min);
    EXPECT_EQ(o.added, 5);
    EXPECT_EQ(o.abandoned, 1);
    EXPECT_EQ(o.stashChange, 0);
    EXPECT_EQ(o.waiting, 24);

    const auto &st = s.stash;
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
    ASSERT_EQ(st.otherCurrencies.size(), 1u);
    EXPECT_EQ(st.otherCurrencies[0].currency.code(), u"USD"_s);
    EXPECT_DOUBLE_EQ(st.otherCurrencies[0].money, 20);
    EXPECT_EQ(st.otherCurrencies[0].priced, 2);
    EXPECT_EQ(st.timeToFinish, Duration(23h));
    EXPECT_EQ(st.estimatedKits, 3);
    ASSERT_TRUE(st.monthsToFinish);
    EXPECT_DOUBLE_EQ(*st.monthsToFinish, 23 / (47.5 / 12));
    EXPECT_EQ(st.abandoned, 2);

    const auto &m = s.money;
    EXPECT_DOUBLE_EQ(m.spent, 50);
    EXPECT_EQ(m.orderedKits, 5);
    EXPECT_EQ(m.pricedKits, 3);
    EXPECT_EQ(m.pricedInCurrency, 3);
    EXPECT_TRUE(m.otherCurrencies.empty());
    EXPECT_EQ(valuesOf(m.buckets), (QList<double>{30, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(namesOf(m.shops), (QStringList{u"Diamond Art Club:2:50"_s, u"Paint Shop:1:0"_s}));
    EXPECT_DOUBLE_EQ(m.earned, 60);
    EXPECT_EQ(m.soldKits, 2);
    EXPECT_EQ(m.profit, 25.0);
    EXPECT_EQ(m.soldWithCost, 1);
    EXPECT_EQ(m.giftedKits, 1);

    const auto &t = s.time;
    EXPECT_EQ(t.logged, 10h + 30min);
    EXPECT_EQ(t.sessions, 6);
    EXPECT_EQ(t.averageSession(), Duration(6300s));
    EXPECT_EQ(t.hoursPerMonth, 3.5);
    EXPECT_EQ(valuesOf(t.buckets), (QList<double>{6, 2, 2.5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(t.pace);
    EXPECT_DOUBLE_EQ(t.pace->perHour, 94600.0 / 51);
    EXPECT_EQ(t.pace->kits, 8);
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
    EXPECT_EQ(
        namesOf(c.shops),
        (QStringList{
            u"Shop H:18:0"_s, u"Paint Shop:7:0"_s, u"Diamond Art Club:4:0"_s, u"Other:1:0"_s}));
    EXPECT_EQ(namesOf(c.artists),
              (QStringList{u"Bea:18:0"_s, u"Carl:4:0"_s, u"Anna:2:0"_s, u"DAC:1:0"_s}));
    EXPECT_EQ(c.shapes,
              (StatsOrderedMap<StatsDrillShape, int>{{StatsDrillShape::Square, 16},
                                                     {StatsDrillShape::Round, 4},
                                                     {StatsDrillShape::Special, 19}}));
    EXPECT_EQ(c.sizes,
              (StatsOrderedMap<StatsSizeGroup, int>{{StatsSizeGroup::Small, 5},
                                                    {StatsSizeGroup::Medium, 18},
                                                    {StatsSizeGroup::Large, 1}}));
    EXPECT_EQ(c.tags, (QList<std::pair<QString, int>>{{u"t1"_s, 18}, {u"t3"_s, 2}, {u"t2"_s, 1}}));

    const auto &h = s.hints;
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
    EXPECT_EQ(s.overview.stashChange, 24);
    EXPECT_DOUBLE_EQ(s.overview.drills, 159058);
    EXPECT_EQ(s.overview.logged, 56h + 30min);
    EXPECT_DOUBLE_EQ(s.money.spent, 501.5);
    EXPECT_EQ(s.money.buckets,
              (QList<StatsBucket>{{2023, std::nullopt, 12},
                                  {2024, std::nullopt, 439.5},
                                  {2025, std::nullopt, 50}}));
    ASSERT_EQ(s.money.otherCurrencies.size(), 1u);
    EXPECT_EQ(s.money.otherCurrencies[0],
              (StatsCurrencyTotal{Currency::fromCode(u"USD"_s), 50, 3, 40, 1}));
    EXPECT_EQ(s.money.profit, 25.0 + 30.0); // B3 and A5 in euros
    EXPECT_EQ(s.time.hoursPerMonth, 56.5 / 14);
    EXPECT_EQ(s.hints.longSessions, 2);
}

TEST_F(StatsCalculatorTest, LateNightFinishCountsInItsLocalYear)
{
    const auto b5 = at(2024, 12, 31, 23, 30);
    EXPECT_TRUE(formatIso8601Utc(b5).startsWith(u"2025-01-01"_s));
    const auto y2024 = computeStats(m_eur, m_now, StatsYear{2024}, m_kits);
    EXPECT_EQ(y2024.overview.kept, 5); // A1 to A4 and B5
    EXPECT_EQ(y2024.overview.sold, 2);
    EXPECT_TRUE(StatsYear{2024}.contains(b5));
    EXPECT_FALSE(StatsYear{2025}.contains(b5));
}

TEST_F(StatsCalculatorTest, EmptyListGivesZeroSnapshot)
{
    const auto year = computeStats(m_eur, m_now, StatsYear{2025}, {});
    EXPECT_EQ(year.yearsWithData, QList<int>{2025});
    EXPECT_FALSE(year.firstKitYear);
    EXPECT_EQ(year.stash.waiting(), 0);
    EXPECT_EQ(year.stash.byStatus.size(), 4u);
    EXPECT_EQ(year.money.buckets.size(), 12);
    EXPECT_EQ(year.time.buckets.size(), 12);
    EXPECT_EQ(year.time.hoursPerMonth, 0.0);
    EXPECT_FALSE(year.time.pace);
    EXPECT_FALSE(year.money.profit);
    EXPECT_FALSE(year.stash.timeToFinish);
    EXPECT_FALSE(computeStats(m_eur, m_now, StatsYear{2026}, {}).time.hoursPerMonth);
    const auto all = computeStats(m_eur, m_now, StatsAllTime{}, {});
    EXPECT_EQ(all.money.buckets, (QList<StatsBucket>{{2025, std::nullopt, 0}}));
    EXPECT_FALSE(all.time.hoursPerMonth);
}

TEST_F(StatsCalculatorTest, PaceNeedsThreeSamplesInsideTheWindow)
{
    const auto sample = [&](const LocalDateTime &finished) {
        return kit(ProjectStatusTypes::CompletedKept,
                   {.numberOfDrills = 3000,
                    .dateFinished = finished,
                    .workLogRecords = QList{session(at(2024, 1, 1), 2h)}});
    };
    const auto start = at(2023, 3, 15, 12);
    QList<Project> kits{sample(at(2024, 5, 1)), sample(at(2024, 6, 1))};
    EXPECT_FALSE(paceFrom(kits, m_now));
    EXPECT_FALSE(paceFrom(kits + QList{sample(start - 24h)}, m_now));
    const auto pace = paceFrom(kits + QList{sample(start)}, m_now);
    ASSERT_TRUE(pace);
    EXPECT_DOUBLE_EQ(pace->perHour, 1500);
}

TEST_F(StatsCalculatorTest, EstimatesRoundToWholeHoursOfAtLeastOne)
{
    const Pace pace{1500, {}, 3};
    const auto withDrills = [](double drills, Duration worked) {
        return kit(
            ProjectStatusTypes::Started,
            {.numberOfDrills = drills, .workLogRecords = QList{session(at(2025, 1, 1), worked)}});
    };
    EXPECT_EQ(estimateFor(withDrills(10000, 0h), pace), Duration(7h));
    EXPECT_EQ(estimateFor(withDrills(500, 0h), pace), Duration(1h));
    EXPECT_EQ(remainingFor(withDrills(10000, 9h), pace), Duration(0h));
    EXPECT_FALSE(estimateFor(kit(ProjectStatusTypes::Started, {}, DrillType::Special), pace));
}

} // namespace
} // namespace dazz::test
