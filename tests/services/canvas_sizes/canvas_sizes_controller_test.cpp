/*
 * Drives the controller with grid builds that finish on command and an analytics sink that records
 * events as text. make() constructs a controller, which starts its first builds at once; each fake
 * build then waits on a promise until the test calls succeed() or fail(), and both run the event
 * loop so that the controller has taken in the outcome before the next check. The event list, the
 * builds and the signal count are shared by all controllers of one test. The background build test
 * uses the real builder instead.
 */
#include "services/canvas_sizes/canvas_sizes_controller.h"

#include <cmath>
#include <variant>

#include <gmock/gmock.h>
#include <qcorofuture.h>

#include <QCoreApplication>
#include <QPromise>

#include "canvas_printers.h"
#include "log_capture.h"
#include "services/canvas_sizes/canvas_sizes_analytics.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz {

namespace {

// Flattens each call into one string, so a single comparison checks which events came, in what
// order and with which arguments.
class RecordingAnalytics final : public CanvasSizesAnalytics
{
public:
    QStringList events;

    void canvasSizesSizeChanged(const QString &size, const QString &unit, bool other) override
    {
        events.append(u"size_changed %1 %2 %3"_s.arg(size, unit, other ? u"other"_s : u"chip"_s));
    }

    void canvasSizesSizePicked(const QString &size, const QString &by) override
    {
        events.append(u"size_picked %1 %2"_s.arg(size, by));
    }

    void canvasSizesShapeChanged(const QString &shape) override
    {
        events.append(u"shape_changed "_s + shape);
    }

    void canvasSizesCompared() override { events.append(u"compared"_s); }

    void canvasSizesViewMoved(const QString &how) override
    {
        events.append(u"view_moved "_s + how);
    }

    void canvasSizesAction(const QString &action) override { events.append(u"action "_s + action); }

    void canvasSizesCloseup(const QString &shape, bool shader) override
    {
        events.append(u"closeup %1 %2"_s.arg(shape, shader ? u"shader"_s : u"flat"_s));
    }

    void canvasSizesShaderFailed(const QString &error) override
    {
        events.append(u"shader_failed "_s + error);
    }

    void kitPhotoCropped(const QString &from) override
    {
        events.append(u"photo_cropped "_s + from);
    }
};

// Grid builds that finish when the test says so.
class FakeBuilds
{
public:
    using Outcome = std::variant<DrillGrid, QString>;

    // A build's index in the list is its starting order. The finished flag keeps finishAll() from
    // resolving the same promise twice.
    struct Build
    {
        DrillGridRequest request;
        DrillGridOptions options;
        std::shared_ptr<QPromise<Outcome>> promise;
        bool finished = false;
    };

    CanvasSizesController::GridBuilder builder()
    {
        return [this](DrillGridRequest request, DrillGridOptions options) {
            return run(this, std::move(request), std::move(options));
        };
    }

    std::vector<Build> builds;

    // Sizes the grid with drillGridSize(), so its cells match the request, and fills them all with
    // index 0 into a one-colour palette.
    void succeed(std::size_t i)
    {
        const GridSize size = drillGridSize(
            builds[i].request.shape, builds[i].request.widthMm, builds[i].request.heightMm);
        DrillGrid grid{size.columns,
                       size.rows,
                       QByteArray(static_cast<qsizetype>(size.columns) * size.rows, '\0'),
                       {0x123456}};
        finish(i, grid);
    }

    void fail(std::size_t i) { finish(i, u"no memory"_s); }

    // Resolving a build runs the event loop, which can append to the list, so the loop goes by
    // index and reads the size anew on each pass.
    void finishAll()
    {
        for (std::size_t i = 0; i < builds.size(); ++i) {
            if (!builds[i].finished)
                fail(i);
        }
    }

private:
    // The result must be added before finish(), since a finished promise takes no more results.
    // The flag is set first because settle() runs other code before this returns.
    void finish(std::size_t i, Outcome outcome)
    {
        builds[i].finished = true;
        builds[i].promise->addResult(std::move(outcome));
        builds[i].promise->finish();
        settle();
    }

