#pragma once

#include <optional>

#include <QPoint>
#include <QRect>
#include <QSize>

namespace dazz {

enum class DesktopPopoverSide
{
    Under,
    Beside,
};

// Where a popover goes: its anchor (in the overlay's coordinates), the side, the wanted top
// edge of a `Beside` popover and whether an `Under` one starts at the anchor's left edge.
struct PopoverLayout
{
    QRect anchor;
    DesktopPopoverSide side = DesktopPopoverSide::Under;
    std::optional<int> top;
    bool alignLeft = false;
    bool operator==(const PopoverLayout &) const = default;
};

inline constexpr int kPopoverMargin = 8;
inline constexpr int kPopoverGap = 4;

// The largest content the popover may have in an overlay of `overlay`'s size: 8 px from every
// edge, and for `Under` no taller than the larger room above or below the anchor.
QSize popoverMaxSize(const PopoverLayout &layout, const QSize &overlay);

// The content's top-left corner: under (or beside) the anchor, flipped above (or to the left)
// when it does not fit, and kept 8 px inside the overlay.
QPoint popoverPosition(const PopoverLayout &layout, const QSize &overlay, const QSize &content);

} // namespace dazz
