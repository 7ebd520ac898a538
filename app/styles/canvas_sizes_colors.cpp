#include "styles/canvas_sizes_colors.h"

#include "styles/theme_applier.h"

namespace dazz {

CanvasSizesColors CanvasSizesColors::current()
{
    const bool dark = appliedTheme().colors.brightness == Brightness::Dark;
    return {KitCheckPalette::of(dark ? Brightness::Dark : Brightness::Light), dark};
}

} // namespace dazz