    // Future results reach waiting coroutines through the event loop. Several rounds are run so
    // that an event posted while handling another is delivered too.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    // Static, with arguments taken by value, so they live in the coroutine frame. A QCoro task
    // runs at once up to its first wait, so the build is listed by the time the builder returns.
    static QCoro::Task<DrillGrid>
    run(FakeBuilds *self, DrillGridRequest request, DrillGridOptions options)
    {
        auto promise = std::make_shared<QPromise<Outcome>>();
        promise->start();
        QFuture<Outcome> future = promise->future();
        self->builds.push_back({std::move(request), std::move(options), promise});
        Outcome outcome = co_await future;
        if (const auto *error = std::get_if<QString>(&outcome))
            throw Error(*error);
        co_return std::get<DrillGrid>(outcome);
    }
};

class CanvasSizesControllerTest : public testing::Test
{
protected:
    // Controllers go first, so the failures sent afterwards meet none of them. The open builds
    // must still be resolved to let their suspended coroutines run to the end while m_builds
    // exists.
    void TearDown() override
    {
        m_controllers.clear();
        m_builds.finishAll();
    }

    // The unique_ptr keeps the returned reference valid when later calls grow the vector. The
    // signal is connected after construction, so m_notified counts only later changes, summed over
    // all controllers.
    CanvasSizesController &make(std::optional<CanvasSize> kitSize,
                                int width = 300,
                                int height = 200,
                                SizeMeasureUnit unit = kCm,
                                DrillShape shape = DrillShape::Square)
    {
        PicturePixels pixels(
            QByteArray(static_cast<qsizetype>(width) * height * 4, '\x7f'), width, height);
        m_controllers.push_back(
            std::make_unique<CanvasSizesController>(QList<quint32>{0x123456},
                                                    kitSize,
                                                    pixels,
                                                    QImage(width, height, QImage::Format_RGBA8888),
                                                    shape,
                                                    unit,
                                                    m_analytics,
                                                    m_builds.builder()));
        CanvasSizesController &controller = *m_controllers.back();
        QObject::connect(&controller, &CanvasSizesController::changed, [this] { ++m_notified; });
        return controller;
    }

    // Sizes asked for in inches would appear here converted to cm. Sides keep the order of the
    // request, which shows whether a build was turned.
    QList<CanvasSize> builtSizes() const
    {
        QList<CanvasSize> sizes;
        for (const auto &build : m_builds.builds)
            sizes.append(CanvasSize(build.request.widthMm / 10, build.request.heightMm / 10, kCm));
        return sizes;
    }

    // Members are destroyed in reverse order, so the analytics and builds declared here outlast
    // the controllers that refer to them.
    RecordingAnalytics m_analytics;
    FakeBuilds m_builds;
    std::vector<std::unique_ptr<CanvasSizesController>> m_controllers;
    int m_notified = 0;
};

TEST_F(CanvasSizesControllerTest, StartsComparingWithoutAKit)
{
    // a 3 : 2 landscape photo: not square, so the cm table; builds are turned like the photo
    CanvasSizesController &controller = make(std::nullopt, 3000, 2000);
    EXPECT_FALSE(controller.isSquare());
    EXPECT_TRUE(controller.comparing());
    EXPECT_THAT(controller.shown(), ElementsAre(CanvasSize(30, 40, kCm), CanvasSize(40, 50, kCm)));
    EXPECT_EQ(controller.picked(), CanvasSize(40, 50, kCm));
    EXPECT_THAT(builtSizes(), ElementsAre(CanvasSize(40, 30, kCm), CanvasSize(50, 40, kCm)));
    EXPECT_EQ(m_notified, 0);
}

TEST_F(CanvasSizesControllerTest, BuildsOnlyTheKitSizeUntilCompared)
{
    // The kit size takes the second place and is picked; its neighbour 40×60 is shown but not
    // built yet. Among the chips the kit size moves to the front instead of appearing twice.
    CanvasSizesController &controller = make(CanvasSize(40, 50, kCm), 200, 300);
    EXPECT_FALSE(controller.comparing());
    EXPECT_THAT(controller.shown(), ElementsAre(CanvasSize(40, 60, kCm), CanvasSize(40, 50, kCm)));
    EXPECT_EQ(controller.picked(), CanvasSize(40, 50, kCm));
    EXPECT_THAT(controller.chips().first(), CanvasSize(40, 50, kCm));
    EXPECT_EQ(controller.chips().count(CanvasSize(40, 50, kCm)), 1);
    EXPECT_THAT(builtSizes(), ElementsAre(CanvasSize(40, 50, kCm)));

    controller.compareSizes();
    controller.compareSizes();
    EXPECT_THAT(builtSizes(), ElementsAre(CanvasSize(40, 50, kCm), CanvasSize(40, 60, kCm)));
    EXPECT_THAT(m_analytics.events, ElementsAre(u"compared"_s));
    EXPECT_THAT(controller.panes(), ElementsAre(CanvasSize(40, 50, kCm), CanvasSize(40, 60, kCm)));
}

TEST_F(CanvasSizesControllerTest, StoresBuiltGridsAndRecordsFailures)
{
    test::LogCapture log;
    CanvasSizesController &controller = make(std::nullopt, 200, 300);
    // Build 1 finishes before build 0, so results must be filed by size, not by arrival. 400 by
    // 500 mm at 2.5 mm per drill makes an image of 160 by 200.
    m_builds.succeed(1);
    const CanvasGrid *grid = controller.gridFor(CanvasSize(40, 50, kCm));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->image.size(), QSize(160, 200));
    EXPECT_EQ(grid->crop, controller.cropFor(CanvasSize(40, 50, kCm)));
    EXPECT_EQ(m_notified, 1);

