/*
 * Opens the close-up page on a controller, drives it with pointer events and button clicks, and
 * reads the result back from its geometry, its named child widgets and the recorded analytics.
 * Each test makes the controller before it opens a page, since opening dereferences it. Crop, grid
 * and drill shape are asked of the controller, view and light of the page. The page is built on a
 * reference to the controller, so a test that replaces the controller destroys its page first.
 */
#include "desktop/canvas_sizes/canvas_closeup_page.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "canvas_page_fixture.h"
#include "desktop/canvas_sizes/canvas_view_gestures.h"
#include "desktop/canvas_sizes/drill_grid_view.h"
#include "desktop/canvas_sizes/drill_shader_program.h"
#include "desktop/canvas_sizes/sparkling_drills.h"
#include "desktop/canvas_sizes/tilt_light.h"
#include "log_capture.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

namespace dazz {

namespace {

constexpr auto kCm = SizeMeasureUnit::Cm;

} // namespace

class CanvasCloseupPageTest : public test::CanvasPageTest
{
protected:
    // Needs a controller already made. With the empty default loader the page gets a working
    // shader program by itself; a test passes a loader to make that fail. Resizing, showing and
    // settling come before the return because callers read sizes, insets and visibility straight
    // away. The caller owns the page.
    std::unique_ptr<CanvasCloseupPage> open(std::optional<KitCloseup> kit = std::nullopt,
                                            CanvasCloseupPage::ShaderLoader loader = {},
                                            QSize size = {900, 640})
    {
        auto page = std::make_unique<CanvasCloseupPage>(
            *m_controller,
            m_size,
            u"40×50 cm"_s,
            std::move(kit),
            [this] { ++m_closed; },
            m_locale,
            false,
            std::move(loader));
        page->resize(size);
        page->show();
        settle();
        return page;
    }

    // Width of one drill cell on screen. Surface width over view width is the scale; times the
    // crop's width it gives the canvas on screen, which the columns divide. A 900 px page showing
    // a view 450 wide has scale 2, so a crop 700 wide with 100 columns gives 14 px cells.
    double cellPixels(CanvasCloseupPage &page) const
    {
        const QSizeF surface = page.size();
        const CanvasView view = page.viewFor(surface);
        const CropRect crop = m_controller->cropFor(m_size);
        return surface.width() / view.width() * crop.width
               / m_controller->gridSizeFor(m_size).columns;
    }

