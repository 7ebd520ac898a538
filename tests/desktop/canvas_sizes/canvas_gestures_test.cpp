/*
 * Tests how pointer, wheel and touch input becomes pans, zooms, taps and glides, and how the zoom
 * control and the small picture map move the shared view. The gesture tests record what the layer
 * reports through its callbacks and need no controller. The other two fixtures work on a
 * controller, which has no zoom level or map frame until viewFor has been given a pane size.
 * Glides and eased steps advance only when the test steps the driver, and mouse events carry their
 * own timestamps, so those speeds do not depend on the machine.
 */
#include <cmath>

#include <gmock/gmock.h>

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "canvas_page_fixture.h"
#include "desktop/canvas_sizes/canvas_view_gestures.h"
#include "desktop/canvas_sizes/canvas_zoom_control.h"
#include "desktop/canvas_sizes/picture_map.h"
#include "desktop/canvas_sizes/view_glide.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {

namespace {

// The timestamp is set by hand because release speed is judged from it. The buttons argument is
// what is still held after the event, so the last release passes NoButton. The position is local
// to the widget.
void sendMouse(QWidget &to,
               QEvent::Type type,
               QPointF at,
               qint64 ms,
               Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, at, to.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(static_cast<quint64>(ms));
    QCoreApplication::sendEvent(&to, &event);
}

// Carries both a pixel and an angle distance; a plain mouse wheel is imitated by leaving the
// pixels null.
void sendWheel(QWidget &to, QPoint pixels, QPoint angle)
{
    QWheelEvent event(QPointF(50, 40),
                      QPointF(50, 40),
                      pixels,
                      angle,
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(&to, &event);
}

// A touch screen of the test's own; Qt keeps it for the whole run.
QPointingDevice *touchScreen()
{
    // Made on first use and shared by the touch tests, so each of them lifts its fingers before it
    // ends; a finger left down would carry over into the next.
    static QPointingDevice *device =
        QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

} // namespace

// Records each callback of a gesture layer. The glide and the recording fields are declared before
// the layer, as it takes a reference to the glide and its callbacks write to the fields; members
// are built in that order and destroyed in reverse.
class CanvasGesturesTest : public test::CanvasPageTest
{
protected:
    CanvasGesturesTest()
    {
        m_layer.resize(200, 160);
        m_layer.show();
    }

    // a quick drag to the right: 100 px in 50 ms
    void fling(qint64 startMs = 1000)
    {
        // The speed is 2000 px/s. The first move, to 60, only crosses the slop, so four moves of
        // 20 px are reported, 80 in all. The release repeats the last move's place and time, so
        // the pointer has not rested.
        sendMouse(m_layer, QEvent::MouseButtonPress, {40, 80}, startMs);
        for (int i = 1; i <= 5; ++i) {
            sendMouse(m_layer, QEvent::MouseMove, {40.0 + 20 * i, 80}, startMs + 10 * i);
        }
        sendMouse(m_layer, QEvent::MouseButtonRelease, {140, 80}, startMs + 50, Qt::NoButton);
    }

    ViewGlide m_glide;
    std::vector<QPointF> m_moves;
    std::vector<double> m_zooms;
    std::vector<QPointF> m_focals;
    // What the pan callback answers. False means the view could not move, which ends a running
    // glide.
    bool m_moveChanges = true;
    int m_taps = 0;
    CanvasViewGestures m_layer{m_glide,
                               [this](QPointF offset, QSizeF) {
                                   m_moves.push_back(offset);
                                   return m_moveChanges;
                               },
                               [this](double factor, QPointF focal, QSizeF) {
                                   m_zooms.push_back(factor);
                                   m_focals.push_back(focal);
                                   return true;
                               },
                               [this] { ++m_taps; },
                               new QWidget};
};

TEST_F(CanvasGesturesTest, TheWheelZoomsByEPerThreeHundredPixels)
{
    // The factor is exp(pixels / 300), so 300 px towards the user give 1/e, about 0.37, and the
    // same distance back undoes it.
    sendWheel(m_layer, QPoint(0, -300), QPoint(0, -360)); // scrolled towards the user
    sendWheel(m_layer, QPoint(0, 300), QPoint(0, 360));
    // Without pixels the angle counts: one notch of 120 equals 100 px, hence exp(-1/3), about
    // 0.72.
    sendWheel(m_layer, QPoint(), QPoint(0, -120)); // one notch of a mouse wheel
    // An empty wheel event still reaches the zoom callback, with a factor of 1 that changes
    // nothing.
    sendWheel(m_layer, QPoint(), QPoint(0, 0));
    ASSERT_EQ(m_zooms.size(), 4U);
    EXPECT_NEAR(m_zooms[0], 1 / std::exp(1.0), 1e-9);
    EXPECT_NEAR(m_zooms[1], std::exp(1.0), 1e-9);
    EXPECT_NEAR(m_zooms[2], std::exp(-1.0 / 3), 1e-9);
    EXPECT_EQ(m_zooms[3], 1);
}

TEST_F(CanvasGesturesTest, DragsStartAfterSixPixels)
{
    sendMouse(m_layer, QEvent::MouseButtonPress, {40, 80}, 0);
    // 5 px from the press stays inside the slop and reports nothing.
    sendMouse(m_layer, QEvent::MouseMove, {45, 80}, 10);
    EXPECT_TRUE(m_moves.empty());
    // 7 px crosses the slop, but this event only starts the drag. Panning counts from here, so the
    // next move reports (3, 3) and not (10, 3), and the view does not jump.
    sendMouse(m_layer, QEvent::MouseMove, {47, 80}, 20);
    sendMouse(m_layer, QEvent::MouseMove, {50, 83}, 30);
    EXPECT_THAT(m_moves, ElementsAre(QPointF(3, 3)));
    // 470 ms after the last move, long enough for the speed to count as zero.
    sendMouse(m_layer, QEvent::MouseButtonRelease, {50, 83}, 500, Qt::NoButton);
    EXPECT_FALSE(m_glide.isRunning()); // the pointer rested before it lifted
    EXPECT_EQ(m_taps, 0);
}

TEST_F(CanvasGesturesTest, AQuickReleaseGlidesUntilTheLimit)
{
    fling();
    ASSERT_TRUE(m_glide.isRunning());
    // A first frame of no length; the moves are cleared after it so that the next two entries
    // belong to one 16 ms frame each.
    m_driver.step(0);
    m_moves.clear();
    m_driver.step(16);
    m_driver.step(16);
    ASSERT_EQ(m_moves.size(), 2U);
    EXPECT_GT(m_moves[0].x(), 0);
    EXPECT_EQ(m_moves[0].y(), 0);
    EXPECT_LT(m_moves[1].x(), m_moves[0].x()); // slowing down
    m_moveChanges = false;                     // the view reached its limit
    m_driver.step(16);
    EXPECT_FALSE(m_glide.isRunning());
    // The refused move was still reported once; the glide stops on its answer.
    EXPECT_EQ(m_moves.size(), 3U);
}

TEST_F(CanvasGesturesTest, AGlideEndsBelowTwentyPixelsPerSecond)
{
    fling();
    m_driver.step(0);
    // The cap of 100 frames, 1.6 s, keeps a glide that never ends from hanging the test. The
    // expected end is near 0.92 s, about 58 frames.
    for (int frame = 0; frame < 100 && m_glide.isRunning(); ++frame)
        m_driver.step(16);
    EXPECT_FALSE(m_glide.isRunning());
    double travelled = 0;
    for (const QPointF &move : m_moves)
        travelled += move.x();
    // 80 px dragged past the slop; then 2000 px/s decays to 20 px/s after ln(100)/5 s,
    // (2000 − 20) / 5 px further
    EXPECT_NEAR(travelled - 80, 396, 4);
}

TEST_F(CanvasGesturesTest, NoGlideAfterASecondPointer)
{
    sendMouse(m_layer, QEvent::MouseButtonPress, {40, 80}, 0);
    sendMouse(m_layer, QEvent::MouseMove, {60, 80}, 10);
    // A second held button plays the second pointer. The times stay as short as in a fling, so
    // only that pointer can be what prevents the glide.
    sendMouse(m_layer, QEvent::MouseButtonPress, {90, 80}, 15, Qt::LeftButton | Qt::RightButton);
    sendMouse(m_layer, QEvent::MouseMove, {100, 80}, 20);
    // The left button is still down here; the gesture ends with the next release.
    sendMouse(m_layer, QEvent::MouseButtonRelease, {100, 80}, 25, Qt::LeftButton);
    sendMouse(m_layer, QEvent::MouseButtonRelease, {110, 80}, 30, Qt::NoButton);
    EXPECT_FALSE(m_glide.isRunning());
}

TEST_F(CanvasGesturesTest, ATapOnAGlidingPaneOnlyStopsIt)
{
    fling();
    ASSERT_TRUE(m_glide.isRunning());
    // The driver is not stepped, so the glide is still running when this press lands. The press
    // stops it and uses up the tap; the next press finds a resting pane and counts.
    sendMouse(m_layer, QEvent::MouseButtonPress, {100, 80}, 2000);
    sendMouse(m_layer, QEvent::MouseButtonRelease, {100, 80}, 2050, Qt::NoButton);
    EXPECT_FALSE(m_glide.isRunning());
    EXPECT_EQ(m_taps, 0);
    sendMouse(m_layer, QEvent::MouseButtonPress, {100, 80}, 3000);
    sendMouse(m_layer, QEvent::MouseButtonRelease, {100, 80}, 3050, Qt::NoButton);
    EXPECT_EQ(m_taps, 1);
}

TEST_F(CanvasGesturesTest, TwoFingersZoomAboutTheirMidpointFollowItAndNeverGlide)
{
    // The sequence object sends its event when the statement ends, so each line is one touch
    // event. A finger that does not move has to be listed as stationary to stay part of it.
    QTest::touchEvent(&m_layer, touchScreen()).press(0, {60, 80});
    QTest::touchEvent(&m_layer, touchScreen()).stationary(0).press(1, {140, 80});
    EXPECT_TRUE(m_moves.empty()) << "a second finger does not move the view";
    // spread apart about the same midpoint: 40 px from it, then 60
    QTest::touchEvent(&m_layer, touchScreen()).move(0, {40, 80}).move(1, {160, 80});
    // The factor is the new distance from the midpoint over the old one, 60 / 40.
    ASSERT_THAT(m_zooms, ElementsAre(1.5));
    EXPECT_THAT(m_focals, ElementsAre(QPointF(100, 80)));
    EXPECT_TRUE(m_moves.empty());
    // both move on together: a pan by the midpoint's move, no zoom
    QTest::touchEvent(&m_layer, touchScreen()).move(0, {50, 100}).move(1, {170, 100});
    // The midpoint went from (100, 80) to (110, 100). With the spread unchanged the zoom callback
    // is not called at all, not even with a factor of 1.
    EXPECT_THAT(m_moves, ElementsAre(QPointF(10, 20)));
    EXPECT_EQ(m_zooms.size(), 1U);
    QTest::touchEvent(&m_layer, touchScreen()).release(0, {50, 100}).release(1, {170, 100});
    EXPECT_FALSE(m_glide.isRunning());
    EXPECT_EQ(m_taps, 0);
}

TEST_F(CanvasGesturesTest, OneFingerDragsAndTapsAsTheMouseDoes)
{
    // The same path as in the mouse test on the slop, so both inputs must give the same single
    // move.
    QTest::touchEvent(&m_layer, touchScreen()).press(0, {40, 80});
    QTest::touchEvent(&m_layer, touchScreen()).move(0, {45, 80});
    EXPECT_TRUE(m_moves.empty()) << "inside the slop";
    QTest::touchEvent(&m_layer, touchScreen()).move(0, {47, 80});
    QTest::touchEvent(&m_layer, touchScreen()).move(0, {50, 83});
    EXPECT_THAT(m_moves, ElementsAre(QPointF(3, 3)));
    QTest::touchEvent(&m_layer, touchScreen()).release(0, {50, 83});
    EXPECT_EQ(m_taps, 0);
    m_glide.stop(); // the drag's timing was the machine's own: a glide may have begun

    // a tap counts once: no mouse press is made from the finger as well
    QTest::touchEvent(&m_layer, touchScreen()).press(0, {100, 80});
    QTest::touchEvent(&m_layer, touchScreen()).release(0, {100, 80});
    // Lets any mouse event made from the touch arrive before counting, or a doubled tap would go
    // unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_taps, 1);
    // and the mouse still works after it
    sendMouse(m_layer, QEvent::MouseButtonPress, {100, 80}, 5000);
    sendMouse(m_layer, QEvent::MouseButtonRelease, {100, 80}, 5050, Qt::NoButton);
    EXPECT_EQ(m_taps, 2);
}

TEST_F(CanvasGesturesTest, TheFingerLeftOfAPinchPansWithoutAJump)
{
    QTest::touchEvent(&m_layer, touchScreen()).press(0, {60, 80});
    QTest::touchEvent(&m_layer, touchScreen()).stationary(0).press(1, {140, 80});
    // The midpoint falls from (100, 80) to the finger at (60, 80). Panning must start afresh from
    // that finger, or the view would leap 40 px.
    QTest::touchEvent(&m_layer, touchScreen()).stationary(0).release(1, {140, 80});
    EXPECT_TRUE(m_moves.empty()) << "the midpoint jumped to the finger left, the view did not";
    // 3 px is below the slop of a fresh drag, yet it is reported.
    QTest::touchEvent(&m_layer, touchScreen()).move(0, {63, 80});
    EXPECT_THAT(m_moves, ElementsAre(QPointF(3, 0))) << "no slop once a pinch began";
    QTest::touchEvent(&m_layer, touchScreen()).release(0, {63, 80});
    EXPECT_FALSE(m_glide.isRunning());
    EXPECT_EQ(m_taps, 0);
    EXPECT_TRUE(m_zooms.empty());
}

class CanvasZoomControlTest : public test::CanvasPageTest
{
protected:
    // Makes the controller, gives it a pane size and then builds the control, so a test calls this
    // before it touches the controller or level(). The fixture owns the control; the reference is
    // good until the next call.
    CanvasZoomControl &control(bool animationsDisabled = false)
    {
        makeController();
        m_controller->viewFor(QSizeF(400, 300)); // a pane was laid out
        m_control = std::make_unique<CanvasZoomControl>(
            *m_controller, m_locale, CanvasSizesColors::current(), animationsDisabled);
        m_control->resize(320, 44);
        m_control->show();
        settle();
        return *m_control;
    }

    // Levels run from 0 to 1, so -1 stands for no level yet and fails the comparisons made here.
    double level() const { return m_controller->zoomLevel().value_or(-1); }

    std::unique_ptr<CanvasZoomControl> m_control;
};

TEST_F(CanvasZoomControlTest, ShowsTheRealLevelAfterThePanesLayOutAndResize)
{
    makeController();
    // built before any pane has its size, as the page builds it
    CanvasZoomControl zoom(*m_controller, m_locale, CanvasSizesColors::current(), false);
    zoom.resize(320, 44);
    zoom.show();
    settle();
    // With no pane size there is no level to show, so the slider is disabled rather than placed at
    // a guess.
    auto *slider = test::child<CanvasZoomSlider>(zoom, u"zoomSlider"_s);
    EXPECT_FALSE(slider->isEnabled());

    for (const QSizeF pane : {QSizeF(400, 300), QSizeF(900, 700), QSizeF(260, 500)}) {
        SCOPED_TRACE(pane.width());
        m_controller->viewFor(pane); // a pane paints at its new size
        settle();
        ASSERT_TRUE(m_controller->zoomLevel().has_value());
        EXPECT_TRUE(slider->isEnabled());
        // The slider works in whole thousandths: a level of 0.25 is shown as 250.
        EXPECT_EQ(slider->value(), int(std::lround(level() * 1000)));
    }
}

TEST_F(CanvasZoomControlTest, StepsEaseToTheLevelAndStopAtTheEnd)
{
    CanvasZoomControl &zoom = control();
    // A full step is 0.2, so from 0.9 it would pass the end and is cut to 1.0.
    m_controller->setZoomLevel(0.9);
    auto *in = test::child<QToolButton>(zoom, u"zoomInButton"_s);
    auto *out = test::child<QToolButton>(zoom, u"zoomOutButton"_s);
    EXPECT_TRUE(in->isEnabled());
    QTest::mouseClick(in, Qt::LeftButton);
    // The animation takes its start from this empty frame; the following steps then add 110 and
    // 200 ms, more than it needs.
    m_driver.step(0);
    m_driver.step(110);
    EXPECT_GT(level(), 0.95); // eased out: most of the way at half time
    EXPECT_LT(level(), 1.0);
    m_driver.step(200);
    EXPECT_NEAR(level(), 1.0, 1e-9);
    EXPECT_FALSE(zoom.isStepping());
    EXPECT_FALSE(in->isEnabled());
    // Setting the level directly updates the buttons too, without a click or a driver step.
    m_controller->setZoomLevel(0.0);
    EXPECT_FALSE(out->isEnabled());
}

TEST_F(CanvasZoomControlTest, AnotherHandStopsAStep)
{
    CanvasZoomControl &zoom = control();
    m_controller->setZoomLevel(0.2);
    QTest::mouseClick(test::child<QToolButton>(zoom, u"zoomInButton"_s), Qt::LeftButton);
    m_driver.step(0);
    m_driver.step(50);
    ASSERT_TRUE(zoom.isStepping());
    auto *slider = test::child<CanvasZoomSlider>(zoom, u"zoomSlider"_s);
    // Pressing the slider's middle asks for 0.5, while the running step was heading from 0.2 to
    // 0.4. The press cancels the step and sets its own level.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 22));
    EXPECT_FALSE(zoom.isStepping());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 22));
    EXPECT_NEAR(level(), 0.5, 0.01);
    // Time enough for the old step to finish if it were still alive; the level has to stay where
    // the press put it.
    m_driver.step(200);
    EXPECT_NEAR(level(), 0.5, 0.01);
}