    m_builds.fail(0);
    EXPECT_TRUE(controller.gridFailed(CanvasSize(30, 40, kCm)));
    EXPECT_EQ(controller.gridFor(CanvasSize(30, 40, kCm)), nullptr);
    EXPECT_THAT(log.errors(),
                ElementsAre(u"Building the drill grid of CanvasSize(30.0×40.0 cm) "
                            u"failed: Error: no memory"_s));
    EXPECT_EQ(m_notified, 2);
}

TEST_F(CanvasSizesControllerTest, RetriesAFailedBuildWhenShownAgain)
{
    test::LogCapture log;
    CanvasSizesController &controller = make(CanvasSize(40, 50, kCm), 200, 300);
    m_builds.fail(0);
    ASSERT_TRUE(controller.gridFailed(CanvasSize(40, 50, kCm)));
    // Failures belong to a size and shape together, so round is not marked failed and gets build
    // 1. Going back to square starts build 2 instead of remembering that build 0 failed.
    controller.setShape(DrillShape::Round);
    EXPECT_FALSE(controller.gridFailed(CanvasSize(40, 50, kCm)));
    controller.setShape(DrillShape::Square);
    ASSERT_EQ(m_builds.builds.size(), 3U);
    EXPECT_EQ(m_builds.builds[2].request.shape, DrillShape::Square);
    EXPECT_FALSE(controller.gridFailed(CanvasSize(40, 50, kCm)));
    EXPECT_THAT(m_analytics.events,
                ElementsAre(u"shape_changed round"_s, u"shape_changed square"_s));

    // a built grid stays cached: switching back builds nothing
    m_builds.succeed(1);
    controller.setShape(DrillShape::Round);
    EXPECT_EQ(m_builds.builds.size(), 3U);
    EXPECT_NE(controller.gridFor(CanvasSize(40, 50, kCm)), nullptr);
}

TEST_F(CanvasSizesControllerTest, SelectsAndPicksSizes)
{
    CanvasSizesController &controller = make(std::nullopt, 200, 300);
    // 30×40 is already shown, so the chip only picks it and nothing is built. 60×80 is not: it
    // replaces the picked 30×40, becomes picked itself and needs the third build.
    controller.selectChip(CanvasSize(30, 40, kCm));
    EXPECT_EQ(controller.picked(), CanvasSize(30, 40, kCm));
    controller.selectChip(CanvasSize(60, 80, kCm));
    EXPECT_THAT(controller.shown(), ElementsAre(CanvasSize(40, 50, kCm), CanvasSize(60, 80, kCm)));
    EXPECT_EQ(controller.picked(), CanvasSize(60, 80, kCm));
    controller.pick(CanvasSize(40, 50, kCm));
    controller.pick(CanvasSize(40, 50, kCm));
    controller.pick(CanvasSize(20, 30, kCm)); // not shown
    EXPECT_EQ(controller.picked(), CanvasSize(40, 50, kCm));
    EXPECT_THAT(m_analytics.events,
                ElementsAre(u"size_picked 30x40 chip"_s,
                            u"size_changed 60x80 cm chip"_s,
                            u"size_picked 40x50 radio"_s));
    EXPECT_EQ(m_builds.builds.size(), 3U);
    EXPECT_EQ(m_notified, 3);
}

TEST_F(CanvasSizesControllerTest, AddsTypedSizesOnce)
{
    CanvasSizesController &controller = make(std::nullopt, 200, 300);
    // Side order does not matter for typed sizes, so 50×40 is the table's 40×50 and is not added
    // again. 45×45 is new, but only once.
    controller.addOtherSize(50, 40);
    EXPECT_THAT(controller.otherSizes(kCm), IsEmpty());
    EXPECT_EQ(controller.picked(), CanvasSize(40, 50, kCm));

    controller.addOtherSize(45, 45);
    controller.addOtherSize(45, 45);
    EXPECT_THAT(controller.otherSizes(kCm), ElementsAre(CanvasSize(45, 45, kCm)));
    EXPECT_EQ(controller.chips().last(), CanvasSize(45, 45, kCm));
    EXPECT_EQ(controller.picked(), CanvasSize(45, 45, kCm));
    EXPECT_THAT(m_analytics.events, ElementsAre(u"size_changed 45x45 cm other"_s));
}

