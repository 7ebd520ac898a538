#include "utils/desktop_project_grid.h"

#include <algorithm>
#include <cmath>

namespace dazz {

DesktopProjectGrid desktopProjectGridDelegate(double width)
{
    using G = DesktopProjectGrid;
    const double inner = std::max(0.0, width - G::kPaddingLeft - G::kPaddingRight);
    const int columns =
        std::clamp(static_cast<int>(std::ceil(inner / G::kMaxTileWidth)), 1, G::kMaxColumns);
    // a width narrower than the spacing would give a negative column; keep it drawable
    const double columnWidth = std::max(1.0, (inner - (columns - 1) * G::kSpacing) / columns);
    return {columns, columnWidth, columnWidth * 3 / 4 + G::kInfoHeight};
}

} // namespace dazz
