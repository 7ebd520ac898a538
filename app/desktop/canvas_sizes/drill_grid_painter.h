#pragma once

#include <optional>

#include <QRectF>
#include <QSizeF>

class QImage;
class QPainter;

namespace dazz {

class CanvasView;
struct CanvasGrid;

// Below 3-pixel cells only flat colours are drawn; the drill look fades in up to 4 pixels.
// None when no overlay is drawn at all.
std::optional<double> drillOverlayOpacity(double cellWidth);

// Paints one grid through one view as flat cells (one scaled image, nearest pixel) with the
// shading tile repeated over the visible cells; the cost does not grow with the cell count.
class DrillGridPainter final
{
public:
    // `tile` may be null (flat cells only). Gives the grid rectangle it drew into.
    static QRectF paint(QPainter &painter,
                        const QSizeF &surface,
                        const CanvasGrid &grid,
                        const CanvasView &view,
                        const QImage *tile);
};

// The small stroked gem mark, drawn on a 24 x 24 design scaled by `width` / 24 from the
// painter's origin.
void paintGemMark(QPainter &painter, double width);

} // namespace dazz
