#pragma once

#include <functional>

#include <QSizeF>

#include "services/canvas_sizes/canvas_size.h"
#include "services/canvas_sizes/canvas_view.h"

namespace dazz {

struct CanvasGrid;

// What a drill drawing reads from its owner on every paint; the owner repaints the drawing
// when any of it changes. The grid pointer is not kept between paints.
struct DrillSource
{
    std::function<const CanvasGrid *()> grid;
    std::function<CanvasView(QSizeF surface)> view;
    std::function<DrillShape()> shape;
    std::function<bool()> failed;
};

} // namespace dazz
