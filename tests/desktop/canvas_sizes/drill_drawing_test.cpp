/*
 * Checks how a canvas is drawn as drills, in three stages: the shared shading tiles, the painter
 * that lays flat cells and a tile over them, and the shader that adds light and twinkling stars.
 * The shader's tests go from reading its parameter text, through packing the uniforms into
 * numbered slots, to painting with them. The helpers turn a cell size in pixels into a view, so a
 * test can name the size at which the drawing changes, such as 3, 4 or 6 pixels, and then look at
 * single pixels. The shader fixture keeps one shader for the whole test, because its counters are
 * compared from one paint to the next.
 */
#include <gmock/gmock.h>

#include <QFile>
#include <QPainter>

#include "canvas_pages_support.h"
#include "desktop/canvas_sizes/drill_grid_painter.h"
#include "desktop/canvas_sizes/drill_shader_program.h"
#include "desktop/canvas_sizes/drill_tiles.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/canvas_sizes/canvas_view.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

namespace dazz {

namespace {

// Channels are ints and not uchars, so a failed comparison prints numbers instead of characters.
struct Rgba
{
    int r, g, b, a;
    bool operator==(const Rgba &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Rgba.
void PrintTo(const Rgba &p, std::ostream *os)
{
    *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Reads four bytes in memory order, without the conversion to ARGB that QImage::pixel() makes. It
// fits only formats with four bytes per pixel, and the bytes mean r, g, b, a only in RGBA8888; x
// and y must lie inside the image.
Rgba rawPixel(const QImage &image, int x, int y)
{
    const uchar *p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The view of a grid over a picture of its own pixel size (one picture pixel per cell) in which
// a cell spans `cell` pane pixels, the picture's top-left corner at the pane's.
CanvasView viewWithCells(QSizeF pane, double cell)
{
    // An 80 × 60 pane with 10-pixel cells shows 8 × 6 cells, which gives CanvasView(4, 3, 8).
    const double width = pane.width() / cell;
    const double height = pane.height() / cell;
    return CanvasView(width / 2, height / 2, width);
}

QImage painted(const CanvasGrid &grid, QSizeF pane, double cell, const QImage *tile)
{
    // The image starts with undefined contents, so comparing two results as a whole relies on
    // paint() covering the entire pane, also where the grid does not reach.
    QImage image(pane.toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    DrillGridPainter::paint(painter, pane, grid, viewWithCells(pane, cell), tile);
    return image;
}

} // namespace

TEST(DrillTilesTest, ShadeTheRoundAndSquareDrills)
{
    const DrillTiles &tiles = DrillTiles::shared();
    // The format is asserted first because rawPixel() is meaningless for any other byte order.
    ASSERT_EQ(tiles.round().format(), QImage::Format_RGBA8888);
    ASSERT_EQ(tiles.round().size(), QSize(64, 64));
    // The middle of a drill lets the cell's colour through untouched, while the corners, which lie
    // outside the round drill, are almost opaque.
    EXPECT_EQ(rawPixel(tiles.round(), 32, 32), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(rawPixel(tiles.round(), 0, 0), (Rgba{11, 9, 12, 213}));
    EXPECT_EQ(rawPixel(tiles.round(), 63, 63), (Rgba{11, 9, 12, 213}));
    EXPECT_EQ(rawPixel(tiles.square(), 32, 32).a, 0);
    EXPECT_EQ(rawPixel(tiles.square(), 0, 32).a, 51);
    EXPECT_EQ(rawPixel(tiles.square(), 32, 63).a, 51);
    // Addresses are compared, not pixels: forShape() has to hand out the stored image and not a
    // copy.
    EXPECT_EQ(&tiles.forShape(DrillShape::Round), &tiles.round());
    EXPECT_EQ(&DrillTiles::shared(), &tiles); // built once
}

TEST(DrillGridPainterTest, FadesTheTilesInFromThreePixelCells)
{
    const struct
    {
        double cell;
        // No value means that no tile is drawn at all, which is kept apart from 0.0, the start of
        // the fade at exactly 3 pixels. From there the opacity is the cell size minus 3, capped at
        // 1, so 3.5 gives 0.5.
        std::optional<double> opacity;
    } cases[] = {{2.99, std::nullopt}, {3, 0.0}, {3.5, 0.5}, {4, 1.0}, {30, 1.0}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        // Exact comparison works because 0, 0.5 and 1 have exact binary forms.
        EXPECT_EQ(drillOverlayOpacity(c.cell), c.opacity);
    }
}

TEST(DrillGridPainterTest, DrawsSharpCellsAndTheTilesOverThem)
{
    // Eight by six cells at 10 pixels fill the 80 × 60 pane exactly, so cell 0 covers the pixels 0
    // to 9 and cell 1 starts at 10.
    const CanvasGrid grid = test::makeGrid(8, 6, {0xFF0000, 0x00FF00, 0x0000FF});
    const QSizeF pane(80, 60);
    const QImage &tile = DrillTiles::shared().square();

    // 10-pixel cells: flat cells are one colour edge to edge, nearest pixel
    const QImage flat = painted(grid, pane, 10, nullptr);
    EXPECT_EQ(flat.pixel(1, 1), 0xFFFF0000);
    // Pixel 9 is the last of the red cell and pixel 10 the first of the green one; smooth scaling
    // would mix the two colours here.
    EXPECT_EQ(flat.pixel(9, 9), 0xFFFF0000);
    EXPECT_EQ(flat.pixel(10, 0), 0xFF00FF00);
    // the tile darkens the cell's edge, not its middle
    const QImage tiled = painted(grid, pane, 10, &tile);
    EXPECT_EQ(tiled.pixel(5, 5), 0xFFFF0000);
    EXPECT_LT(qRed(tiled.pixel(0, 5)), 250);

    // below 3 pixels the tile is left out; at 3.5 it is drawn at half strength: the corner
    // between round drills is half as dark as at 5 pixels
    EXPECT_EQ(painted(grid, pane, 2.99, &tile), painted(grid, pane, 2.99, nullptr));
    const QImage &round = DrillTiles::shared().round();
    // The first cell is pure red, so without a tile its red channel would be 255 and the
    // difference is the darkening alone. The opacity is 0.5 at 3.5 pixels and 1 at 5.
    const int half = 255 - qRed(painted(grid, pane, 3.5, &round).pixel(0, 0));
    const int full = 255 - qRed(painted(grid, pane, 5, &round).pixel(0, 0));
    // Without this lower bound two undarkened pixels would pass the next check as well, since 0 is
    // half of 0.
    EXPECT_GT(full, 150);
    // The tolerance leaves room for pixel (0, 0) covering a larger share of a 3.5-pixel cell than
    // of a 5-pixel one.
    EXPECT_NEAR(half, full / 2.0, 12);
}

TEST(DrillGridPainterTest, FillsAroundTheGridWithTheCanvasColour)
{
    const CanvasGrid grid = test::makeGrid(4, 4, {0xFFFFFF});
    const QSizeF pane(100, 100);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // Green marks whatever the painter leaves out: a missed pixel would keep it instead of showing
    // the canvas colour.
    image.fill(Qt::green);
    QPainter painter(&image);
    // the picture's centre in the pane's centre, cells 10 wide: the grid covers 30 … 70
    const QRectF drawn = DrillGridPainter::paint(
        painter, pane, grid, CanvasView(2, 2, 10), &DrillTiles::shared().round());
    painter.end();
    EXPECT_EQ(drawn, QRectF(30, 30, 40, 40));
    EXPECT_EQ(image.pixel(5, 5), kCanvasBackground);
    EXPECT_EQ(image.pixel(95, 50), kCanvasBackground);
    // The first cell covers 30 to 39, so 35 is its middle, where the round tile is transparent and
    // the white stays pure.
    EXPECT_EQ(image.pixel(35, 35), 0xFFFFFFFF);
}

TEST(DrillShaderProgramTest, ReadsTheShippedProgram)
{
    const auto program = test::runTask(loadDrillShaderProgram());
    ASSERT_TRUE(program);
    // Only the sign is checked, so the shipped values can be tuned without changing this test.
    EXPECT_GT(program->parameters().sparkleShare, 0);
    EXPECT_GT(program->parameters().sparkleLength, 0);
}

TEST(DrillShaderProgramTest, RefusesMissingOrBrokenPrograms)
{
    EXPECT_THROW(test::runTask(loadDrillShaderProgram(u":/shaders/none.frag"_s)), DrillShaderError);

    QFile shipped(QString::fromUtf16(kDrillShaderResource));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray good = shipped.readAll();
    // Shows that the unchanged text parses, so a failure below comes from the change made to it.
    EXPECT_NO_THROW(DrillShaderProgram::parse(good));

    const struct
    {
        // Appended lines bring in an unknown or a second name, and a "#" in front of a name turns
        // its line into a comment, which makes the parameter missing. The short texts fail on
        // their first line, before missing parameters are looked for.
        QByteArray text;
        // Matched as a part of the message, so the empty text does not pin down which missing
        // parameter is named first.
        const char *message;
    } cases[] = {
        {good + "\nglitter 3\n", "unknown parameter \"glitter\""},
        {good + "\nambient 0.5\n", "repeated parameter \"ambient\""},
        {QByteArray(good).replace("shininess", "#shininess"), "missing parameter \"shininess\""},
        {"ambient -1\n", "line 1: \"ambient\" must be a number"},
        {"ambient 0.5 0.6\n", "line 1: expected a name and a value"},
        {"ambient nan\n", "line 1: \"ambient\" must be a number"},
        {"", "missing parameter"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            DrillShaderProgram::parse(c.text);
            // Reached only if parse() accepts the broken text.
            ADD_FAILURE() << "parsed";
        } catch (const DrillShaderError &e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr(c.message));
        }
    }
}

TEST(DrillShaderProgramTest, FailingLoaderDrawsFlatWithOneWarningAndOneEvent)
{
    test::LogCapture log;
    test::CountingCanvasAnalytics analytics;
    CanvasSizesController controller(
        {0x123456},
        std::nullopt,
        PicturePixels(QByteArray(40 * 30 * 4, '\x40'), 40, 30),
        QImage(40, 30, QImage::Format_RGBA8888),
        DrillShape::Square,
        SizeMeasureUnit::Cm,
        analytics,
        [](DrillGridRequest, DrillGridOptions) -> QCoro::Task<DrillGrid> {
            // A ready 1 × 1 grid, so no picture has to be converted for a test about the shader.
            co_return DrillGrid{1, 1, QByteArray(1, '\0'), {0x123456}};
        });
    const auto loader = [] { return loadDrillShaderProgram(u":/shaders/missing.frag"_s); };
    auto first = controller.drillShader(loader);
    // Asked for without waiting for the first call, so the counts below show that one failure is
    // reported once for both callers.
    auto second = controller.drillShader(loader);
    first.waitForFinished();
    // Only the first task was waited for; a few rounds of events let the second finish before its
    // result is read.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // A failed load arrives as a null shader and not as an exception, so the caller can go on
    // drawing flat.
    EXPECT_EQ(first.result(), nullptr);
    EXPECT_EQ(second.result(), nullptr);
    const QStringList warnings = log.lines(LogLevel::Warning);
    // Has to stop the test on failure, because first() needs a list that is not empty.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(u"The drills shader is unavailable, drawing flat: "_s))
        << warnings.first().toStdString();
    int failures = 0;
    for (const QString &event : std::as_const(analytics.events))
        failures += event.startsWith(u"shader_failed "_s) ? 1 : 0;
    EXPECT_EQ(failures, 1);
    controller.dispose();
}

TEST(DrillUniformsTest, FillTheSlotsInOrder)
{
    const CanvasGrid grid = test::makeGrid(20, 10, {0x808080});
    const QSizeF pane(200, 100);
    const DrillUniforms u =
        DrillUniforms::of(pane, grid, CanvasView(10, 5, 20), 2, true, QPointF(0.25, -0.5), 7.5);
    // The view is 20 cells wide on 200 pixels, so a cell is 10 × 10 and the grid starts at 0, 0.
    // The slots hold the pane's size, the grid's place, the cell size, the grid's size in cells,
    // the fourth argument, the round flag as 1 or 0, the light's x and y, and last the time.
    EXPECT_THAT(u.slots(), ElementsAre(200, 100, 0, 0, 10, 10, 20, 10, 2, 1, 0.25F, -0.5F, 7.5F));
    EXPECT_EQ(DrillUniforms::of(pane, grid, CanvasView(10, 5, 20), 1, false, {}, 0).slots()[9], 0);
}

TEST(DrillUniformsTest, APanChangesOnlyTheGridPlace)
{
    const CanvasGrid grid = test::makeGrid(20, 10, {0x808080});
    const QSizeF pane(200, 100);
    // Shows 10 of the 20 columns, so there is grid outside the pane to pan to. The move below has
    // both an x and a y part, because slots 2 and 3 must both change.
    const CanvasView view(10, 5, 10);
    const auto before = DrillUniforms::of(pane, grid, view, 1, false, {0.3, 0.4}, 2).slots();
    const auto after =
        DrillUniforms::of(pane, grid, view.moved({-35, 12}, pane), 1, false, {0.3, 0.4}, 2).slots();
    for (int slot = 0; slot < DrillUniforms::kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        if (slot == 2 || slot == 3) {
            EXPECT_NE(before[slot], after[slot]);
        } else if (slot < 2 || slot > 5) {
            // Floats may be compared exactly here, as both sides come from the same inputs; 4 and
            // 5, the cell size, are left out of the comparison.
            EXPECT_EQ(before[slot], after[slot]);
        }
    }
}

// Each test gets a new fixture, so the shader's count of compositions starts afresh, then adds up
// over the paints inside one test.
class DrillShaderTest : public testing::Test
{
protected:
    QImage paint(const DrillUniforms &u)
    {
        // The size comes from the uniforms, so the image and the surface the shader was told about
        // cannot differ.
        QImage image(QSize(int(u.surfaceWidth), int(u.surfaceHeight)),
                     QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        m_shader.paint(painter, u, m_grid.image);
        return image;
    }

    DrillUniforms uniforms(double cell, double time = 0, QPointF light = {}, bool round = false)
    {
        const QSizeF pane(240, 160);
        return DrillUniforms::of(pane, m_grid, viewWithCells(pane, cell), 1, round, light, time);
    }

    CanvasGrid m_grid = test::makeGrid(60, 40, {0xC03050, 0x3060C0, 0xE0C040});
    // Loaded while the fixture is constructed; a program that does not parse throws here, before
    // the test body runs.
    DrillShader m_shader{test::runTask(loadDrillShaderProgram())};
};

TEST_F(DrillShaderTest, ComposesTheLitCanvasOncePerViewAndLight)
{
    paint(uniforms(12));
    paint(uniforms(12, 0.5));
    paint(uniforms(12, 1.7));
    EXPECT_EQ(m_shader.compositions(), 1); // the twinkle alone only adds stars
    // From here on each paint changes one input and keeps the others: first the light, then the
    // shape, then the cell size. A wrong count therefore points at its cause.
    paint(uniforms(12, 1.7, {0.9, 0.1}));
    EXPECT_EQ(m_shader.compositions(), 2);
    paint(uniforms(12, 1.7, {0.9, 0.1}, true));
    EXPECT_EQ(m_shader.compositions(), 3);
    paint(uniforms(13, 1.7, {0.9, 0.1}, true));
    EXPECT_EQ(m_shader.compositions(), 4);
}

TEST_F(DrillShaderTest, GlintsOnlyOnCellsOfSixPixelsAndMore)
{
    int smallStars = 0;
    int largeStars = 0;
    // Stars come and go with time, so a single frame might have none. Sixty frames at steps of
    // 0.05 cover the times from 0 to 2.95.
    for (int frame = 0; frame < 60; ++frame) {
        paint(uniforms(5.9, frame / 20.0));
        smallStars += m_shader.starsDrawn();
        paint(uniforms(6, frame / 20.0));
        largeStars += m_shader.starsDrawn();
    }
    EXPECT_EQ(smallStars, 0);
    EXPECT_GT(largeStars, 0);
}

TEST_F(DrillShaderTest, DrawsFlatCellsBelowThreePixels)
{
    const QImage image = paint(uniforms(2.5));
    // At 2.5 pixels the first cell ends at 2.5 and the second at 5, so pixels 1 and 3 lie wholly
    // inside one cell each. Their exact palette colours show that no shading was added.
    EXPECT_EQ(image.pixel(1, 1), 0xFFC03050);
    EXPECT_EQ(image.pixel(3, 1), 0xFF3060C0);
}

TEST_F(DrillShaderTest, TheLightMovesTheFacetShading)
{
    // the right facets of a square drill are bright with the light on the right
    const QImage fromRight = paint(uniforms(20, 0, {2.3, 0.42}));
    const QImage fromLeft = paint(uniforms(20, 0, {-1.6, 0.42}));
    // Both columns lie in the first 20-pixel cell, near its right and left edges and at half its
    // height. Each pixel is compared with itself under the other light, so the drill's own colour
    // plays no part.
    const int rightFacet = 17;
    const int leftFacet = 2;
    EXPECT_GT(qRed(fromRight.pixel(rightFacet, 10)), qRed(fromLeft.pixel(rightFacet, 10)));
    EXPECT_GT(qRed(fromLeft.pixel(leftFacet, 10)), qRed(fromRight.pixel(leftFacet, 10)));
}

} // namespace dazz