TEST_F(CanvasZoomControlTest, JumpsWithoutAnimations)
{
    CanvasZoomControl &zoom = control(true);
    m_controller->setZoomLevel(0.3);
    QTest::mouseClick(test::child<QToolButton>(zoom, u"zoomOutButton"_s), Qt::LeftButton);
    // 0.3 less one step of 0.2, reached in the click itself as the driver is never stepped.
    EXPECT_NEAR(level(), 0.1, 1e-9);
    EXPECT_FALSE(zoom.isStepping());
}

class PictureMapTest : public test::CanvasPageTest
{
protected:
    PictureMapTest()
    {
        // A picture of 900 by 600 in a box of 324 by 200 is bound by the height: the scale is 200
        // / 600, one third, and the map becomes 300 by 200.
        makeController(std::nullopt, 900, 600);
        m_map = std::make_unique<PictureMap>(*m_controller, QSizeF(324, 200));
        m_map->show();
    }

    std::unique_ptr<PictureMap> m_map;
};

TEST_F(PictureMapTest, KeepsTheFrameVisibleAndInside)
{
    // No pane has been laid out yet, so there is no view to frame.
    EXPECT_EQ(PictureMap::frameOn(*m_controller, m_map->mapSize()), std::nullopt);
    EXPECT_EQ(m_map->mapSize(), QSizeF(300, 200));
    const QSizeF pane(400, 300);
    m_controller->viewFor(pane);
    m_controller->setZoomLevel(1.0);
    // This point lies at (1, 1) on the map. A frame of the least size, 14 px, centred there would
    // start at -6, so it has to be pushed inside.
    m_controller->centerViewOn(QPointF(3, 3)); // the picture's corner
    const auto frame = PictureMap::frameOn(*m_controller, m_map->mapSize());
    ASSERT_TRUE(frame);
    EXPECT_GE(frame->width(), 14);
    EXPECT_GE(frame->height(), 14);
    EXPECT_GE(frame->left(), 0);
    EXPECT_GE(frame->top(), 0);
}

