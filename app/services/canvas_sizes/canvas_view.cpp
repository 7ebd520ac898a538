/*
 * Does the arithmetic between picture pixels and pane pixels for a view given by centre and width.
 * Moving and zooming return new views without checking limits; clamped() applies them afterwards,
 * using insideRange() for each axis.
 */
#include "services/canvas_sizes/canvas_view.h"

#include <algorithm>

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace dazz {

CanvasView CanvasView::opening(double pictureWidth, double pictureHeight)
{
    return {pictureWidth / 2, pictureHeight / 2, 0.4 * pictureWidth};
}

QRectF CanvasView::pictureRect(const QSizeF &pane) const
{
    const double s = scale(pane);
    const double left = m_centerX - m_width / 2;
    const double top = m_centerY - (pane.height() / s) / 2;
    return {QPointF(left, top), QPointF(left + m_width, top + pane.height() / s)};
}

QRectF CanvasView::gridRect(const QSizeF &pane, const CropRect &crop) const
{
    const QRectF picture = pictureRect(pane);
    const double s = scale(pane);
    const double left = (crop.left - picture.left()) * s;
    const double top = (crop.top - picture.top()) * s;
    return {QPointF(left, top), QPointF(left + crop.width * s, top + crop.height * s)};
}

CanvasView CanvasView::moved(const QPointF &offset, const QSizeF &pane) const
{
    const double s = scale(pane);
    return {m_centerX - offset.x() / s, m_centerY - offset.y() / s, m_width};
}

// Finds the picture point under the focal point, then places the centre so that it stays there. In
// a pane 400 wide showing 0 to 800, focal x 100 is picture x 200; at width 400 the centre becomes
// 200 + 100 = 300, and 200 is still at x 100.
CanvasView CanvasView::withWidth(const QPointF &focal, const QSizeF &pane, double newWidth) const
{
    const QRectF picture = pictureRect(pane);
    const double s = scale(pane);
    const double next = pane.width() / newWidth;
    return {picture.left() + focal.x() / s + (pane.width() / 2 - focal.x()) / next,
            picture.top() + focal.y() / s + (pane.height() / 2 - focal.y()) / next,
            newWidth};
}

CanvasView CanvasView::zoomed(const QPointF &focal, const QSizeF &pane, double factor) const
{
    return withWidth(focal, pane, m_width / factor);
}

CanvasView
CanvasView::clamped(const QRectF &bounds, const QSizeF &pane, double widest, double narrowest) const
{
    // std::clamp requires its lower limit not to exceed the upper one.
    const double lowest = std::min(narrowest, widest);
    const double width = std::clamp(m_width, lowest, widest);
    // Uses the clamped width, since the height shown follows from it.
    const double height = pane.height() * width / pane.width();
    return {insideRange(m_centerX, width, bounds.left(), bounds.right()),
            insideRange(m_centerY, height, bounds.top(), bounds.bottom()),
            width};
}

QString CanvasView::toString() const
{
    return u"CanvasView("_s + doubleLogText(m_centerX) + u", "_s + doubleLogText(m_centerY)
           + u", width "_s + doubleLogText(m_width) + u")"_s;
}

std::size_t qHash(const CanvasView &view, std::size_t seed) noexcept
{
    return qHashMulti(seed, view.centerX(), view.centerY(), view.width());
}

double insideRange(double centre, double extent, double low, double high)
{
    // Also keeps the clamp below valid, as its limits would cross for a larger extent. An extent
    // of 40 in 0 to 100 moves a centre of 10 to 20.
    if (extent >= high - low)
        return (low + high) / 2;
    return std::clamp(centre, low + extent / 2, high - extent / 2);
}

double wholeViewWidth(const QRectF &bounds, const QSizeF &pane)
{
    return std::max(bounds.width(), bounds.height() * pane.width() / pane.height());
}

// A pane 600 wide holds 50 drills of 12 pixels; with 100 columns over a crop of 2000, the view
// width is 1000.
double viewWidthFor(int columns, const CropRect &crop, const QSizeF &pane, double drillPixels)
{
    return pane.width() / drillPixels * crop.width / columns;
}

} // namespace dazz