    CanvasSize m_size{40, 50, kCm};
    int m_closed = 0;
};

TEST_F(CanvasCloseupPageTest, DrawsFlatWhenTheProgramFailsAndSaysSoOnce)
{
    // Has to exist before the page opens, as the warning it counts comes while the page loads its
    // program.
    test::LogCapture log;
    makeController();
    auto page = open(std::nullopt, [] { return loadDrillShaderProgram(u":/none.frag"_s); });
    EXPECT_FALSE(page->isSparkling());
    EXPECT_NE(qobject_cast<DrillGridView *>(page->drawing()), nullptr);
    EXPECT_EQ(log.lines(LogLevel::Warning).size(), 1);
    // Counted, not just found, so a second report for the same failure would break the test.
    EXPECT_EQ(m_analytics.events.filter(u"shader_failed"_s).size(), 1);
    EXPECT_THAT(m_analytics.events, Contains(u"closeup square flat"_s));
    EXPECT_FALSE(test::child<QWidget>(*page, u"closeupLightHint"_s)->isVisible());
}

TEST_F(CanvasCloseupPageTest, SparklesOnceTheProgramCameAndFollowsThePointer)
{
    makeController();
    auto page = open();
    ASSERT_TRUE(page->isSparkling());
    EXPECT_THAT(m_analytics.events, Contains(u"closeup square shader"_s));
    QMouseEvent hover(QEvent::MouseMove,
                      QPointF(450, 320),
                      QPointF(450, 320),
                      Qt::NoButton,
                      Qt::NoButton,
                      Qt::NoModifier);
    // Sent straight to the gesture layer, so the result does not depend on where the real pointer
    // is.
    QCoreApplication::sendEvent(page->gestures(), &hover);
    // The middle of the 900 px width tilts the light to a third, not to zero.
    EXPECT_NEAR(page->light().value().x(), 1.0 / 3.0, 1e-6);
    EXPECT_TRUE(test::child<QWidget>(*page, u"closeupLightHint"_s)->isVisible());
    EXPECT_EQ(test::child<QLabel>(*page, u"closeupLightHintText"_s)->text(),
              u"Move the pointer to see the sparkle"_s);
}

TEST_F(CanvasCloseupPageTest, OpensWithFourteenPixelCellsAndKeepsTheZoomLimits)
{
    makeController();
    auto page = open();
    EXPECT_NEAR(cellPixels(*page), 14, 1e-6);
    const QSizeF surface = page->size();
    // Far more steps than needed: from 14 px the cells pass 21, 31.5 and 47.25, and the fourth
    // step would reach 70.9, so the limit of 48 has to hold from there on.
    for (int i = 0; i < 40; ++i)
        page->setView(page->viewFor(surface).zoomed({450, 320}, surface, 1.5), surface);
    EXPECT_NEAR(cellPixels(*page), 48, 1e-6);
    for (int i = 0; i < 60; ++i)
        page->setView(page->viewFor(surface).zoomed({450, 320}, surface, 0.5), surface);
    // the whole canvas fits: its height fills the page
    const CropRect crop = m_controller->cropFor(m_size);
    // The view's height follows from its width and the page's proportions; at the lower limit it
    // equals the crop's height.
    const CanvasView whole = page->viewFor(surface);
    EXPECT_NEAR(whole.width() * surface.height() / surface.width(), crop.height, 1e-6);
    // setView answers false when the limit leaves the view as it was, which is how a caller learns
    // that the end is reached.
    EXPECT_FALSE(page->setView(whole.zoomed({450, 320}, surface, 0.5), surface));
}

TEST_F(CanvasCloseupPageTest, AKitCloseupFitsTheCanvasBetweenTheBars)
{
    makeController(CanvasSize(40, 50, kCm));
    bool compared = false;
    // The first callback runs on the compare button. The last flag picks the wording of the note
    // checked at the end.
    auto page = open(KitCloseup{[&compared] { compared = true; }, {}, true});
    const CloseupGeometry g = page->geometry();
    EXPECT_GT(g.topInset, 40);
    EXPECT_GT(g.bottomInset, 60);
    const QSizeF surface = page->size();
    const CanvasView view = page->viewFor(surface);
    const double scale = surface.width() / view.width();
    // The canvas takes exactly the height the bars leave. With insets above 40 and 60 on a 640 px
    // page that is less than 540 px.
    EXPECT_NEAR(g.canvas.height() * scale, surface.height() - g.topInset - g.bottomInset, 1e-6);
    EXPECT_FALSE(test::child<QPushButton>(*page, u"closeupCropButton"_s)->isEnabled());
    QTest::mouseClick(test::child<QPushButton>(*page, u"closeupCompareButton"_s), Qt::LeftButton);
    EXPECT_TRUE(compared);
    EXPECT_THAT(test::child<QLabel>(*page, u"closeupKitNote"_s)->text().toStdString(),
                HasSubstr("fully drilled"));
}

TEST_F(CanvasCloseupPageTest, TheShapeSwitchRebuildsWithTheOtherShape)
{
    makeController();
    auto page = open();
    QTest::mouseClick(test::child<QPushButton>(*page, u"closeupRoundOption"_s), Qt::LeftButton);
    settle();
    // The choice is stored in the controller, not just in the page, so it outlives the close-up.
    EXPECT_EQ(m_controller->shape(), DrillShape::Round);
    EXPECT_EQ(test::child<QLabel>(*page, u"closeupShapeLine"_s)->text(), u"Round drills, 2.8 mm"_s);
    QTest::mouseClick(test::child<QToolButton>(*page, u"closeupCloseButton"_s), Qt::LeftButton);
    EXPECT_EQ(m_closed, 1);
}

// Pictures of the close-up for people to look at.
TEST_F(CanvasCloseupPageTest, WritesScreenshots)
{
    // Two languages, two themes and four pictures each make 16 files. Nothing is asserted here;
    // language and theme are set before a page is built so that it starts with them.
    for (const QString &language : {u"en"_s, u"de"_s}) {
        setLanguage(language);
        for (const bool dark : {false, true}) {
            applyTheme(*qApp, dark ? appThemeDark() : appThemeLight());
            // Gives names such as closeup_a_dark_en.
            const QString suffix = u"_%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s, language);
            makeController();
            auto page = open();
            QMouseEvent hover(QEvent::MouseMove,
                              QPointF(250, 180),
                              QPointF(250, 180),
                              Qt::NoButton,
                              Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(page->gestures(), &hover);
            // Time is stepped by hand, so each picture shows the light at a fixed moment of its
            // movement and repeated runs stay comparable.
            m_driver.step(0);
            m_driver.step(400);
            saveShot(*page, u"closeup_a"_s + suffix);
            QMouseEvent later(QEvent::MouseMove,
                              QPointF(700, 500),
                              QPointF(700, 500),
                              Qt::NoButton,
                              Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(page->gestures(), &later);
            m_driver.step(1500);
            saveShot(*page, u"closeup_b"_s + suffix);
            // The page holds a reference to the controller and must be gone before that is
            // disposed of and replaced.
            page.reset();

            // the program is loaded once per controller: a new one for the failing loader
            m_controller->dispose();
            makeController();
            auto flat = open(std::nullopt, [] { return loadDrillShaderProgram(u":/none.frag"_s); });
            saveShot(*flat, u"closeup_flat"_s + suffix);
            flat.reset();
            m_controller->dispose();

            // This page is destroyed at the end of the loop body, before the next round makes its
            // controller.
            makeController(CanvasSize(40, 50, kCm));
            auto kit = open(KitCloseup{[] {}, [] {}, false});
            saveShot(*kit, u"closeup_kit"_s + suffix);
        }
    }
}

} // namespace dazz
