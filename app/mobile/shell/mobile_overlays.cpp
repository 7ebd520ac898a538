#include "mobile/shell/mobile_overlays.h"

#include <QFrame>

#include "desktop/overlays/overlay_layer.h"
#include "styles/desktop_theme.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

OverlayRoute *pushEdgeRoute(QWidget *from,
                            QWidget *content,
                            const QString &name,
                            const QString &surface,
                            BarrierRule barrier,
                            RouteLayout layout)
{
    OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer) {
        delete content;
        return nullptr;
    }
    QFrame *frame = overlaySurface(name + u"Surface"_s, surface, content);
    auto *route = new OverlayRoute(name, barrier, frame, std::move(layout));
    route->setBarrierColor(modalBarrierColor(appliedTheme().colors.brightness));
    return layer->push(route);
}

} // namespace

OverlayRoute *
openMobileBottomSheet(QWidget *from, QWidget *content, const QString &name, BarrierRule barrier)
{
    return pushEdgeRoute(
        from, content, name, u"pageSheet"_s, barrier, [](const QSize &area, QWidget &sheet) {
            const int most = static_cast<int>(area.height() * kSheetMaxHeightShare);
            const int wanted = sheet.hasHeightForWidth() ? sheet.heightForWidth(area.width())
                                                         : sheet.sizeHint().height();
            const int height = std::min(most, std::max(wanted, sheet.minimumSizeHint().height()));
            return QRect(0, area.height() - height, area.width(), height);
        });
}

OverlayRoute *openMobileDrawer(QWidget *from, QWidget *content)
{
    return pushEdgeRoute(from,
                         content,
                         u"mobileDrawer"_s,
                         u"sheet"_s,
                         BarrierRule::Dismiss,
                         [](const QSize &area, QWidget &) {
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
