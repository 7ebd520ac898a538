/*
 * Computes how large a popover may be and where it goes, from the anchor and the sizes alone; no
 * widget is touched and no state is kept.
 */
#include "overlays/popover_layout.h"

#include <algorithm>

namespace dazz {

namespace {

// QRect::bottom() and right() are one short of the edge a layout means.
int bottomEdge(const QRect &r)
{
    return r.y() + r.height();
}

int rightEdge(const QRect &r)
{
    return r.x() + r.width();
}

} // namespace

QSize popoverMaxSize(const PopoverLayout &layout, const QSize &overlay)
{
    const QRect &a = layout.anchor;
    const int width = std::max(0, overlay.width() - 2 * kPopoverMargin);
    int height = 0;
    if (layout.side == DesktopPopoverSide::Under) {
        const int below = overlay.height() - bottomEdge(a) - kPopoverGap;
        const int above = a.y() - kPopoverGap;
        // In an overlay 600 high with an anchor at y 400, 40 high, below is 156 and above 396, so
        // the limit is 388.
        height = std::max(0, std::max(below, above) - kPopoverMargin);
    } else {
        height = std::max(0, overlay.height() - 2 * kPopoverMargin);
    }
    return {width, height};
}

QPoint popoverPosition(const PopoverLayout &layout, const QSize &overlay, const QSize &content)
{
    const QRect &a = layout.anchor;
    const int w = content.width();
    const int h = content.height();
    // The outer max keeps the upper bound from falling under the lower one, which std::clamp
    // requires; oversized content then starts at the margin and overruns the far edge.
    const int maxLeft = std::max(kPopoverMargin, overlay.width() - w - kPopoverMargin);
    const int maxTop = std::max(kPopoverMargin, overlay.height() - h - kPopoverMargin);
    if (layout.side == DesktopPopoverSide::Under) {
        const int wanted = layout.alignLeft ? a.x() : rightEdge(a) - w;
        const int left = std::clamp(wanted, kPopoverMargin, maxLeft);
        const int below = bottomEdge(a) + kPopoverGap;
        // With that same anchor, content 200 high has maxTop 392; below is 444, so it flips to 400
        // - 4 - 200 = 196.
        const int top = below <= maxTop ? below : std::max(kPopoverMargin, a.y() - kPopoverGap - h);
        return {left, top};
    }
    const int right = rightEdge(a) + kPopoverMargin;
    const int left =
        right <= maxLeft ? right : std::max(kPopoverMargin, a.x() - kPopoverMargin - w);
    const int top = std::clamp(layout.top.value_or(a.y()), kPopoverMargin, maxTop);
    return {left, top};
}

} // namespace dazz
