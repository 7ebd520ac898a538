/*
 * Draws a grid of drills as one enlarged image, with a shading tile repeated over it once the
 * cells are wide enough. paint() gets the grid's rectangle from the view, derives the cell size
 * from it and lets drillOverlayOpacity() decide on the shading. The tile is resized through a
 * one-entry cache, so panning at one zoom does not scale it again. A separate function strokes the
 * gem mark.
 */
#include "desktop/canvas_sizes/drill_grid_painter.h"

#include <algorithm>
#include <cmath>

#include <QBrush>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include "desktop/canvas_sizes/drill_tiles.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"

namespace dazz {

namespace {

// The shading tile scaled once to the cell's device size; the last one is kept, since a view
// repaints at one zoom many times. UI thread.
const QImage &tileAtDeviceSize(const QImage &tile, double width, double height)
{
    static QImage scaled;
    static qint64 scaledFrom = 0;
    // Rounded up to whole pixels and at least 1, since an image with no width or height could not
    // serve as a brush: 4.3 becomes 5.
    const QSize size(std::max(1, static_cast<int>(std::ceil(width))),
                     std::max(1, static_cast<int>(std::ceil(height))));
    // The cache key tells one image's contents from another's, so a tile of the same size for
    // another shape is scaled anew.
    if (scaledFrom != tile.cacheKey() || scaled.size() != size) {
        scaled = tile.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledFrom = tile.cacheKey();
    }
    return scaled;
}

} // namespace

std::optional<double> drillOverlayOpacity(double cellWidth)
{
    if (cellWidth < 3)
        return std::nullopt;
    // A width of 3 gives 0, 3.5 gives 0.5, and 4 or more gives 1.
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
    // Nearest sampling keeps hard edges between the cells; smoothing would blend neighbouring
    // colours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(gridRect, grid.image);
    const double cellWidth = gridRect.width() / grid.grid.columns;
    const std::optional<double> opacity = drillOverlayOpacity(cellWidth);
    if (tile && !tile->isNull() && opacity) {
        const double cellHeight = gridRect.height() / grid.grid.rows;
        // On a screen with ratio 2 a cell of 10 units covers 20 pixels, so the tile is made 20
        // wide to stay sharp.
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage &cellTile = tileAtDeviceSize(*tile, cellWidth * ratio, cellHeight * ratio);
        QBrush pattern(cellTile);
        QTransform placed;
        // A brush pattern starts at the painter's origin, so it is moved to the grid's corner. The
        // scale undoes the rounding of the tile: 5 pixels for a cell of 4.3 are drawn at 0.86, so
        // repeats stay in step with the cells across all columns.
        placed.translate(gridRect.left(), gridRect.top());
        placed.scale(cellWidth / cellTile.width(), cellHeight / cellTile.height());
        pattern.setTransform(placed);
        // the tile is already smoothly scaled to about one cell: nearest sampling keeps the
        // fill on Qt's fast path
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setOpacity(*opacity);
        painter.fillRect(gridRect.intersected(bounds), pattern);
    }
    painter.restore();
    return gridRect;
}

void paintGemMark(QPainter &painter, double width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Scales the stroke as well: at a width of 48 the 1.8 pen draws 3.6 wide.
    painter.scale(width / 24, width / 24);
    QPen pen(QColor::fromRgba(0xFFB8009A), 1.8);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath outline;
    outline.moveTo(6, 3);
    outline.lineTo(18, 3);
    outline.lineTo(22, 9);
    outline.lineTo(12, 21);
    outline.lineTo(2, 9);
    outline.closeSubpath();
    QPainterPath facets;
    facets.moveTo(2, 9);
    facets.lineTo(22, 9);
    facets.moveTo(9, 3);
    facets.lineTo(12, 9);
    facets.lineTo(15, 3);
    facets.moveTo(12, 9);
    facets.lineTo(12, 21);
    painter.drawPath(outline);
    painter.drawPath(facets);
    painter.restore();
}

} // namespace dazz
