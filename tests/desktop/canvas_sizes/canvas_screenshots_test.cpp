/*
 * Draws the sample picture in square and in round drills and writes the results as PNG files. For
 * each shape, one SparklingDrills widget is saved under two light positions, then two
 * DrillGridView widgets are saved, one close up and one with the whole picture. The widgets get
 * their grid, view and shape through the callbacks of a DrillSource, and the animation driver is
 * stepped by hand between the light's move and the picture.
 */
#include <gmock/gmock.h>

#include <QDir>

#include "canvas_pages_support.h"
#include "dazz_build_paths.h"
#include "desktop/canvas_sizes/drill_grid_view.h"
#include "desktop/canvas_sizes/sparkling_drills.h"
#include "desktop/canvas_sizes/tilt_light.h"
#include "run_task.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

void saveShot(QWidget &widget, const QString &name)
{
    const QDir dir(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(u"."_s));
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir.filePath(name + u".png"_s)));
}

} // namespace

// Pictures of the drill drawing for people to look at; they assert nothing about pixels.
TEST(CanvasDrawingScreenshotsTest, WritesFlatAndSparklingDrills)
{
    test::SteppingAnimationDriver driver;
    for (const DrillShape shape : {DrillShape::Square, DrillShape::Round}) {
        const CanvasGrid grid = test::sampleGrid(600, 400, 400, 300, shape);
        const QString shapeName = drillShapeName(shape);
        // A drill covers crop.width / columns picture pixels. Times 800 / 14, this is the width of
        // about 57 drills, so each is some 14 pixels wide in the 800-pixel widget.
        const double width = grid.crop.width / grid.grid.columns * 800 / 14;
        const CanvasView close(300, 200, width);
        // The callback keeps a reference to grid, which outlives the widgets declared after it.
        DrillSource source{[&grid] { return &grid; },
                           [close](QSizeF) { return close; },
                           [shape] { return shape; },
                           [] { return false; }};
        TiltLight light;
        SparklingDrills drills(test::runTask(loadDrillShaderProgram()), source, light, true);
        drills.resize(800, 500);
        drills.show();
        light.follow(QPointF(200, 120), QSizeF(800, 500));
        driver.step(0);
        driver.step(700);
        saveShot(drills, u"drills_sparkling_%1_a"_s.arg(shapeName));
        light.follow(QPointF(650, 420), QSizeF(800, 500));
        driver.step(1300);
        saveShot(drills, u"drills_sparkling_%1_b"_s.arg(shapeName));

        DrillSource flat = source;
        flat.view = [close](QSizeF) { return close; };
        DrillGridView view(flat);
        view.resize(800, 500);
        view.show();
        saveShot(view, u"drills_flat_%1"_s.arg(shapeName));
        DrillSource whole = source;
        // Centred on the 600×400 picture and as wide as it is.
        whole.view = [](QSizeF) { return CanvasView(300, 200, 600); };
        DrillGridView wide(whole);
        wide.resize(800, 500);
        wide.show();
        saveShot(wide, u"drills_flat_whole_%1"_s.arg(shapeName));
    }
}

} // namespace dazz
