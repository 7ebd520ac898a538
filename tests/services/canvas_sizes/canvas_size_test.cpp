#include "services/canvas_sizes/canvas_size.h"

#include <gmock/gmock.h>

#include "canvas_printers.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {

namespace {

constexpr auto Cm = SizeMeasureUnit::Cm;
constexpr auto Inch = SizeMeasureUnit::Inch;

CanvasKit kitWith(std::optional<double> width,
                  std::optional<double> height,
                  SizeMeasureUnit unit = Cm,
                  QString imageUrl = u"https://photos/kit.jpg"_s)
{
    return CanvasKit{std::move(imageUrl), CanvasKit::Dimensions{width, height, unit}, false};
}

TEST(CanvasSizeTest, DerivesMillimetresAreaAndTexts)
{
    const CanvasSize inch(16, 12.5, Inch);
    EXPECT_DOUBLE_EQ(inch.widthMm(), 406.4);
    EXPECT_DOUBLE_EQ(inch.heightMm(), 317.5);
    EXPECT_EQ(inch.dimensions(), u"12.5×16"_s);
    EXPECT_EQ(inch.eventName(), u"12.5x16"_s);
    EXPECT_EQ(inch.toString(), u"CanvasSize(16.0×12.5 inch)"_s);

    const CanvasSize cm(40, 30, Cm);
    EXPECT_DOUBLE_EQ(cm.areaMm2(), 120000);
    EXPECT_EQ(cm.dimensions(), u"30×40"_s);
    EXPECT_EQ(CanvasSize(22.5, 30, Cm).dimensions(), u"22.5×30"_s);
    EXPECT_NE(cm, CanvasSize(30, 40, Cm)); // a turned size is another size
    EXPECT_EQ(cm.shortSideFirst(), CanvasSize(30, 40, Cm));
}

TEST(CanvasSizeTest, FormatsSizeNumbersWithOneDecimal)
{
    const std::vector<std::pair<double, QString>> cases{
        {30, u"30"_s}, {2.26, u"2.3"_s}, {2.04, u"2.0"_s}, {12.25, u"12.3"_s}, {0.75, u"0.8"_s}};
    for (const auto &[value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(formattedSizeNumber(value), text);
    }
}

TEST(CanvasSizeTest, TurnsLikeThePicture)
{
    const CanvasSize portrait(30, 40, Cm);
    EXPECT_EQ(portrait.turnedLike(1200, 1600), portrait);
    EXPECT_EQ(portrait.turnedLike(1600, 1200), CanvasSize(40, 30, Cm));
    EXPECT_EQ(portrait.turnedLike(1000, 1000), portrait);
    EXPECT_EQ(CanvasSize(40, 40, Cm).turnedLike(1600, 1200), CanvasSize(40, 40, Cm));
    EXPECT_EQ(CanvasSize(40, 30, Cm).turnedLike(1600, 1200), CanvasSize(40, 30, Cm));
}

TEST(CanvasSizeTest, CountsDrillsPerShape)
{
    EXPECT_EQ(CanvasSize(30, 40, Cm).gridSize(DrillShape::Square), (GridSize{120, 160}));
    EXPECT_EQ(CanvasSize(30, 40, Cm).gridSize(DrillShape::Round), (GridSize{107, 143}));
    EXPECT_EQ(drillGridSize(DrillShape::Square, 3, 1), (GridSize{1, 1}));
    // 6.25 mm is exactly 2.5 drills: halves round away from zero
    EXPECT_EQ(drillGridSize(DrillShape::Square, 6.25, 8.75), (GridSize{3, 4}));
    EXPECT_EQ(CanvasSize(80, 80, Inch).gridSize(DrillShape::Square), (GridSize{813, 813}));
}

TEST(CanvasSizeTest, OffersTheTablesAndStartingSizes)
{
    EXPECT_THAT(canvasSizeChips(false, Cm),
                ElementsAre(CanvasSize(20, 30, Cm),
                            CanvasSize(30, 40, Cm),
                            CanvasSize(40, 50, Cm),
                            CanvasSize(40, 60, Cm),
                            CanvasSize(50, 70, Cm),
                            CanvasSize(60, 80, Cm)));
    EXPECT_THAT(
        canvasSizeChips(true, Inch),
        ElementsAre(CanvasSize(12, 12, Inch), CanvasSize(16, 16, Inch), CanvasSize(22, 22, Inch)));

    struct Case
    {
        bool square;
        SizeMeasureUnit unit;
        CanvasSize first;
        CanvasSize second;
    };

    const std::vector<Case> cases{
        {false, Cm, {30, 40, Cm}, {40, 50, Cm}},
        {true, Cm, {30, 30, Cm}, {40, 40, Cm}},
        {false, Inch, {12, 16, Inch}, {16, 20, Inch}},
        {true, Inch, {12, 12, Inch}, {16, 16, Inch}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.toString().toStdString());
        EXPECT_THAT(startingCanvasSizes(c.square, c.unit), ElementsAre(c.first, c.second));
    }
}

TEST(CanvasSizeTest, ChoosesNearestAndNeighbouringSizes)
{
    EXPECT_EQ(
        nearestCanvasSize(CanvasSize(35, 35, Cm), {CanvasSize(30, 40, Cm), CanvasSize(40, 30, Cm)}),
        CanvasSize(30, 40, Cm));
    EXPECT_EQ(nearestCanvasSize(CanvasSize(40, 60, Cm), canvasSizeChips(false, Inch)),
              CanvasSize(16, 20, Inch));

    const QList<CanvasSize> table = canvasSizeChips(false, Cm);
    EXPECT_EQ(sizeBesideKit(CanvasSize(45, 55, Cm), table), CanvasSize(50, 70, Cm));
    EXPECT_EQ(sizeBesideKit(CanvasSize(40, 50, Cm), table), CanvasSize(40, 60, Cm));
    EXPECT_EQ(sizeBesideKit(CanvasSize(60, 80, Cm), table), CanvasSize(50, 70, Cm));
}

TEST(CanvasSizeTest, AppliesTheSquarenessRule)
{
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

    const std::vector<Case> cases{
        {"turned", kitWith(50, 40), CanvasSize(40, 50, Cm)},
        {"inch bounds", kitWith(0.5, 80, Inch), CanvasSize(0.5, 80, Inch)},
        {"inch too small", kitWith(0.4, 10, Inch), std::nullopt},
        {"inch too large", kitWith(10, 80.5, Inch), std::nullopt},
        {"cm bounds", kitWith(200, 1), CanvasSize(1, 200, Cm)},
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
    EXPECT_TRUE(kitTriesSizes(kitWith(30, std::nullopt)));
    EXPECT_FALSE(kitShowsInDrills(kitWith(30, std::nullopt)));
    EXPECT_TRUE(kitShowsInDrills(kitWith(30, 40)));
    EXPECT_FALSE(kitTriesSizes(kitWith(30, 40)));
    // complete but out of range: neither offer
    EXPECT_FALSE(kitTriesSizes(kitWith(300, 400)));
    EXPECT_FALSE(kitShowsInDrills(kitWith(300, 400)));
    // without a cover picture: neither offer
    EXPECT_FALSE(kitTriesSizes(kitWith(30, std::nullopt, Cm, QString())));
    EXPECT_FALSE(kitShowsInDrills(kitWith(30, 40, Cm, QString())));
}

TEST(CanvasSizeTest, FindsTheMostUsedUnit)
{
    EXPECT_EQ(mostUsedSizeUnit({}), Cm);
    EXPECT_EQ(mostUsedSizeUnit(
                  {kitWith(30, 40), kitWith(30, 40), kitWith(12, 16, Inch), kitWith(12, 16, Inch)}),
              Cm);
    // kits without complete dimensions are not counted
    EXPECT_EQ(mostUsedSizeUnit({kitWith(30, 40),
                                kitWith(30, std::nullopt),
                                kitWith(40, std::nullopt),
                                kitWith(12, 16, Inch),
                                kitWith(16, 20, Inch)}),
              Inch);
}

TEST(CanvasSizeTest, RoundsDrillCountsToHundredsAbove999)
{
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
