/*
 * Checks how a picture file becomes the pixels and the controller of the canvas sizes view.
 * Pictures are written to a temporary directory, read back through loadCanvasPicture or
 * readCanvasPicture, and compared by size, orientation and resulting drill grid. The controller
 * tests go through controllerFor, which supplies colours, kits, a mounted flag and silent
 * analytics, and counts failures. Size rules are also tested as plain calculations, without any
 * file. One test builds full drill grids to show that decoding a JPEG smaller costs little
 * accuracy.
 */
#include "services/canvas_sizes/canvas_picture.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include "dazz_build_paths.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/canvas_sizes/canvas_sizes_analytics.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "shipped_dmc_colours.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {
namespace {

// Satisfies the analytics interface the sources need and drops every event, as these tests check
// none of them.
class SilentAnalytics final : public CanvasSizesAnalytics
{
public:
    void canvasSizesSizeChanged(const QString &, const QString &, bool) override {}

    void canvasSizesSizePicked(const QString &, const QString &) override {}

    void canvasSizesShapeChanged(const QString &) override {}

    void canvasSizesCompared() override {}

    void canvasSizesViewMoved(const QString &) override {}

    void canvasSizesAction(const QString &) override {}

    void canvasSizesCloseup(const QString &, bool) override {}

    void canvasSizesShaderFailed(const QString &) override {}

    void kitPhotoCropped(const QString &) override {}
};

CanvasPicture load(const QString &path)
{
    return test::runTask(loadCanvasPicture(path));
}

// A coroutine that finishes without waiting. It is passed by address as the colour source, and the
// same two colours are expected back from the controller.
QCoro::Task<QList<quint32>> twoColours()
{
    co_return QList<quint32>{0x000000, 0xFFFFFF};
}

CanvasKit kit(double width, double height, SizeMeasureUnit unit, bool round = false)
{
    return CanvasKit{
        u"https://photos/kit.jpg"_s, CanvasKit::Dimensions{width, height, unit}, round};
}

class CanvasPictureTest : public testing::Test
{
protected:
    // The size is the one stored in the file, before any turn. The suffix of the name selects the
    // format, and the transformation has to be set before write(). For a JPEG it is kept as
    // orientation metadata, so the stored pixels are not rotated.
    QString write(const QString &name, QSize size, QImageIOHandler::Transformation turn = {})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QString path = m_dir.filePath(name);
        QImageWriter writer(path);
        writer.setTransformation(turn);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path;
    }

    CanvasSizesSources sources(const QList<CanvasKit> &kits = {})
    {
        // The kits are copied into their callback, so it does not depend on the caller's list. The
        // mounted flag is read through the fixture each time it is asked for, so a test can change
        // it beforehand.
        return CanvasSizesSources{
            &twoColours, [kits] { return kits; }, [this] { return m_mounted; }, &m_analytics};
    }

    std::unique_ptr<CanvasSizesController> controllerFor(const QString &path,
                                                         std::optional<CanvasKit> forKit,
                                                         const QList<CanvasKit> &kits = {})
    {
        // Returns null when no controller could be made; m_failures tells whether the failure
        // callback ran as well, which separates an unreadable picture from a caller that has gone.
        return test::runTask(canvasSizesControllerFor(
            path, std::move(forKit), sources(kits), [this] { ++m_failures; }));
    }

    QTemporaryDir m_dir;
    SilentAnalytics m_analytics;
    bool m_mounted = true;
    int m_failures = 0;
};

TEST_F(CanvasPictureTest, ShrinksToTheLongestSideLimit)
{
    struct Case
    {
        QSize original;
        QSize target;
    };

    // Only the longest side counts, and smaller pictures are not enlarged. 3000 × 4500 gives 3000
    // · 2048 / 4500 = 1365.3, so 1365. For 5000 × 1 the short side would come to 0.4 and is held
    // at 1.
    const std::vector<Case> cases{{{4000, 3000}, {2048, 1536}},
                                  {{1000, 800}, {1000, 800}},
                                  {{5000, 1}, {2048, 1}},
                                  {{3000, 4500}, {1365, 2048}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.original.width());
        EXPECT_EQ(canvasPictureTargetSize(c.original), c.target);
    }
}

