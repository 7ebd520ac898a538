/*
 * Paints a grid's picture and, once the cells are wide enough, a drill tile repeated over them.
 * paint fills the background, stretches the image over the rectangle the view gives, lays the tile
 * on top and returns that rectangle unclipped.
 */
#include "pages/canvas_sizes/drill_grid_painter.h"

#include <algorithm>

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include "pages/canvas_sizes/drill_tiles.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"

namespace dazz {

// Fades in over one pixel of cell width: below 3 there is no overlay, 3.4 gives 0.4, and from 4 up
// it is opaque.
std::optional<double> drillOverlayOpacity(double cellWidth)
{
    if (cellWidth < 3)
        return std::nullopt;
    return std::clamp(cellWidth - 3, 0.0, 1.0);
}

QRectF DrillGridPainter::paint(QPainter &painter,
                               const QSizeF &surface,
                               const CanvasGrid &grid,
                               const CanvasView &view,
                               const QImage *tile)
{
    const QRectF bounds(QPointF(0, 0), surface);
    painter.save();
    painter.setClipRect(bounds);
    painter.fillRect(bounds, QColor::fromRgba(kCanvasBackground));
    const QRectF gridRect = view.gridRect(surface, grid.crop);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(gridRect, grid.image);
    const double cellWidth = gridRect.width() / grid.grid.columns;
    const std::optional<double> opacity = drillOverlayOpacity(cellWidth);
    if (tile && !tile->isNull() && opacity) {
        // Scaled so that one tile covers one cell: a 20 px tile on 10 px cells is scaled by 0.5.
        // Starting at the grid's corner keeps the tiles on the cells as the view moves.
        QBrush pattern(*tile);
        QTransform placed;
        placed.translate(gridRect.left(), gridRect.top());
        placed.scale(cellWidth / tile->width(),
                     gridRect.height() / grid.grid.rows / tile->height());
        pattern.setTransform(placed);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setOpacity(*opacity);
        painter.fillRect(gridRect.intersected(bounds), pattern);
    }
    painter.restore();
    return gridRect;
}

} // namespace dazz
