/*
 * Opens popovers, page sheets and dialogs above the desktop window by pushing OverlayRoutes onto
 * an OverlayLayer. The opening functions look the layer up from a widget, put sheet and dialog
 * content into a styled frame, and give the route a function that works out the content's
 * rectangle from the layer's area. Popovers are placed by their anchor on the root layer, while
 * sheets and dialogs are centred on the nearest one. Where no layer is found, nothing opens and
 * the result is null.
 */
#include "desktop/overlays/desktop_overlays.h"

#include <algorithm>

#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

#include "desktop/overlays/overlay_layer.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/desktop_theme.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/snack_bar.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kSheetInset = 24;

// The content's size within `max`: its preferred width, and the height that width needs.
QSize boundedSize(QWidget &content, const QSize &max)
{
    const QSize hint = content.sizeHint().expandedTo(content.minimumSizeHint());
    // std::clamp needs an upper bound that is not below the lower one, so `max` must not be
    // negative. A hint of 500 × 300 within 400 × 250 becomes 400 wide; the height is then 300, or
    // what wrapped content needs at 400, cut to 250.
    const int width = std::clamp(hint.width(), 0, max.width());
    const int height = content.hasHeightForWidth() ? content.heightForWidth(width) : hint.height();
    return {width, std::clamp(height, 0, max.height())};
}

void nameBarrier(OverlayRoute *route)
{
    route->setAccessibleName(currentLocalizations().close());
}

OverlayRoute *centredRoute(OverlayLayer &layer,
                           const QString &name,
                           BarrierRule barrier,
                           QWidget *frame,
                           std::function<QSize(const QSize &area, QWidget &content)> size)
{
    auto *route = new OverlayRoute(
        name, barrier, frame, [size = std::move(size)](const QSize &area, QWidget &content) {
            // The size is asked for first, as the corner follows from it: 900 × 600 in an area of
            // 1000 × 700 lands at (50, 50).
            const QSize wanted = size(area, content);
            return QRect(
                QPoint((area.width() - wanted.width()) / 2, (area.height() - wanted.height()) / 2),
                wanted);
        });
    // The colour is read from the theme once, when the route opens.
    route->setBarrierColor(modalBarrierColor(appliedTheme().colors.brightness));
    nameBarrier(route);
    return layer.push(route);
}

} // namespace

DesktopPopoverCard::DesktopPopoverCard(int width, QWidget *content, QWidget *parent)
    : QFrame(parent)
    , m_content(content)
{
    setObjectName(u"desktopPopoverCard"_s);
    setSurface(this, u"popoverCard"_s);
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The effect belongs to the card once it is set. Its colour is picked here from the current
    // brightness and is not updated by this class later.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 12);
    shadow->setBlurRadius(32);
    shadow->setColor(popoverShadowColor(appliedTheme().colors.brightness));
    setGraphicsEffect(shadow);
}

QRect rectInOverlay(const QWidget *widget, const QWidget *layer)
{
    // mapTo() needs an ancestor of the widget, and the widget need not lie inside the layer, so
    // both are mapped to the shared window and subtracted. A widget at (300, 80) under a layer at
    // (0, 30) gives (300, 50). Both must be in the same window.
    return QRect(widget->mapTo(layer->window(), QPoint(0, 0))
                     - layer->mapTo(layer->window(), QPoint(0, 0)),
                 widget->size());
}

std::shared_ptr<RouteOutcome> endedOutcome()
{
    // An outcome that is already finished, with an invalid QVariant as its value.
    auto outcome = std::make_shared<RouteOutcome>();
    outcome->finish(QVariant());
    return outcome;
}

OverlayRoute *
pushDesktopPopover(OverlayLayer &layer, const DesktopPopoverRequest &request, QWidget *content)
{
    // Copied out of the request, because the route keeps the placement function after the caller's
    // request is gone.
    const PopoverLayout rule{request.anchor, request.side, request.top, request.alignLeft};
    auto *route = new OverlayRoute(
        u"popover"_s, BarrierRule::Dismiss, content, [rule](const QSize &area, QWidget &c) {
            const QSize size = boundedSize(c, popoverMaxSize(rule, area));
            return QRect(popoverPosition(rule, area, size), size);
        });
    nameBarrier(route);
    if (request.pageUnder)
        route->setClosedByResize(*request.pageUnder);
    return layer.push(route);
}

OverlayRoute *openDesktopPopover(QWidget *anchor, const OverlayBuilder &builder, bool alignLeft)
{
    OverlayLayer *layer = anchor ? OverlayLayer::root(anchor) : nullptr;
    // The builder has not run yet, so there is no content to free here.
    if (!layer)
        return nullptr;
    DesktopPopoverRequest request;
    request.anchor = rectInOverlay(anchor, layer);
    request.alignLeft = alignLeft;
    request.pageUnder = QPointer<OverlayRoute>(OverlayRoute::of(anchor));
    return pushDesktopPopover(*layer, request, builder());
}

QFrame *overlaySurface(const QString &objectName, const QString &surface, QWidget *content)
{
    // The frame has no parent yet and takes over the content through the layout; the caller must
    // hand the frame on to a route.
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    setSurface(frame, surface);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0); // the style sheet's 1-px border insets the content
    layout->addWidget(content);
    return frame;
}

OverlayRoute *openDesktopPageSheet(QWidget *from, QSize size, QWidget *page, const QString &name)
{
    OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer) {
        // The page was handed over already built, so it is deleted here when no route can take it.
        delete page;
        return nullptr;
    }
    QFrame *frame = overlaySurface(u"desktopPageSheet"_s, u"pageSheet"_s, page);
    // the asked size when the window has room for it, else as much as it has
    return centredRoute(
        *layer, name, BarrierRule::Dismiss, frame, [size](const QSize &area, QWidget &) {
            // A size of 960 × 680 in an area of 1000 × 700 has room for 952 × 652 and gets that.
            // An area smaller than the insets gives 0 instead of a negative size.
            return size.boundedTo(area - QSize(2 * kSheetInset, 2 * kSheetInset))
                .expandedTo(QSize(0, 0));
        });
}

OverlayRoute *pushDialogOverlay(OverlayLayer &layer,
                                const QString &name,
                                BarrierRule barrier,
                                QWidget *frame,
                                QSize maxSize,
                                int inset)
{
    return centredRoute(
        layer, name, barrier, frame, [maxSize, inset](const QSize &area, QWidget &content) {
            const QSize room = area - QSize(2 * inset, 2 * inset);
            // The bound is raised to at least 0 × 0 because boundedSize() clamps against it. With
            // an inset of 32, an area of 800 × 600 leaves 736 × 536 for a maximum of 900 × 720.
            return boundedSize(content, maxSize.boundedTo(room).expandedTo({0, 0}));
        });
}

OverlayRoute *
openDesktopPageDialog(QWidget *from, const OverlayBuilder &builder, const QString &name)
{
    OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer)
        return nullptr;
    QFrame *frame = overlaySurface(u"desktopPageDialog"_s, u"pageDialog"_s, builder());
    new SnackBarHost(frame); // messages raised inside stay inside
    return pushDialogOverlay(
        *layer, name, BarrierRule::Dismiss, frame, kPageDialogMaxSize, kPageDialogInset);
}

} // namespace dazz
