/*
 * Covers the light that follows the pointer, the clock behind the twinkle, and the widget that
 * feeds both into the drill shader. Animation time comes from a stepping driver, so seconds pass
 * without waiting and with known lengths. The widget's tests read its state back from the uniform
 * slots: 9 for the round shape, 10 for the light's x and 12 for the time.
 */
#include "desktop/canvas_sizes/sparkling_drills.h"

#include <gmock/gmock.h>

#include "canvas_pages_support.h"
#include "desktop/canvas_sizes/drill_shader_program.h"
#include "desktop/canvas_sizes/frame_clock.h"
#include "desktop/canvas_sizes/tilt_light.h"
#include "run_task.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz {

TEST(TiltLightTest, FollowsThePointerAndRests)
{
    TiltLight light;
    int changes = 0;
    QObject::connect(&light, &TiltLight::changed, [&changes] { ++changes; });
    const QSizeF surface(1200, 800);
    light.follow(QPointF(600, 400), surface);
    EXPECT_NEAR(light.value().x(), 0.33333333, 1e-6);
    EXPECT_NEAR(light.value().y(), 0.41880342, 1e-6);
    const double centreX = light.value().x();
    // This point is past the right edge of the 1200-pixel surface and still moves the light, so
    // its value is not cut off at the edge.
    light.follow(QPointF(600 + 800, 400), surface);
    EXPECT_NEAR(light.value().x() - centreX, 1.9230769, 1e-6);
    light.rest();
    EXPECT_EQ(light.value(), QPointF(0, 0));
    light.rest();
    // Two moves and the first rest; resting again changes nothing and must not signal.
    EXPECT_EQ(changes, 3);
}

class TwinkleClockTest : public testing::Test
{
protected:
    test::SteppingAnimationDriver m_driver;
};

TEST_F(TwinkleClockTest, GoesOnFromWhereItStopped)
{
    TwinkleClock clock;
    EXPECT_FALSE(clock.isRunning());
    m_driver.step(500);
    EXPECT_EQ(clock.time(), 0);

    clock.setRunning(true);
    // Takes up the first frame after the start, so that only the three steps of 2.5 seconds count,
    // 7.5 in all.
    m_driver.step(0);
    for (int frame = 0; frame < 3; ++frame)
        m_driver.step(2500);
    EXPECT_NEAR(clock.time(), 7.5, 0.02);

    clock.setRunning(false);
    // These four seconds pass while the clock is stopped and must not show up later: after the
    // restart 7.5 goes on to 8.7.
    m_driver.step(4000);
    EXPECT_NEAR(clock.time(), 7.5, 0.02);

    clock.setRunning(true);
    m_driver.step(0);
    m_driver.step(1200);
    EXPECT_NEAR(clock.time(), 8.7, 0.02);
}

class SparklingDrillsTest : public testing::Test
{
protected:
    std::unique_ptr<SparklingDrills> make(bool twinkle)
    {
        // The functions read the fixture's members at each call, so a test can change m_shape and
        // see it at the next paint. The 40 cells across 400 pixels make cells of 10 pixels.
        DrillSource source{[this] { return &m_grid; },
                           [](QSizeF) { return CanvasView(20, 15, 40); },
                           [this] { return m_shape; },
                           [] { return false; }};
        auto drills = std::make_unique<SparklingDrills>(
            test::runTask(loadDrillShaderProgram()), source, m_light, twinkle);
        drills->resize(400, 300);
        return drills;
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    test::SteppingAnimationDriver m_driver;
    CanvasGrid m_grid = test::makeGrid(40, 30, {0xC03050, 0x3060C0});
    DrillShape m_shape = DrillShape::Square;
    TiltLight m_light;
};

TEST_F(SparklingDrillsTest, TwinklesOnlyWhileShownAndAllowed)
{
    auto still = make(false);
    still->show();
    m_driver.step(0);
    m_driver.step(1000);
    still->repaint();
    EXPECT_FALSE(still->clock().isRunning());
    EXPECT_EQ(still->uniforms().slots()[12], 0);

    auto drills = make(true);
    EXPECT_FALSE(drills->clock().isRunning()); // not shown yet
    drills->show();
    EXPECT_TRUE(drills->clock().isRunning());
    // the first frame after a start may carry time that passed while nothing ran
    m_driver.step(0);
    m_driver.step(0);
    drills->repaint();
    const float started = drills->uniforms().slots()[12];
    m_driver.step(2000);
    drills->repaint();
    // Compared as a difference, because the clock may not stand at zero after its first frames.
    EXPECT_NEAR(drills->uniforms().slots()[12] - started, 2.0, 0.02);
    drills->hide();
    EXPECT_FALSE(drills->clock().isRunning());
    drills->show();
    drills->setTwinkle(false);
    EXPECT_FALSE(drills->clock().isRunning());
}

TEST_F(SparklingDrillsTest, RepaintsWithTheLightAndTheShape)
{
    auto drills = make(false);
    drills->show();
    // Lets the paints caused by showing the widget happen while the old shape and light still
    // hold.
    settle();
    drills->repaint();
    EXPECT_EQ(drills->uniforms().slots()[9], 0);
    m_shape = DrillShape::Round;
    m_light.follow(QPointF(200, 150), QSizeF(400, 300));
    drills->repaint();
    EXPECT_EQ(drills->uniforms().slots()[9], 1);
    EXPECT_NEAR(drills->uniforms().slots()[10], 0.3333F, 1e-3);
    // One composition for the first look and one for the shape and the light together, as both
    // changed before a single repaint.
    EXPECT_EQ(drills->shader().compositions(), 2);
}

} // namespace dazz