TEST_F(CanvasPictureTest, DecodesSmallerWhileReading)
{
    const CanvasPicture photo = load(write(u"photo.jpg"_s, {4000, 3000}));
    EXPECT_EQ(photo.image.size(), QSize(2048, 1536));
    EXPECT_EQ(photo.pixels.width(), 2048);
    EXPECT_EQ(photo.pixels.height(), 1536);
    // straight RGBA without row gaps
    EXPECT_EQ(photo.pixels.rgba().size(), 2048 * 1536 * 4);
    // Byte 3 is the alpha of the first pixel: a JPEG has no transparency, so it must be fully
    // opaque.
    EXPECT_EQ(static_cast<uchar>(photo.pixels.rgba().at(3)), 255);

    const CanvasPicture strip = load(write(u"strip.png"_s, {5000, 1}));
    EXPECT_EQ(strip.image.size(), QSize(2048, 1));

    const CanvasPicture small = load(write(u"small.png"_s, {1000, 800}));
    EXPECT_EQ(small.image.size(), QSize(1000, 800));
}

TEST_F(CanvasPictureTest, FollowsTheStoredOrientation)
{
    const QString path =
        write(u"turned.jpg"_s, {400, 200}, QImageIOHandler::TransformationRotate90);
    const CanvasPicture photo = load(path);
    // A quarter turn swaps the sides: 400 × 200 as stored is 200 × 400 as shown.
    EXPECT_EQ(photo.image.size(), QSize(200, 400));
}

TEST_F(CanvasPictureTest, DecodesJpegsOnlyAsLargeAsTheLargestGridNeeds)
{
    struct Case
    {
        QSize original;
        QSize largestGrid;
        QSize decoded;
    };

    // The smallest of 1/8, 1/4, 1/2 and whole that leaves 4 pixels a drill wins, then the 2048
    // limit applies. For 2048 × 1536 and 160 drills the short side needs 640: 1/4 leaves 384, 1/2
    // leaves 768. For 999 × 999 and 50 drills it needs 200: 1/8 leaves 125, 1/4 leaves 249.75,
    // rounded up to 250.
    const std::vector<Case> cases{
        {{8000, 6000}, {120, 160}, {1000, 750}},    // 1/8 leaves 750 ≥ 4 × 160
        {{4000, 3000}, {120, 160}, {1000, 750}},    // 1/8 leaves too few, 1/4 does
        {{2048, 1536}, {120, 160}, {1024, 768}},    // 1/2
        {{999, 999}, {50, 50}, {250, 250}},         // rounded up as JPEG does
        {{4000, 3000}, {813, 813}, {2048, 1536}},   // none leaves 3252: the 2048 limit
        {{2048, 1536}, {813, 813}, {2048, 1536}},   // whole
        {{12000, 16000}, {200, 300}, {1500, 2000}}, // 1/8 under the 2048 limit
        {{5000, 1}, {1, 1}, {2048, 1}},             // never 0, never over the limit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.original.width());
        EXPECT_EQ(canvasPictureDecodeSize(c.original, c.largestGrid), c.decoded);
    }
    // This is the grid the 813 cases above stand for. It asks for 3252 pixels on the short side,
    // so ordinary photos get no reduced decode from it, only the limit.
    EXPECT_EQ(largestDrillGrid(), QSize(813, 813));
}

// Cells whose colour differs between two grids of the same size.
int differingCells(const DrillGrid &one, const DrillGrid &other)
{
    const QByteArray a = toRgba(one);
    const QByteArray b = toRgba(other);
    int differing = 0;
    // Each cell takes four bytes, and only the first three are compared, so alpha does not count.
    // The loop follows the first grid, which is why both must have the same size.
    for (qsizetype cell = 0; cell < a.size(); cell += 4)
        differing += a.mid(cell, 3) != b.mid(cell, 3) ? 1 : 0;
    return differing;
}

