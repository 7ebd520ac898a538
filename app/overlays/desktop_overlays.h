#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QSize>

#include "overlays/overlay_route.h"
#include "overlays/popover_layout.h"

namespace dazz {

// The surface every popover's content sits on: fixed width, rounded, bordered, shadowed.
class DesktopPopoverCard final : public QFrame
{
    Q_OBJECT
public:
    DesktopPopoverCard(int width, QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }

private:
    QWidget *m_content;
};

using OverlayBuilder = std::function<QWidget *()>;

// `widget`'s rectangle in the coordinates of `layer`'s host.
QRect rectInOverlay(const QWidget *widget, const QWidget *layer);

// What a popover needs beyond its content; built directly for a `Beside` popover.
struct DesktopPopoverRequest
{
    QRect anchor; // in the layer's coordinates
    DesktopPopoverSide side = DesktopPopoverSide::Under;
    std::optional<int> top;
    bool alignLeft = false;
    // The route that holds the anchor: with it the popover closes when the window is resized.
    std::optional<QPointer<OverlayRoute>> pageUnder;
};

// Pushes a popover on `layer`; the returned route's outcome carries the content's result.
OverlayRoute *
pushDesktopPopover(OverlayLayer &layer, const DesktopPopoverRequest &request, QWidget *content);
OverlayRoute *openDesktopPopover(QWidget *anchor, const OverlayBuilder &builder, bool alignLeft);
OverlayRoute *openDesktopPageSheet(QWidget *from, QSize size, QWidget *page, const QString &name);
OverlayRoute *
openDesktopPageDialog(QWidget *from, const OverlayBuilder &builder, const QString &name);

// The largest size of a page dialog, and its distance from the window's edges.
inline constexpr QSize kPageDialogMaxSize{520, 760};
inline constexpr std::chrono::milliseconds kPopoverFade{100};
inline constexpr int kPageDialogInset = 32;
inline constexpr int kPageSheetWidth = 480;

// A rounded, bordered surface (a style sheet `surface`) holding `content`.
QFrame *overlaySurface(const QString &objectName, const QString &surface, QWidget *content);

// Pushes `frame` centred on `layer` over a dimmed barrier, at its preferred size within
// `maxSize` and `inset` px from the layer's edges.
OverlayRoute *pushDialogOverlay(OverlayLayer &layer,
                                const QString &name,
                                BarrierRule barrier,
                                QWidget *frame,
                                QSize maxSize,
                                int inset);

// An already ended outcome, for calls that found no layer to open on.
std::shared_ptr<RouteOutcome> endedOutcome();

template <typename T>
QCoro::Task<std::optional<T>> resultOf(OverlayRoute *route)
{
    return routeResult<T>(route ? route->outcome() : endedOutcome());
}

// An `Under` popover below `anchor` on the window's root layer; closes with the window's
// resize. Completes with the value the content pops with (popRoute), or none.
template <typename T>
QCoro::Task<std::optional<T>>
showDesktopPopover(QWidget *anchor, OverlayBuilder builder, bool alignLeft = false)
{
    return resultOf<T>(openDesktopPopover(anchor, builder, alignLeft));
}

// A whole page of `size` (width 480 by default) on the nearest navigator's layer; a click
// outside closes it without a result.
template <typename T>
QCoro::Task<std::optional<T>>
showDesktopPageSheet(QWidget *from, QSize size, QWidget *page, const QString &name)
{
    return resultOf<T>(openDesktopPageSheet(from, size, page, name));
}

// Content of its own size, up to 520 x 760, with its own snack-bar host, on the nearest
// navigator's layer; a click outside closes it without a result.
template <typename T>
QCoro::Task<std::optional<T>>
showDesktopPageDialog(QWidget *from, OverlayBuilder builder, const QString &name)
{
    return resultOf<T>(openDesktopPageDialog(from, builder, name));
}

} // namespace dazz
