#pragma once

#include <cstddef>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "services/canvas_sizes/drill_grid.h"

namespace dazz {

// The shared view of a picture in picture pixels: its centre and the width of the stretch
// shown. Its height follows from each pane's aspect, so panes of any size share one view.
// Pane sizes, points and offsets are in logical pane pixels.
class CanvasView
{
public:
    CanvasView() = default;

    CanvasView(double centerX, double centerY, double width)
        : m_centerX(centerX)
        , m_centerY(centerY)
        , m_width(width)
    {}

    // The first view of a picture: its centre, 0.4 of its width.
    static CanvasView opening(double pictureWidth, double pictureHeight);

    double centerX() const { return m_centerX; }

    double centerY() const { return m_centerY; }

    double width() const { return m_width; }

    // Pane pixels per picture pixel.
    double scale(const QSizeF &pane) const { return pane.width() / m_width; }

    // The stretch of the picture the pane shows, in picture pixels; may reach beyond it.
    QRectF pictureRect(const QSizeF &pane) const;
    // Where a crop of the picture lies in the pane.
    QRectF gridRect(const QSizeF &pane, const CropRect &crop) const;

    // The view after the picture is dragged by an offset in pane pixels.
    CanvasView moved(const QPointF &offset, const QSizeF &pane) const;
    // The view of a new width that keeps the picture point under the focal point in place.
    CanvasView withWidth(const QPointF &focal, const QSizeF &pane, double newWidth) const;
    // A factor above 1 zooms in.
    CanvasView zoomed(const QPointF &focal, const QSizeF &pane, double factor) const;
    // The width kept between the limits (narrowest drops to widest when larger), the centre
    // kept so that nothing beyond the bounds shows, or centred when the view is larger.
    CanvasView
    clamped(const QRectF &bounds, const QSizeF &pane, double widest, double narrowest) const;

    QString toString() const;
    bool operator==(const CanvasView &) const = default;

private:
    double m_centerX = 0;
    double m_centerY = 0;
    double m_width = 1;
};

std::size_t qHash(const CanvasView &view, std::size_t seed = 0) noexcept;

// A centre for a view extent between low and high: centred when the extent does not fit,
// else kept so that the extent stays inside.
double insideRange(double centre, double extent, double low, double high);

// The view width at which the whole of the bounds fits the pane.
double wholeViewWidth(const QRectF &bounds, const QSizeF &pane);
// The view width at which one drill of a grid spans `drillPixels` pane pixels.
double viewWidthFor(int columns, const CropRect &crop, const QSizeF &pane, double drillPixels);

} // namespace dazz
