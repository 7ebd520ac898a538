#pragma once

namespace dazz {

// The grid of kit cards for one available width: fixed columns, 4:3 pictures over an
// information strip of 86. Logical pixels.
struct DesktopProjectGrid
{
    static constexpr double kPaddingLeft = 20;
    static constexpr double kPaddingTop = 18;
    static constexpr double kPaddingRight = 20;
    static constexpr double kPaddingBottom = 26;
    static constexpr double kSpacing = 18;
    static constexpr double kMaxTileWidth = 268;
    static constexpr double kInfoHeight = 86;
    static constexpr int kMaxColumns = 12;

    int columns = 1;
    double columnWidth = 0;
    double tileHeight = 0;
    bool operator==(const DesktopProjectGrid &) const = default;
};

// 1000 → 4 columns of 226.5, tiles 255.875 high; 309 → 2; 308 → 1 of 268; at most 12.
DesktopProjectGrid desktopProjectGridDelegate(double width);

} // namespace dazz
