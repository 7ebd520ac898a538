/*
 * Checks the mapping between a pane on screen and the part of the picture it shows. A view is a
 * centre and a width in picture pixels; the pane's proportions give the height. Zooming, moving
 * and clamping return a new view, so the tests compare results with the view they started from.
 */
#include "services/canvas_sizes/canvas_view.h"

#include <gmock/gmock.h>

#include "canvas_printers.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

const QSizeF kPane(400, 200);

TEST(CanvasViewTest, OpensOnTheMiddleOfThePicture)
{
    EXPECT_EQ(CanvasView::opening(2000, 1000), CanvasView(1000, 500, 800));
    EXPECT_EQ(CanvasView(1000, 500, 800.5).toString(), u"CanvasView(1000.0, 500.0, width 800.5)"_s);
}

TEST(CanvasViewTest, MapsThePaneToPicturePixels)
{
    const CanvasView view(1000, 500, 800); // half a pane pixel per picture pixel
    EXPECT_DOUBLE_EQ(view.scale(kPane), 0.5);
    // The height follows from the pane: 800 × 200 / 400 = 400. The crop's left edge lies 100
    // picture pixels left of the view, hence -50 in the pane.
    EXPECT_EQ(view.pictureRect(kPane), QRectF(600, 300, 800, 400));
    EXPECT_EQ(view.gridRect(kPane, CropRect{500, 0, 1000, 1000}), QRectF(-50, -150, 500, 500));
}

TEST(CanvasViewTest, NeutralMovesKeepTheView)
{
    const CanvasView view(1000, 500, 800);
    EXPECT_EQ(view.zoomed(QPointF(17, 33), kPane, 1), view);
    EXPECT_EQ(view.moved(QPointF(0, 0), kPane), view);
    // A drag moves the picture, so the centre goes the other way: 40 pane pixels are 80 picture
    // pixels, and 1000 - 80 = 920.
    EXPECT_EQ(view.moved(QPointF(40, -20), kPane), CanvasView(920, 540, 800));
}

TEST(CanvasViewTest, ZoomKeepsThePointUnderTheFocus)
{
    const CanvasView view(1000, 500, 800);
    const CanvasView centred = view.zoomed(QPointF(200, 100), kPane, 2);
    EXPECT_EQ(centred, CanvasView(1000, 500, 400));

    const QRectF before = view.pictureRect(kPane);
    const CanvasView cornered = view.zoomed(QPointF(0, 0), kPane, 4);
    EXPECT_DOUBLE_EQ(cornered.width(), 200);
    const QRectF after = cornered.pictureRect(kPane);
    EXPECT_DOUBLE_EQ(after.left(), before.left());
    EXPECT_DOUBLE_EQ(after.top(), before.top());
}

TEST(CanvasViewTest, ClampsWidthAndCentre)
{
    const QRectF bounds(0, 0, 2000, 1000);
    // wider than the widest: the widest, centred on the bounds whatever the old centre
    EXPECT_EQ(CanvasView(50, 500, 3000).clamped(bounds, kPane, 2500, 100),
              CanvasView(1000, 500, 2500));
    // a narrowest above the widest drops to the widest
    EXPECT_EQ(CanvasView(1000, 500, 100).clamped(bounds, kPane, 500, 900),
              CanvasView(1000, 500, 500));
    // a small view never shows beyond the bounds
    EXPECT_EQ(CanvasView(10, 990, 400).clamped(bounds, kPane, 2000, 100),
              CanvasView(200, 900, 400));
}

TEST(CanvasViewTest, KeepsExtentsInside)
{
    struct Case
    {
        double centre;
        double extent;
        double inside;
    };

    // Half the extent is kept free at either end, so 10 becomes 25. An extent longer than the
    // range is centred on it, at 500.
    const std::vector<Case> cases{{100, 50, 100}, {10, 50, 25}, {990, 50, 975}, {10, 2000, 500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.centre);
        EXPECT_DOUBLE_EQ(insideRange(c.centre, c.extent, 0, 1000), c.inside);
    }
}

TEST(CanvasViewTest, FindsWholeAndDrillWidths)
{
    EXPECT_DOUBLE_EQ(wholeViewWidth(QRectF(0, 0, 2000, 1000), kPane), 2000);
    // The tall picture needs a view 2000 high, and a 2:1 pane makes that 4000 wide.
    EXPECT_DOUBLE_EQ(wholeViewWidth(QRectF(0, 0, 1000, 2000), kPane), 4000);
    // A drill covers 1200 / 100 = 12 picture pixels, and the pane holds 400 / 12 drills.
    EXPECT_DOUBLE_EQ(viewWidthFor(100, CropRect{0, 0, 1200, 900}, kPane, 12), 400.0 / 12 * 12);
}

} // namespace
} // namespace dazz