TEST_F(CanvasSizesControllerTest, SetUnitKeepsTheKitSizeAndPickedPosition)
{
    CanvasSizesController &controller = make(CanvasSize(40, 50, kCm), 200, 300);
    // The kit size keeps its unit and place; the other size, 40×60 cm, becomes its nearest in the
    // inch table, 16×20. Switching units is not reported as an event.
    controller.setUnit(kInch);
    EXPECT_THAT(controller.shown(),
                ElementsAre(CanvasSize(16, 20, kInch), CanvasSize(40, 50, kCm)));
    EXPECT_EQ(controller.picked(), CanvasSize(40, 50, kCm));
    EXPECT_EQ(controller.chips().first(), CanvasSize(40, 50, kCm));
    EXPECT_THAT(m_analytics.events, IsEmpty());

    // without a kit the two shown sizes never land on the same candidate
    CanvasSizesController &other = make(std::nullopt, 200, 300);
    // Picks the first size, as the second is picked by default and would not show that the
    // position survives the switch.
    other.selectChip(CanvasSize(30, 40, kCm));
    other.setUnit(kInch);
    EXPECT_THAT(other.shown(), ElementsAre(CanvasSize(12, 16, kInch), CanvasSize(16, 20, kInch)));
    EXPECT_EQ(other.picked(), CanvasSize(12, 16, kInch));
}

TEST_F(CanvasSizesControllerTest, UsesThePickedSizeForTheKitOnce)
{
    CanvasSizesController &controller = make(CanvasSize(40, 50, kCm), 200, 300);
    controller.usePickedForKit(); // already the kit size
    controller.pick(CanvasSize(40, 60, kCm));
    controller.usePickedForKit();
    EXPECT_EQ(controller.kitSize(), CanvasSize(40, 60, kCm));
    // Closing is reported only if no size was used before, so use_size remains the last event
    // here.
    controller.reportClosed();
    EXPECT_THAT(m_analytics.events,
                ElementsAre(u"size_picked 40x60 radio"_s, u"action use_size"_s));

    CanvasSizesController &closed = make(std::nullopt);
    closed.reportClosed();
    EXPECT_EQ(m_analytics.events.last(), u"action close"_s);
}

TEST_F(CanvasSizesControllerTest, ViewOperationsWaitForTheFirstLayout)
{
    CanvasSizesController &controller = make(std::nullopt, 2000, 1000);
    // Until viewFor() or a move has supplied a pane size, there is no scale to work with: level
    // and rectangle are empty, and changes are ignored without an event.
    EXPECT_EQ(controller.view(), CanvasView(1000, 500, 800));
    EXPECT_EQ(controller.zoomLevel(), std::nullopt);
    EXPECT_EQ(controller.shownPictureRect(), std::nullopt);
    controller.setZoomLevel(0.5);
    controller.centerViewOn(QPointF(10, 10));
    EXPECT_EQ(controller.view(), CanvasView(1000, 500, 800));
    EXPECT_THAT(m_analytics.events, IsEmpty());
}

TEST_F(CanvasSizesControllerTest, ZoomLevelFollowsTheViewWidths)
{
    CanvasSizesController &controller = make(std::nullopt, 2000, 1000);
    const QSizeF pane(400, 200);
    controller.viewFor(pane);
    // widest shows the whole picture; narrowest lets a drill of the finer grid span 12 pixels
    const double widest = 2000;
    const double narrowest = 400.0 / 12 * controller.cropFor(CanvasSize(40, 50, kCm)).width
                             / controller.gridSizeFor(CanvasSize(40, 50, kCm)).columns;
    // Levels run from 0 at the widest to 1 at the narrowest and change the width by equal ratios,
    // so 0.5 is the geometric mean. 7 is clamped to 1.
    controller.setZoomLevel(0.5);
    EXPECT_NEAR(controller.view().width(), std::sqrt(narrowest * widest), 1e-9);
    EXPECT_NEAR(*controller.zoomLevel(), 0.5, 1e-12);
    controller.setZoomLevel(7);
    EXPECT_NEAR(controller.view().width(), narrowest, 1e-9);
    EXPECT_THAT(m_analytics.events, ElementsAre(u"view_moved slider"_s));
}

