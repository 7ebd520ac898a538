/*
 * Checks the conversion of a picture into a grid of drills, from the input checks through
 * cropping, averaging, blending over white and colour matching to the final image. Small helpers
 * make pictures and colour sets in memory, and requestFor() turns a wanted number of drills into a
 * canvas size. Tiny pictures are compared with results worked out by hand, while large noisy ones
 * are checked for general rules or against a second build. In the resulting grid each cell is a
 * one-byte index into the grid's own colour list, which follows the order of the set.
 */
#include "services/canvas_sizes/drill_grid.h"

#include <random>

#include <gmock/gmock.h>

#include <QImage>

#include "run_task.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {
namespace {

// RGBA pixels from a list of 0xRRGGBBAA values, row by row.
PicturePixels picture(int width, int height, const std::vector<quint32> &rgba)
{
    // The list must hold width × height values; otherwise the PicturePixels constructor refuses
    // the byte count.
    QByteArray bytes;
    for (const quint32 pixel : rgba) {
        bytes.append(static_cast<char>(pixel >> 24));
        bytes.append(static_cast<char>((pixel >> 16) & 0xFF));
        bytes.append(static_cast<char>((pixel >> 8) & 0xFF));
        bytes.append(static_cast<char>(pixel & 0xFF));
    }
    return {bytes, width, height};
}

// The level must lie in 0 to 255, as a larger one would run into the next channel. Level 90 gives
// 0x5A5A5AFF.
quint32 opaqueGrey(int level)
{
    const auto v = static_cast<quint32>(level);
    return (v << 24) | (v << 16) | (v << 8) | 0xFF;
}

// A picture with smooth gradients and noise, so that nearly every drill has its own colour.
PicturePixels noisyPicture(int width, int height, unsigned seed)
{
    // The standard fixes the numbers of mt19937 but not how uniform_int_distribution maps them, so
    // pixels may differ between standard libraries. Tests that use this picture must compare
    // builds or check general rules, not stored values.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-24, 24);
    QByteArray bytes(static_cast<qsizetype>(width) * height * 4, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The first two channels run from 0 to at most 254 and the third to at most 126. With
            // noise of up to 24 either way the sum can leave the byte range, hence the clamp
            // below.
            const int base[3] = {
                x * 255 / width, y * 255 / height, (x + y) * 127 / (width + height)};
            for (const int channel : base)
                *out++ = static_cast<uchar>(std::clamp(channel + noise(random), 0, 255));
            *out++ = static_cast<uchar>(x % 7 == 0 ? 200 : 255); // some translucent columns
        }
    }
    return {bytes, width, height};
}

// The three multipliers are odd, so the first 256 colours all differ, and from i = 256 on the list
// repeats itself. A count of 300 thus ends with 44 repeats.
QList<quint32> rainbowSet(int count)
{
    QList<quint32> set;
    for (int i = 0; i < count; ++i) {
        const auto r = static_cast<quint32>(i * 37 % 256);
        const auto g = static_cast<quint32>(i * 91 % 256);
        const auto b = static_cast<quint32>(i * 53 % 256);
        set.append(0xFF000000 | (r << 16) | (g << 8) | b); // alpha bits are ignored
    }
    return set;
}

// A drill is 2.5 mm square: this many drills across and down.
DrillGridRequest requestFor(PicturePixels pixels, int columns, int rows, QList<quint32> colorSet)
{
    // Multiples of 2.5 are exact in binary, so the canvas divides back into the wanted number of
    // drills without a rounding error.
    return DrillGridRequest{
        std::move(pixels), columns * 2.5, rows * 2.5, DrillShape::Square, std::move(colorSet)};
}

TEST(DrillGridTest, RefusesPixelsThatDoNotMatchTheirSides)
{
    try {
        const PicturePixels wrong(QByteArray(15, '\0'), 2, 2);
        FAIL() << "no error";
    } catch (const DrillGridArgumentError &e) {
        EXPECT_EQ(e.message(), u"A 2×2 picture needs 16 bytes, got 15"_s);
    }
    // Zero pixels need zero bytes, so here the length does match and the zero side itself must
    // cause the error.
    EXPECT_THROW(PicturePixels(QByteArray(), 0, 1), DrillGridArgumentError);
}

TEST(DrillGridTest, RefusesAnEmptyColorSet)
{
    try {
        // The picture and canvas are valid, which leaves the empty set as the reason for the
        // error.
        buildDrillGrid(requestFor(picture(1, 1, {opaqueGrey(9)}), 1, 1, {}));
        FAIL() << "no error";
    } catch (const DrillGridArgumentError &e) {
        EXPECT_EQ(e.message(), u"The color set is empty"_s);
    }
}

