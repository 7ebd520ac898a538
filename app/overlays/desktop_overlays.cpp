/*
 * Opens popovers, page sheets and dialogs as routes on an OverlayLayer. An opener first finds the
 * layer from the widget it was given and returns null without one; then it wraps the content in a
 * styled frame where the kind needs it, and pushes an OverlayRoute. Each route carries a callback
 * that turns the layer's area into the content's rectangle, so the place is worked out from the
 * area and not by the opener. Sheets and dialogs share centredRoute(), while popovers are placed
 * by an anchor rectangle.
 */
#include "overlays/desktop_overlays.h"

#include <algorithm>

#include <QGraphicsDropShadowEffect>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_layer.h"
#include "overlays/snack_bar.h"
#include "styles/desktop_theme.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kSheetInset = 24;
// the popover card's corner radius less its 1-px border
constexpr qreal kPopoverContentRadius = 7;

// Draws its widget through a rounded rectangle with smooth edges: a mask would cut the
// corners pixel by pixel, and a clip path does not antialias on the raster engine.
class RoundedClipEffect final : public QGraphicsEffect
{
public:
    RoundedClipEffect(qreal radius, QObject *parent)
        : QGraphicsEffect(parent)
        , m_radius(radius)
    {}

protected:
    // Paints the rounded shape into a transparent pixmap, then lays the widget's picture over it
    // with SourceIn, which scales each source pixel by the alpha already there. A corner pixel
    // that the shape half covers thus keeps half its opacity.
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        if (source.isNull())
            return;
        QPixmap clipped(source.size());
        clipped.setDevicePixelRatio(source.devicePixelRatio());
        clipped.fill(Qt::transparent);
        QPainter onto(&clipped);
        onto.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(
            QRectF(QPointF(0, 0), source.deviceIndependentSize()), m_radius, m_radius);
        onto.fillPath(shape, Qt::black);
        onto.setCompositionMode(QPainter::CompositionMode_SourceIn);
        onto.drawPixmap(0, 0, source);
        onto.end();
        painter->drawPixmap(offset, clipped);
    }

private:
    qreal m_radius;
};

// The content's size within `max`: its preferred width, and the height that width needs. A
// fixed width (a popover card's) wins over its layout's hint, else the card outgrows its place.
QSize boundedSize(QWidget &content, const QSize &max)
{
    // A fixed width sets both minimum and maximum, so the last two steps force it: a card fixed at
    // 300 whose layout hints 340 comes out at 300.
    const QSize hint = content.sizeHint()
                           .expandedTo(content.minimumSizeHint())
                           .expandedTo(content.minimumSize())
                           .boundedTo(content.maximumSize());
    const int width = std::clamp(hint.width(), 0, max.width());
    // Asked for the width after clamping, so wrapped text gets its extra lines when the window
    // narrows the content.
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
            const QSize wanted = size(area, content);
            return QRect(
                QPoint((area.width() - wanted.width()) / 2, (area.height() - wanted.height()) / 2),
                wanted);
        });
    route->setBarrierColor(modalBarrierColor(appliedTheme().colors.brightness));
    nameBarrier(route);
    return layer.push(route);
}

} // namespace

// A widget holds one graphics effect at a time, so the card carries the shadow and an inner widget
// the rounded clip. The content becomes a child of that inner widget through its layout.
DesktopPopoverCard::DesktopPopoverCard(int width, QWidget *content, QWidget *parent)
    : QFrame(parent)
    , m_content(content)
{
    setObjectName(u"desktopPopoverCard"_s);
    setSurface(this, u"popoverCard"_s);
    setFixedWidth(width);
    // the content's own fills (highlighted rows, bands) keep inside the rounded border
    auto *clip = new QWidget(this);
    clip->setObjectName(u"desktopPopoverClip"_s);
    auto *clipLayout = new QVBoxLayout(clip);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    clipLayout->setSpacing(0);
    clipLayout->addWidget(content);
    clip->setGraphicsEffect(new RoundedClipEffect(kPopoverContentRadius, clip));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(clip);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 12);
    shadow->setBlurRadius(32);
    shadow->setColor(popoverShadowColor(appliedTheme().colors.brightness));
    setGraphicsEffect(shadow);
}

// mapTo() needs an ancestor, and the layer need not be one of the widget's, so both are mapped to
// the window and subtracted. Both must be in the same window. A widget at (300, 200) with the
// layer at (0, 40) gives (300, 160).
QRect rectInOverlay(const QWidget *widget, const QWidget *layer)
{
    return QRect(widget->mapTo(layer->window(), QPoint(0, 0))
                     - layer->mapTo(layer->window(), QPoint(0, 0)),
                 widget->size());
}

// Finished at once with an empty value, so resultOf() has an outcome to read when an opener
// returned null.
std::shared_ptr<RouteOutcome> endedOutcome()
{
    auto outcome = std::make_shared<RouteOutcome>();
    outcome->finish(QVariant());
    return outcome;
}

OverlayRoute *
pushDesktopPopover(OverlayLayer &layer, const DesktopPopoverRequest &request, QWidget *content)
{
    // Captured by value below, since `request` belongs to the caller.
    const PopoverLayout rule{request.anchor, request.side, request.top, request.alignLeft};
    auto *route = new OverlayRoute(
        u"popover"_s, BarrierRule::Dismiss, content, [rule](const QSize &area, QWidget &c) {
            const QSize size = boundedSize(c, popoverMaxSize(rule, area));
            return QRect(popoverPosition(rule, area, size), size);
        });
    nameBarrier(route);
    route->setFade(kPopoverFade);
    // Tests whether the optional is set, not the pointer inside: openDesktopPopover() sets it even
    // if OverlayRoute::of() gives null.
    if (request.pageUnder)
        route->setClosedByResize(*request.pageUnder);
    return layer.push(route);
}

OverlayRoute *openDesktopPopover(QWidget *anchor, const OverlayBuilder &builder, bool alignLeft)
{
    OverlayLayer *layer = anchor ? OverlayLayer::root(anchor) : nullptr;
    if (!layer)
        return nullptr;
    DesktopPopoverRequest request;
    request.anchor = rectInOverlay(anchor, layer);
    request.alignLeft = alignLeft;
    request.pageUnder = QPointer<OverlayRoute>(OverlayRoute::of(anchor));
    // The builder runs only once a layer is found, so a failed call leaves no widget behind.
    return pushDesktopPopover(*layer, request, builder());
}

// The frame has no parent yet, so the caller must hand it on; the content becomes its child
// through the layout.
QFrame *overlaySurface(const QString &objectName, const QString &surface, QWidget *content)
{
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
        // The page arrives already built, unlike with the openers that take a builder, so it is
        // deleted here; the caller must not use it after a null result.
        delete page;
        return nullptr;
    }
    QFrame *frame = overlaySurface(u"desktopPageSheet"_s, u"pageSheet"_s, page);
    // the asked size when the window has room for it, else as much as it has
    return centredRoute(
        *layer, name, BarrierRule::Dismiss, frame, [size](const QSize &area, QWidget &) {
            // 480 x 900 asked in an area of 1000 x 700 gives 480 x 652; an area under 48 px gives
            // 0, not a negative size.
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
            // For a page dialog on 800 x 600 the room is 736 x 536 and the limit 520 x 536.
            // Raising the limit to zero matters in tiny windows, as std::clamp in boundedSize()
            // needs an upper bound of at least 0.
            const QSize room = area - QSize(2 * inset, 2 * inset);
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
