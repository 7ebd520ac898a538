/*
 * Builds small kit and session records and checks what the statistics make of them: costs, session
 * lengths, drill counts, shifted months, name groups and year bars. The tests share no data, only
 * the fixture's fixed time zone. The year tests pass the current moment in as a value.
 */
#include "services/statistics/stats_measures.h"

#include <gtest/gtest.h>

#include "stats_fixture.h"
#include "time_zone.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

class StatsMeasuresTest : public ::testing::Test
{
protected:
    // In POSIX notation this is five hours behind UTC with no daylight saving, so no local hour is
    // skipped or repeated.
    ScopedTimeZone m_zone{"EST5"};
};

TEST_F(StatsMeasuresTest, CostsSessionsAndDrills)
{
    using S = ProjectStatusTypes;
    EXPECT_EQ(kitCost(kit(S::Started, {.shippingCost = 4.5})), 4.5);
    EXPECT_FALSE(kitCost(kit(S::Started, {})));
    // A stated cost of 0 is a real figure; a kit with no cost fields gives an empty result
    // instead.
    EXPECT_EQ(kitCost(kit(S::Started, {.cost = 0})), 0.0);

    struct SessionCase
    {
        Duration worked;
        bool counted;
        bool long_;
    };

    // Twelve hours is the last counted length: 12h counts, 12h plus 1us is long and no longer
    // counted. Zero is neither.
    for (const auto &c : {SessionCase{12h, true, false},
                          SessionCase{12h + 1us, false, true},
                          SessionCase{0us, false, false},
                          SessionCase{1us, true, false}}) {
        SCOPED_TRACE(durationToString(c.worked).toStdString());
        const auto record = session(at(2025, 1, 1), c.worked);
        EXPECT_EQ(isCountedSession(record), c.counted);
        EXPECT_EQ(isLongSession(record), c.long_);
    }

    struct DrillCase
    {
        const char *name;
        Project kit;
        std::optional<KitDrills> drills;
    };

    const auto cm = PictureDimensions(30, 40);
    // A 30x40 cm picture covers 1200 square cm: at 16 square drills each that gives 19200, at 13
    // round ones 15600. In inches, 30.48 x 40.64 x 16 is 19819.3, which becomes 19819. The flag is
    // true for such worked-out figures and false for a typed number; a typed 0 counts as not
    // typed.
    const DrillCase cases[] = {
        {"square 30x40", kit(S::Started, {.dimensions = cm}), KitDrills{19200, true}},
        {"round 30x40",
         kit(S::Started, {.dimensions = cm}, DrillType::Round),
         KitDrills{15600, true}},
        {"special", kit(S::Started, {.dimensions = cm}, DrillType::Special), std::nullopt},
        {"partial",
         Project(
             DrillType::Square, FullOrPartialDrillType::Partial, S::Started, {.dimensions = cm}),
         std::nullopt},
        {"typed 0",
         kit(S::Started, {.dimensions = cm, .numberOfDrills = 0}),
         KitDrills{19200, true}},
        {"typed",
         kit(S::Started, {.dimensions = cm, .numberOfDrills = 800}),
         KitDrills{800, false}},
        {"12x16 inch",
         kit(S::Started, {.dimensions = PictureDimensions(12, 16, SizeMeasureUnit::Inch)}),
         KitDrills{19819, true}},
        {"height only",
         kit(S::Started, {.dimensions = PictureDimensions(std::nullopt, 40)}),
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drillsOf(c.kit), c.drills);
    }
    EXPECT_EQ(drillShapeOf(DrillType::CrystalRound), StatsDrillShape::Round);
    EXPECT_DOUBLE_EQ(hoursOf(90min + 999ms), 1.5);
}

TEST_F(StatsMeasuresTest, MonthsBeforeRunsOverLikeACalendar)
{
    // February 2023 has 28 days, so its 31st runs three days over, to 3 March, instead of stopping
    // at the month's end.
    EXPECT_EQ(monthsBefore(at(2023, 3, 31, 8, 5), 1), at(2023, 3, 3, 8, 5));
    EXPECT_EQ(monthsBefore(at(2025, 3, 15, 12), 24), at(2023, 3, 15, 12));
    EXPECT_EQ(monthsBefore(at(2025, 1, 10) + 250ms, 13), at(2023, 12, 10));
}

TEST_F(StatsMeasuresTest, ShopNamesGroupThroughTheAliasTable)
{
    const std::optional<QString> names[] = {
        u"DAC"_s, u"  dac "_s, u"Diamond Art Club"_s, u"DiamondArtClub"_s, u"diamond  art club"_s};
    // The items point into the array of names, so the array must outlive them and the loop must go
    // by reference.
    std::vector<StatsNamedAmount> items;
    for (const auto &name : names)
        items.push_back({1, &name});
    const auto shops = groupNames(items, true);
    ASSERT_EQ(shops.size(), 1);
    EXPECT_EQ(shops[0], (StatsNameTotal{u"diamond art club"_s, u"Diamond Art Club"_s, 5, 5}));
    EXPECT_EQ(groupNames(items, false).size(), 3); // dac, diamond art club, diamondartclub

    const std::optional<QString> spellings[] = {u"Paint"_s, u"paint"_s, u"paint"_s, u"Paint"_s};
    std::vector<StatsNamedAmount> tie;
    for (const auto &name : spellings)
        tie.push_back({0, &name});
    EXPECT_EQ(groupNames(tie, true).front().name, u"Paint"_s);
    EXPECT_FALSE(statsNameKey(u"   "_s, true));
}

TEST_F(StatsMeasuresTest, YearsOutsideTwoThousandToNowAddNothing)
{
    const auto now = at(2025, 6, 1);
    const QList<Project> kits{
        kit(ProjectStatusTypes::CompletedKept,
            {.dateOrdered = at(1999, 5, 1), .dateFinished = at(2026, 1, 5)}),
        kit(ProjectStatusTypes::Started,
            {.dateStarted = at(2010, 1, 1),
             .workLogRecords = QList{session(at(2012, 1, 1), 1h), session(at(2011, 1, 1), 13h)}}),
    };
    // 1999 lies before 2000 and January 2026 after now, so both drop out. The session of 2011 is
    // too long to count. 2025 is listed as the current year, though nothing is dated in it.
    EXPECT_EQ(yearsWithData(kits, now), (QList<int>{2012, 2025}));
    EXPECT_EQ(firstKitYear(kits, now), 2010);
    // a value dated before the first kit year falls in no bar
    const std::vector<StatsDatedValue> items{{at(2009, 5, 1), 3}, {at(2024, 5, 1), 2}, {{}, 7}};
    // The bars run from 2023 to the year of now, with 0 where nothing fell; the undated 7 lands in
    // none.
    EXPECT_EQ(statsBuckets(StatsAllTime{}, items, 2023, now),
              (QList<StatsBucket>{
                  {2023, std::nullopt, 0}, {2024, std::nullopt, 2}, {2025, std::nullopt, 0}}));
}

} // namespace
} // namespace dazz::test
