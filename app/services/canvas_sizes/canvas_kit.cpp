/*
 * Reduces a stored kit to the few facts the canvas size rules read, with a missing picture as an
 * empty URL.
 */
#include "models/project.h"
#include "services/canvas_sizes/canvas_size.h"

namespace dazz {

CanvasKit canvasKitOf(const Project &kit)
{
    CanvasKit facts;
    facts.imageUrl = kit.imageUrl().value_or(QString());
    // Either side may still be unset here; kitCanvasSize and kitTriesSizes check for both.
    if (const auto &dimensions = kit.dimensions()) {
        facts.dimensions = CanvasKit::Dimensions{
            dimensions->width(), dimensions->height(), dimensions->measureUnit()};
    }
    facts.roundDrills =
        kit.drillType() == DrillType::Round || kit.drillType() == DrillType::CrystalRound;
    return facts;
}

} // namespace dazz