// A 4000 × 3000 JPEG for a 120 × 160 grid decodes at 1/4. Against the grid of the whole
// decode, small changes of the averages move some of the 64 picked colours and with them
// whole areas: the 1/4 decode moves fewer cells than the 2048-pixel decode does (233 against
// 870 of 19,200 here), 1/8 moves more (690), so 1/8 needs 4 pixels a drill, not 2.
TEST_F(CanvasPictureTest, ScaledDecodeMovesNoMoreDrillsThanTheLimitedDecode)
{
    QImage photo((QString::fromUtf8(DAZZ_TEST_DATA) + QStringLiteral("/colorful_cups.jpg")));
    ASSERT_FALSE(photo.isNull());
    const QString path = m_dir.filePath(u"large.jpg"_s);
    // Stretched without keeping the proportions, because the test needs exactly 4000 × 3000 to
    // reach the 1/4 step.
    ASSERT_TRUE(photo.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(path, "JPEG", 90));
    QImageReader whole(path);
    QImage full = whole.read().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(full.size(), QSize(4000, 3000));
    // At four bytes a pixel a row is 16,000 bytes and needs no padding, so the image memory can be
    // copied as one block of straight RGBA.
    const PicturePixels fullPixels(
        QByteArray(reinterpret_cast<const char *>(full.constBits()), full.sizeInBytes()),
        4000,
        3000);

    const QList<quint32> set = test::shippedDmcColours();
    const auto gridOf = [&](const PicturePixels &pixels) {
        // 400 × 300 gives 160 × 120 cells, 2.5 units to a drill. All three grids use the same
        // colours and shape, so differences come from the decode alone.
        return buildDrillGrid({pixels, 400, 300, DrillShape::Square, set}); // 120 × 160 turned
    };
    const DrillGrid expected = gridOf(fullPixels);
    const CanvasPicture scaled = readCanvasPicture(path, QSize(120, 160));
    ASSERT_EQ(scaled.image.size(), QSize(1000, 750));
    // Asking for the largest grid rules out a reduced decode and yields the 2048-pixel picture,
    // the yardstick for the scaled one.
    const CanvasPicture limited = readCanvasPicture(path, largestDrillGrid());
    ASSERT_EQ(limited.image.size(), QSize(2048, 1536));
    const int movedByScaling = differingCells(gridOf(scaled.pixels), expected);
    const int movedByLimit = differingCells(gridOf(limited.pixels), expected);
    EXPECT_LE(movedByScaling, movedByLimit);
    // The absolute bound is 2 % of the 19,200 cells, 384. It keeps the test strict even if the
    // limited decode were to move many more.
    EXPECT_LT(movedByScaling, 160 * 120 * 2 / 100) << movedByScaling << " drills moved";
}

TEST_F(CanvasPictureTest, ScaledDecodeFollowsTheStoredOrientation)
{
    // stored 4000 × 3000, red on the left, blue on the right; orientation 6 turns it clockwise
    QImage stored(4000, 3000, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    // The picture is blue already; each row gets its first 2000 of 4000 pixels in red. RGB32
    // stores one QRgb per pixel, which makes the cast valid.
    for (int y = 0; y < 3000; ++y)
        std::fill_n(reinterpret_cast<QRgb *>(stored.scanLine(y)), 2000, qRgb(255, 0, 0));
    const QString path = m_dir.filePath(u"turned.jpg"_s);
    QImageWriter writer(path);
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(stored));

    // The scale is chosen for the stored size: 1/8 leaves 500 × 375, and 375 is at least 4 × 80.
    // The turn then makes it 375 × 500.
    const CanvasPicture photo = readCanvasPicture(path, QSize(60, 80)); // decoded at 1/8
    ASSERT_EQ(photo.image.size(), QSize(375, 500));
    EXPECT_EQ(photo.pixels.width(), 375);
    const auto pixelAt = [&](int x, int y) {
        // Four bytes a pixel and 375 pixels a row: (187, 20) starts at (20 · 375 + 187) · 4 =
        // 30,748.
        const qsizetype at = (static_cast<qsizetype>(y) * 375 + x) * 4;
        return qRgb(static_cast<uchar>(photo.pixels.rgba().at(at)),
                    static_cast<uchar>(photo.pixels.rgba().at(at + 1)),
                    static_cast<uchar>(photo.pixels.rgba().at(at + 2)));
    };
    // Rows 20 and 480 lie far from the colour border at row 250, and the threshold of 200 leaves
    // room for JPEG losses.
    EXPECT_GT(qRed(pixelAt(187, 20)), 200);   // the left side is on top
    EXPECT_GT(qBlue(pixelAt(187, 480)), 200); // the right side at the bottom
}