TEST(DrillGridTest, CropsToTheCanvasAspect)
{
    struct Case
    {
        const char *name;
        int width;
        int height;
        double canvasWidth;
        double canvasHeight;
        CropRect crop;
    };

    // The crop is centred and listed as left, top, width, height. For 1000 × 2000 on a 400 × 300
    // canvas the height becomes 1000 × 300 / 400 = 750 and the top (2000 - 750) / 2 = 625.
    const std::vector<Case> cases{
        {"wider picture keeps the height", 2000, 1000, 300, 300, {500, 0, 1000, 1000}},
        {"taller picture keeps the width", 1000, 2000, 400, 300, {0, 625, 1000, 750}},
        {"same aspect is used whole", 1200, 1600, 300, 400, {0, 0, 1200, 1600}},
        {"fractions remain", 1001, 1000, 300, 300, {0.5, 0, 1000, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canvasCrop(c.width, c.height, c.canvasWidth, c.canvasHeight), c.crop);
    }
}

TEST(DrillGridTest, ShrinksByExactAreaAverages)
{
    // 3 × 3 pixels onto 2 × 2 drills: the middle row and column are split half and half
    const PicturePixels pixels = picture(3,
                                         3,
                                         {opaqueGrey(0),
                                          opaqueGrey(90),
                                          opaqueGrey(180),
                                          opaqueGrey(60),
                                          opaqueGrey(150),
                                          opaqueGrey(240),
                                          opaqueGrey(30),
                                          opaqueGrey(120),
                                          opaqueGrey(210)});
    // the exact averages are 50, 170 (top) and 70, 190 (bottom); the set holds them and more
    const QList<quint32> set{0xFF0000, 0xBEBEBE, 0x323232, 0x333333, 0xAAAAAA, 0x464646};
    // Each drill covers 1.5 × 1.5 pixels, so the weights are 1, 0.5, 0.5 and 0.25. Top left: (0 +
    // 45 + 30 + 37.5) / 2.25 = 50, or 0x32. The entry 0x333333 would catch a result that is one
    // level too high.
    const DrillGrid grid = buildDrillGrid(requestFor(pixels, 2, 2, set));
    EXPECT_EQ(grid.columns, 2);
    EXPECT_EQ(grid.rows, 2);
    EXPECT_THAT(grid.colors, ElementsAre(0xBEBEBE, 0x323232, 0xAAAAAA, 0x464646));
    // Indices count within the used colours, not the whole set: top left is 0x323232 at 1, and
    // bottom right is 0xBEBEBE at 0.
    EXPECT_EQ(grid.cells, QByteArray::fromHex("01020300"));
}

TEST(DrillGridTest, CompositesTransparencyOverWhite)
{
    // The greys next to 0x7F7F7F expose a blend that is off by one: alpha 128 over white leaves
    // 255 - 128 = 127.
    const QList<quint32> set{0x000000, 0x7E7E7E, 0x7F7F7F, 0x808080, 0xFFFFFF, 0xFF0000};

    struct Case
    {
        const char *name;
        quint32 pixel;
        quint32 color;
    };

    const std::vector<Case> cases{
        {"fully transparent is white", 0x12345600, 0xFFFFFF},
        {"half transparent black is 127", 0x00000080, 0x7F7F7F},
        {"opaque stays", 0xFF0000FF, 0xFF0000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DrillGrid grid = buildDrillGrid(requestFor(picture(1, 1, {c.pixel}), 1, 1, set));
        EXPECT_THAT(grid.colors, ElementsAre(c.color));
        EXPECT_EQ(grid.cells, QByteArray(1, '\0'));
    }
}

TEST(DrillGridTest, FlatPictureGivesOneColour)
{
    const PicturePixels pixels = picture(4, 2, std::vector<quint32>(8, 0x336699FF));
    const DrillGrid grid = buildDrillGrid(requestFor(pixels, 3, 5, rainbowSet(40)));
    EXPECT_EQ(grid.colors.size(), 1);
    EXPECT_EQ(grid.cells, QByteArray(15, '\0'));
}

TEST(DrillGridTest, TinyCanvasStillHasOneDrill)
{
    DrillGridRequest request =
        requestFor(picture(2, 2, std::vector<quint32>(4, 0xFFFFFFFF)), 1, 1, {0xFFFFFF});
    // Both sides are smaller than one 2.5 mm drill, so the count must be held at one instead of
    // dropping to zero.
    request.widthMm = 1;
    request.heightMm = 0.5;
    const DrillGrid grid = buildDrillGrid(request);
    EXPECT_EQ(grid.columns, 1);
    EXPECT_EQ(grid.rows, 1);
}

TEST(DrillGridTest, MapsDrillsToTheNearestSetColoursInLab)
{
    // two flat halves: dark red and pale blue; the set offers near and far choices
    std::vector<quint32> rgba;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            rgba.push_back(x < 2 ? 0x7A0A0AFF : 0xA0C0F0FF);
    }
    const QList<quint32> set{0x000000, 0x9FBFEF, 0x800000, 0x7A0A0A + 0x404040, 0xFFFFFF};
    // The wide canvas keeps the two middle rows of the picture. The left half is nearest to
    // 0x800000 and the right half to 0x9FBFEF, which is one level away in each channel. The latter
    // comes first in the set, so the left cell is 1 and the right cell 0.
    const DrillGrid grid = buildDrillGrid(requestFor(picture(4, 4, rgba), 2, 1, set));
    EXPECT_THAT(grid.colors, ElementsAre(0x9FBFEF, 0x800000));
    EXPECT_EQ(grid.cells, QByteArray::fromHex("0100"));
}

TEST(DrillGridTest, UsesAtMost64ColoursAllInUseInSetOrder)
{
    const QList<quint32> set = rainbowSet(300);
    const DrillGrid grid = buildDrillGrid(requestFor(noisyPicture(160, 120, 7), 80, 60, set));
    ASSERT_EQ(grid.cells.size(), 80 * 60);
    EXPECT_LE(grid.colors.size(), 64);
    // A lower bound as well, so that a build which collapses to a few colours does not pass.
    EXPECT_GT(grid.colors.size(), 10);
    std::vector<int> uses(static_cast<std::size_t>(grid.colors.size()));
    for (const char cell : grid.cells) {
        // Going through uchar first keeps a negative char from becoming a huge index. The ASSERT
        // that follows must come before the increment, which would otherwise write outside the
        // vector.
        const auto index = static_cast<std::size_t>(static_cast<uchar>(cell));
        ASSERT_LT(index, uses.size());
        ++uses[index];
    }
    for (std::size_t i = 0; i < uses.size(); ++i)
        EXPECT_GT(uses[i], 0) << "unused colour " << i;
    // Starting at -1 accepts position 0 and still fails a colour that is not in the set, for which
    // indexOf() returns -1. The alpha bits are put back for the search because the grid's colours
    // come without them.
    qsizetype previous = -1;
    for (const quint32 color : grid.colors) {
        const qsizetype at = set.indexOf(color | 0xFF000000);
        EXPECT_GT(at, previous) << "colours out of set order";
        previous = at;
    }
}

TEST(DrillGridTest, GivesTheSameGridOnAnyNumberOfThreads)
{
    // enough distinct colours that every stage splits its work
    const DrillGridRequest request =
        requestFor(noisyPicture(600, 450, 11), 300, 225, rainbowSet(200));
    const DrillGrid single = buildDrillGrid(request, DrillGridOptions{1, {}});
    for (const int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(buildDrillGrid(request, DrillGridOptions{threads, {}}), single);
    }
}

TEST(DrillGridTest, BuildsInTheBackground)
{
    const DrillGridRequest request = requestFor(noisyPicture(90, 60, 3), 30, 20, rainbowSet(50));
    const DrillGrid expected = buildDrillGrid(request);
    EXPECT_EQ(test::runTask(buildDrillGridInBackground(request)), expected);

    DrillGridRequest empty = request;
    empty.colorSet.clear();
    EXPECT_THROW(test::runTask(buildDrillGridInBackground(empty)), DrillGridArgumentError);

    // The flag is already set before the build starts, so the outcome does not depend on timing.
    auto cancelled = std::make_shared<std::atomic<bool>>(true);
    EXPECT_THROW(test::runTask(buildDrillGridInBackground(request, DrillGridOptions{0, cancelled})),
                 DrillGridCancelled);
}

TEST(DrillGridTest, WritesOnePixelPerDrill)
{
    // The cells point to the second colour first, so writing the colours in list order would fail.
    // The bytes are R, G, B, A, while QImage::pixel() returns 0xAARRGGBB, which is why the same
    // green looks different in the two checks.
    const DrillGrid grid{2, 1, QByteArray::fromHex("0100"), {0xFF0000, 0x00FF00}};
    EXPECT_EQ(toRgba(grid), QByteArray::fromHex("00ff00ffff0000ff"));
    const QImage image = drillGridImage(grid);
    EXPECT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), 0xFF00FF00);
    EXPECT_EQ(image.pixel(1, 0), 0xFFFF0000);
}

} // namespace
} // namespace dazz
