/*
 * Opens content along an edge of the nearest overlay layer or over all of it. The three openers
 * differ in surface, barrier rule and a layout function that turns the layer's area into the
 * content's rectangle. pushEdgeRoute() does the shared work of finding the layer, wrapping the
 * content, and building and pushing the route.
 */
#include "mobile/shell/mobile_overlays.h"

#include <QFrame>
#include <QVBoxLayout>

#include "overlays/overlay_layer.h"
#include "styles/desktop_theme.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Every bottom sheet's grab bar, centred above its content.
void addSheetHandle(QFrame &frame)
{
    auto *handle = new QWidget(&frame);
    handle->setObjectName(u"sheetHandle"_s);
    handle->setFixedSize(36, 4);
    setSurface(handle, u"divider"_s);
    // The cast relies on the frame's layout being a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(frame.layout());
    // The three inserts take places 0, 1 and 2 ahead of the content: 8 of space, the 4 high bar,
    // then 4 more, 16 in all.
    column->insertSpacing(0, 8);
    column->insertWidget(1, handle, 0, Qt::AlignHCenter);
    column->insertSpacing(2, 4);
}

// Takes over `content` in every case. Without a starting widget or a layer it is deleted here, so
// a caller must not touch it after a null result.
OverlayRoute *pushEdgeRoute(QWidget *from,
                            QWidget *content,
                            const QString &name,
                            const QString &surface,
                            BarrierRule barrier,
                            RouteLayout layout,
                            bool withHandle = false)
{
    OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer) {
        delete content;
        return nullptr;
    }
    QFrame *frame = overlaySurface(name + u"Surface"_s, surface, content);
    if (withHandle)
        addSheetHandle(*frame);
    auto *route = new OverlayRoute(name, barrier, frame, std::move(layout));
    // The colour is picked from the theme applied at this moment, when the route is made.
    route->setBarrierColor(modalBarrierColor(appliedTheme().colors.brightness));
    return layer->push(route);
}

} // namespace

OverlayRoute *
openMobileBottomSheet(QWidget *from, QWidget *content, const QString &name, BarrierRule barrier)
{
    return pushEdgeRoute(
        from,
        content,
        name,
        u"pageSheet"_s,
        barrier,
        [](const QSize &area, QWidget &sheet) {
            // The height is the wanted one, raised to the sheet's minimum and then capped, so the
            // cap wins over both. In an area 800 high the cap is 720: wanting 300 with a minimum
            // of 350 gives 350, with the top at 450, while wanting 1000 gives 720.
            const int most = static_cast<int>(area.height() * kSheetMaxHeightShare);
            const int wanted = sheet.hasHeightForWidth() ? sheet.heightForWidth(area.width())
                                                         : sheet.sizeHint().height();
            const int height = std::min(most, std::max(wanted, sheet.minimumSizeHint().height()));
            return QRect(0, area.height() - height, area.width(), height);
        },
        true);
}

OverlayRoute *openMobileDrawer(QWidget *from, QWidget *content)
{
    return pushEdgeRoute(from,
                         content,
                         u"mobileDrawer"_s,
                         u"sheet"_s,
                         BarrierRule::Dismiss,
                         [](const QSize &area, QWidget &) {
                             // An area narrower than the drawer limits it: 280 wide gives a drawer
                             // of 280, not 304.
                             return QRect(
                                 0, 0, std::min(kDrawerWidth, area.width()), area.height());
                         });
}

OverlayRoute *openMobileFullScreenDialog(QWidget *from, QWidget *content, const QString &name)
{
    return pushEdgeRoute(
        from, content, name, u"sheet"_s, BarrierRule::Block, [](const QSize &area, QWidget &) {
            return QRect(QPoint(0, 0), area);
        });
}

} // namespace dazz