TEST_F(CanvasPictureTest, ReportsAnUnreadablePictureOnce)
{
    test::LogCapture log;
    QFile text(m_dir.filePath(u"notes.jpg"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // Both ways of failing are covered, a file whose content is no picture and a file that does
    // not exist. Each gives null, one failure call and one logged error.
    EXPECT_EQ(controllerFor(text.fileName(), std::nullopt), nullptr);
    EXPECT_EQ(controllerFor(m_dir.filePath(u"missing.png"_s), std::nullopt), nullptr);
    EXPECT_EQ(m_failures, 2);
    ASSERT_EQ(log.errors().size(), 2);
    EXPECT_TRUE(log.errors().at(0).startsWith(
        u"Reading the picture for the canvas sizes failed: CanvasPictureError: "_s));
}

TEST_F(CanvasPictureTest, TakesSizeUnitAndShapeFromTheKit)
{
    const QString path = write(u"kit.png"_s, {300, 400});
    // The kit's own size, unit and round drills win; the collection's inch kit must have no
    // influence. A known kit size also means the view does not start in comparing mode.
    const auto controller = controllerFor(
        path, kit(30, 40, SizeMeasureUnit::Cm, true), {kit(12, 16, SizeMeasureUnit::Inch)});
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->kitSize(), CanvasSize(30, 40, SizeMeasureUnit::Cm));
    EXPECT_EQ(controller->unit(), SizeMeasureUnit::Cm);
    EXPECT_EQ(controller->shape(), DrillShape::Round);
    EXPECT_FALSE(controller->comparing());
    EXPECT_THAT(controller->colorSet(), ElementsAre(0x000000, 0xFFFFFF));
    EXPECT_EQ(controller->picture().size(), QSize(300, 400));
    controller->dispose();
}

TEST_F(CanvasPictureTest, FallsBackToTheCollectionsUnit)
{
    const QString path = write(u"kit.png"_s, {300, 400});
    // Two kits in inches against one in centimetres, while the opened kit is in centimetres. A
    // result in inches can therefore only come from the collection.
    const QList<CanvasKit> inchKits{kit(12, 16, SizeMeasureUnit::Inch),
                                    kit(16, 20, SizeMeasureUnit::Inch),
                                    kit(30, 40, SizeMeasureUnit::Cm)};
    // out of range: no kit size, comparing, the collection's unit, square drills
    const auto outOfRange = controllerFor(path, kit(300, 400, SizeMeasureUnit::Cm), inchKits);
    ASSERT_NE(outOfRange, nullptr);
    EXPECT_EQ(outOfRange->kitSize(), std::nullopt);
    EXPECT_TRUE(outOfRange->comparing());
    EXPECT_EQ(outOfRange->unit(), SizeMeasureUnit::Inch);
    EXPECT_EQ(outOfRange->shape(), DrillShape::Square);
    outOfRange->dispose();

    // Without a kit and without a collection there is nothing to take a unit from, and centimetres
    // are the default.
    const auto noKits = controllerFor(path, std::nullopt, {});
    ASSERT_NE(noKits, nullptr);
    EXPECT_EQ(noKits->unit(), SizeMeasureUnit::Cm);
    noKits->dispose();
}

TEST_F(CanvasPictureTest, GivesNothingToACallerThatWentAway)
{
    const QString path = write(u"kit.png"_s, {300, 400});
    // The picture itself is readable, so the null result comes from the flag alone. It does not
    // count as a failure, since nobody is left to be told.
    m_mounted = false;
    EXPECT_EQ(controllerFor(path, std::nullopt), nullptr);
    EXPECT_EQ(m_failures, 0);
}

TEST(CanvasSizesEnabledTest, FollowsTheFlagAndIsOffWithoutFlags)
{
    // An empty callable stands for missing flags and has to be handled without being called. The
    // next check answers true for one key only, which proves that this flag is the one asked for.
    EXPECT_FALSE(canvasSizesEnabled({}));
    EXPECT_TRUE(
        canvasSizesEnabled([](const QString &key) { return key == u"dazzloom-canvas-sizes"_s; }));
    EXPECT_FALSE(canvasSizesEnabled([](const QString &) { return false; }));
}

} // namespace
} // namespace dazz