TEST_F(CanvasSizesControllerTest, ReportsTheFirstViewChangeOnly)
{
    CanvasSizesController &controller = make(std::nullopt, 2000, 1000);
    const QSizeF pane(400, 200);
    // the opening view is 800 wide at the centre; a drag right by 4000 hits the left edge
    EXPECT_TRUE(controller.moveView(QPointF(4000, 0), pane));
    EXPECT_DOUBLE_EQ(controller.view().centerX(), 400);
    EXPECT_FALSE(controller.moveView(QPointF(100, 0), pane)); // swallowed by the limit
    // Zooming by 2 about the pane's middle halves the width to 400 around (400, 500). It sends a
    // signal, but the analytics hear only of the first move.
    EXPECT_TRUE(controller.zoomView(2, QPointF(200, 100), pane));
    EXPECT_THAT(m_analytics.events, ElementsAre(u"view_moved drag"_s));
    EXPECT_EQ(controller.shownPictureRect(), QRectF(200, 400, 400, 200));
    EXPECT_EQ(m_notified, 2);
}

TEST_F(CanvasSizesControllerTest, DisposeDropsRunningBuildsQuietly)
{
    CanvasSizesController &controller = make(std::nullopt, 200, 300);
    ASSERT_EQ(m_builds.builds.size(), 2U);
    controller.dispose();
    EXPECT_TRUE(controller.picture().isNull());
    // The flag is shared with the running build, which is how dispose() tells it to stop. Outcomes
    // that still arrive are dropped: no grid, no failure mark, no signal.
    EXPECT_TRUE(m_builds.builds[0].options.cancelled->load());
    m_builds.succeed(0);
    m_builds.fail(1);
    EXPECT_EQ(controller.gridFor(CanvasSize(30, 40, kCm)), nullptr);
    EXPECT_FALSE(controller.gridFailed(CanvasSize(40, 50, kCm)));
    EXPECT_EQ(m_notified, 0);
}

TEST_F(CanvasSizesControllerTest, BuildsRealGridsInTheBackground)
{
    QByteArray rgba;
    // One pixel per drill of the 30×40 canvas, all of a single colour, so the grid must list just
    // that one and leave out the unused white.
    for (int i = 0; i < 120 * 160; ++i)
        rgba.append("\x40\x40\x40\xff", 4);
    PicturePixels pixels(rgba, 120, 160);
    CanvasSizesController controller(
        {0x404040, 0xFFFFFF}, std::nullopt, pixels, QImage(), DrillShape::Square, kCm, m_analytics);
    // WaitForMoreEvents sleeps until something is posted, so a finished build has to wake the
    // loop. The check inside ends the test if the 30×40 build has failed.
    while (controller.gridFor(CanvasSize(30, 40, kCm)) == nullptr
           || controller.gridFor(CanvasSize(40, 50, kCm)) == nullptr) {
        ASSERT_FALSE(controller.gridFailed(CanvasSize(30, 40, kCm)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const CanvasGrid *grid = controller.gridFor(CanvasSize(30, 40, kCm));
    EXPECT_EQ(grid->grid.columns, 120);
    EXPECT_THAT(grid->grid.colors, ElementsAre(0x404040));
}

TEST_F(CanvasSizesControllerTest, LoadsTheShaderOnceAndFallsBackToFlat)
{
    test::LogCapture log;
    CanvasSizesController &controller = make(std::nullopt);
    // Static, so the captureless lambda can count in it, and reset because it would keep its value
    // if the test were repeated in one process.
    static int loads = 0;
    loads = 0;
    const CanvasSizesController::ShaderLoader failing =
        []() -> QCoro::Task<std::shared_ptr<const DrillShaderProgram>> {
        ++loads;
        throw Error(u"no GPU"_s);
        // Not reached, but the keyword makes the lambda a coroutine, so the error travels through
        // the task instead of leaving the call itself.
        co_return std::shared_ptr<const DrillShaderProgram>();
    };
    // Both calls get the outcome of one load. A failure ends as a null program rather than an
    // exception.
    CanvasSizesController::ShaderFuture first = controller.drillShader(failing);
    CanvasSizesController::ShaderFuture second = controller.drillShader(failing);
    first.waitForFinished();
    EXPECT_EQ(first.result(), nullptr);
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(loads, 1);
    EXPECT_THAT(m_analytics.events, ElementsAre(u"shader_failed Error: no GPU"_s));
    EXPECT_THAT(log.lines(LogLevel::Warning),
                ElementsAre(u"The drills shader is unavailable, drawing flat: Error: no GPU"_s));
    controller.reportCloseup(false);
    EXPECT_EQ(m_analytics.events.last(), u"closeup square flat"_s);
}

} // namespace
} // namespace dazz
