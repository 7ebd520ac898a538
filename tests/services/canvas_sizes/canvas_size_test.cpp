/*
 * Checks the arithmetic on canvas sizes and the rules that turn a kit into one: millimetres,
 * texts, turning to a picture's orientation, drill counts, table lookups and which kits qualify.
 * The tests share no state; they build their values from literals and compare them with results
 * worked out by hand. Side order is part of a size's identity, so the expectations also fix where
 * a size is turned and where it is left as given.
 */
#include "services/canvas_sizes/canvas_size.h"

#include <gmock/gmock.h>

#include "canvas_printers.h"
#include "models/project.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {

namespace {

// Either side can be nullopt for a kit with incomplete dimensions, and an empty imageUrl makes one
// without a cover.
CanvasKit kitWith(std::optional<double> width,
                  std::optional<double> height,
                  SizeMeasureUnit unit = kCm,
                  QString imageUrl = u"https://photos/kit.jpg"_s)
{
    return CanvasKit{std::move(imageUrl), CanvasKit::Dimensions{width, height, unit}, false};
}

TEST(CanvasSizeTest, DerivesMillimetresAreaAndTexts)
{
    // One inch is 25.4 mm, so 16 gives 406.4 and 12.5 gives 317.5. The display and event texts put
    // the shorter side first, while toString() keeps width before height.
    const CanvasSize inch(16, 12.5, kInch);
    EXPECT_DOUBLE_EQ(inch.widthMm(), 406.4);
    EXPECT_DOUBLE_EQ(inch.heightMm(), 317.5);
    EXPECT_EQ(inch.dimensions(), u"12.5×16"_s);
    EXPECT_EQ(inch.eventName(), u"12.5x16"_s);
    EXPECT_EQ(inch.toString(), u"CanvasSize(16.0×12.5 inch)"_s);

    const CanvasSize cm(40, 30, kCm);
    EXPECT_DOUBLE_EQ(cm.areaMm2(), 120000);
    EXPECT_EQ(cm.dimensions(), u"30×40"_s);
    EXPECT_EQ(CanvasSize(22.5, 30, kCm).dimensions(), u"22.5×30"_s);
    EXPECT_NE(cm, CanvasSize(30, 40, kCm)); // a turned size is another size
    EXPECT_EQ(cm.shortSideFirst(), CanvasSize(30, 40, kCm));
}

TEST(CanvasSizeTest, FormatsSizeNumbersWithOneDecimal)
{
    // A whole input shows no decimal, but 2.04 rounds to 2.0 and keeps it. 12.25 is exact in
    // binary, so 12.3 shows that halves go up, not to even.
    const std::vector<std::pair<double, QString>> cases{
        {30, u"30"_s}, {2.26, u"2.3"_s}, {2.04, u"2.0"_s}, {12.25, u"12.3"_s}, {0.75, u"0.8"_s}};
    for (const auto &[value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(formattedSizeNumber(value), text);
    }
}

// Sides swap only when picture and canvas are oriented differently. A square picture or a square
// canvas has no orientation, so the size stays as given.
TEST(CanvasSizeTest, TurnsLikeThePicture)
{
    const CanvasSize portrait(30, 40, kCm);
    EXPECT_EQ(portrait.turnedLike(1200, 1600), portrait);
    EXPECT_EQ(portrait.turnedLike(1600, 1200), CanvasSize(40, 30, kCm));
    EXPECT_EQ(portrait.turnedLike(1000, 1000), portrait);
    EXPECT_EQ(CanvasSize(40, 40, kCm).turnedLike(1600, 1200), CanvasSize(40, 40, kCm));
    EXPECT_EQ(CanvasSize(40, 30, kCm).turnedLike(1600, 1200), CanvasSize(40, 30, kCm));
}

TEST(CanvasSizeTest, CountsDrillsPerShape)
{
    // At 2.5 mm per square drill, 300 by 400 mm gives 120 by 160. The round counts fit a wider
    // pitch of 2.8 mm: 300 / 2.8 = 107.1 and 400 / 2.8 = 142.9, each rounded to the nearest.
    EXPECT_EQ(CanvasSize(30, 40, kCm).gridSize(DrillShape::Square), (GridSize{120, 160}));
    EXPECT_EQ(CanvasSize(30, 40, kCm).gridSize(DrillShape::Round), (GridSize{107, 143}));
    // 1 mm is 0.4 of a drill and would round to 0; a side has at least one drill.
    EXPECT_EQ(drillGridSize(DrillShape::Square, 3, 1), (GridSize{1, 1}));
    // 6.25 mm is exactly 2.5 drills: halves round away from zero
    EXPECT_EQ(drillGridSize(DrillShape::Square, 6.25, 8.75), (GridSize{3, 4}));
    EXPECT_EQ(CanvasSize(80, 80, kInch).gridSize(DrillShape::Square), (GridSize{813, 813}));
}

TEST(CanvasSizeTest, OffersTheTablesAndStartingSizes)
{
    EXPECT_THAT(canvasSizeChips(false, kCm),
                ElementsAre(CanvasSize(20, 30, kCm),
                            CanvasSize(30, 40, kCm),
                            CanvasSize(40, 50, kCm),
                            CanvasSize(40, 60, kCm),
                            CanvasSize(50, 70, kCm),
                            CanvasSize(60, 80, kCm)));
    EXPECT_THAT(canvasSizeChips(true, kInch),
                ElementsAre(CanvasSize(12, 12, kInch),
                            CanvasSize(16, 16, kInch),
                            CanvasSize(22, 22, kInch)));

    struct Case
    {
        bool square;
        SizeMeasureUnit unit;
        CanvasSize first;
        CanvasSize second;
    };

    const std::vector<Case> cases{
        {false, kCm, {30, 40, kCm}, {40, 50, kCm}},
        {true, kCm, {30, 30, kCm}, {40, 40, kCm}},
        {false, kInch, {12, 16, kInch}, {16, 20, kInch}},
        {true, kInch, {12, 12, kInch}, {16, 16, kInch}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.toString().toStdString());
        EXPECT_THAT(startingCanvasSizes(c.square, c.unit), ElementsAre(c.first, c.second));
    }
}

TEST(CanvasSizeTest, ChoosesNearestAndNeighbouringSizes)
{
    // 35×35 is equally far from both candidates, so the earlier one in the list wins.
    EXPECT_EQ(nearestCanvasSize(CanvasSize(35, 35, kCm),
                                {CanvasSize(30, 40, kCm), CanvasSize(40, 30, kCm)}),
              CanvasSize(30, 40, kCm));
    // The units differ, so sizes have to be compared by real length: 16×20 inch is 406.4 by 508
    // mm, against 400 by 600.
    EXPECT_EQ(nearestCanvasSize(CanvasSize(40, 60, kCm), canvasSizeChips(false, kInch)),
              CanvasSize(16, 20, kInch));

    const QList<CanvasSize> table = canvasSizeChips(false, kCm);
    // 45×55 skips 40×60, which is narrower and smaller in area (2400 against 2475 cm²). A kit at
    // the table's end has nothing larger beside it and falls back to the entry before.
    EXPECT_EQ(sizeBesideKit(CanvasSize(45, 55, kCm), table), CanvasSize(50, 70, kCm));
    EXPECT_EQ(sizeBesideKit(CanvasSize(40, 50, kCm), table), CanvasSize(40, 60, kCm));
    EXPECT_EQ(sizeBesideKit(CanvasSize(60, 80, kCm), table), CanvasSize(50, 70, kCm));
}

TEST(CanvasSizeTest, AppliesTheSquarenessRule)
{
    // The shorter side must be at least 0.9 of the longer, limit included and in either order;
    // 89.9 / 100 = 0.899 fails.
    EXPECT_TRUE(isSquarish(90, 100));
    EXPECT_TRUE(isSquarish(100, 90));
    EXPECT_FALSE(isSquarish(89.9, 100));
    EXPECT_FALSE(isSquarish(3000, 2000));
}

TEST(CanvasSizeTest, ReadsTheKitCanvasSize)
{
    struct Case
    {
        const char *name;
        CanvasKit kit;
        std::optional<CanvasSize> size;
    };

    // Accepted sizes come back with the shorter side first. Sides of 0.5 and 80 inches or 1 and
    // 200 cm still pass; a size beyond the limits yields nullopt rather than a clamped one.
    const std::vector<Case> cases{
        {"turned", kitWith(50, 40), CanvasSize(40, 50, kCm)},
        {"inch bounds", kitWith(0.5, 80, kInch), CanvasSize(0.5, 80, kInch)},
        {"inch too small", kitWith(0.4, 10, kInch), std::nullopt},
        {"inch too large", kitWith(10, 80.5, kInch), std::nullopt},
        {"cm bounds", kitWith(200, 1), CanvasSize(1, 200, kCm)},
        {"cm too large", kitWith(300, 400), std::nullopt},
        {"missing height", kitWith(30, std::nullopt), std::nullopt},
        {"no dimensions", CanvasKit{u"x"_s, std::nullopt, false}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kitCanvasSize(c.kit), c.size);
    }
}

TEST(CanvasSizeTest, OffersKitEntriesByPictureAndDimensions)
{
    // Trying sizes is for a kit whose dimensions are incomplete, showing in drills for one whose
    // size is usable; no kit here gets both.
    EXPECT_TRUE(kitTriesSizes(kitWith(30, std::nullopt)));
    EXPECT_FALSE(kitShowsInDrills(kitWith(30, std::nullopt)));
    EXPECT_TRUE(kitShowsInDrills(kitWith(30, 40)));
    EXPECT_FALSE(kitTriesSizes(kitWith(30, 40)));
    // complete but out of range: neither offer
    EXPECT_FALSE(kitTriesSizes(kitWith(300, 400)));
    EXPECT_FALSE(kitShowsInDrills(kitWith(300, 400)));
    // without a cover picture: neither offer
    EXPECT_FALSE(kitTriesSizes(kitWith(30, std::nullopt, kCm, QString())));
    EXPECT_FALSE(kitShowsInDrills(kitWith(30, 40, kCm, QString())));
}

TEST(CanvasSizeTest, ReadsAStoredKit)
{
    const std::vector<std::pair<DrillType, bool>> drills{{DrillType::Round, true},
                                                         {DrillType::CrystalRound, true},
                                                         {DrillType::Square, false},
                                                         {DrillType::Special, false},
                                                         {DrillType::CrystalSquare, false},
                                                         {DrillType::CrystalSpecial, false}};
    for (const auto &[drillType, round] : drills) {
        SCOPED_TRACE(static_cast<int>(drillType));
        Project::Changes fields;
        fields.imageUrl = QString(u"https://photos/kit.jpg"_s);
        fields.dimensions = PictureDimensions(50, 40, SizeMeasureUnit::Inch);
        const Project kit(
            drillType, FullOrPartialDrillType::Full, ProjectStatusTypes::Started, fields);
        // The stored 50×40 is carried over unturned; putting the shorter side first is left to
        // kitCanvasSize().
        CanvasKit expected = kitWith(50, 40, kInch);
        expected.roundDrills = round;
        EXPECT_EQ(canvasKitOf(kit), expected);
    }
    const CanvasKit bare = canvasKitOf(Project::createEmptyProject(ProjectStatusTypes::WishList));
    EXPECT_TRUE(bare.imageUrl.isEmpty());
    EXPECT_EQ(bare.dimensions, std::nullopt);
}

TEST(CanvasSizeTest, FindsTheMostUsedUnit)
{
    // Cm is the answer for no kits and for a tie of two against two. Further down, cm has three
    // kits but only one complete, so inch wins by two to one.
    EXPECT_EQ(mostUsedSizeUnit({}), kCm);
    EXPECT_EQ(
        mostUsedSizeUnit(
            {kitWith(30, 40), kitWith(30, 40), kitWith(12, 16, kInch), kitWith(12, 16, kInch)}),
        kCm);
    // kits without complete dimensions are not counted
    EXPECT_EQ(mostUsedSizeUnit({kitWith(30, 40),
                                kitWith(30, std::nullopt),
                                kitWith(40, std::nullopt),
                                kitWith(12, 16, kInch),
                                kitWith(16, 20, kInch)}),
              kInch);
}

TEST(CanvasSizeTest, RoundsDrillCountsToHundredsAbove999)
{
    // Counts below 1000 stay exact. From there the nearest hundred is shown, with halves going up:
    // 1049 gives 1000, 1050 gives 1100.
    const std::vector<std::pair<long long, long long>> cases{{999, 999},
                                                             {1000, 1000},
                                                             {1049, 1000},
                                                             {1050, 1100},
                                                             {1234, 1200},
                                                             {1250, 1300},
                                                             {19200, 19200}};
    for (const auto &[count, shown] : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(roundedDrillCount(count), shown);
    }
}

} // namespace
} // namespace dazz