TEST_F(PictureMapTest, GrabsTheFrameNearItAndJumpsFurtherOff)
{
    const QSizeF pane(400, 300);
    m_controller->viewFor(pane);
    m_controller->setZoomLevel(0.6);
    const auto frame = PictureMap::frameOn(*m_controller, m_map->mapSize());
    ASSERT_TRUE(frame);
    const QPointF centre = m_controller->viewFor(pane).pictureRect(pane).center();

    // 5 pixels right of the frame: grabbed, the view stays
    const QPoint near(int(frame->right() + 5), int(frame->center().y()));
    QTest::mousePress(m_map.get(), Qt::LeftButton, {}, near);
    EXPECT_EQ(m_controller->viewFor(pane).pictureRect(pane).center(), centre);
    QTest::mouseMove(m_map.get(), near + QPoint(0, 10));
    QTest::mouseRelease(m_map.get(), Qt::LeftButton, {}, near + QPoint(0, 10));
    // Dragging the frame 10 px on the map moves the view by 10 divided by one third, 30 px of the
    // picture.
    EXPECT_NEAR(m_controller->viewFor(pane).pictureRect(pane).center().y() - centre.y(),
                10 / m_map->mapScale(),
                1e-6);

    // 9 pixels off: the view jumps to the press
    const auto moved = PictureMap::frameOn(*m_controller, m_map->mapSize());
    const QPoint far(int(moved->right() + 9), int(moved->center().y()));
    QTest::mousePress(m_map.get(), Qt::LeftButton, {}, far);
    QTest::mouseRelease(m_map.get(), Qt::LeftButton, {}, far);
    // A press out of reach centres the view on that spot: the map's x times three is the picture's
    // x.
    EXPECT_NEAR(m_controller->viewFor(pane).pictureRect(pane).center().x(),
                far.x() / m_map->mapScale(),
                1e-6);
}

} // namespace dazz
