#include "mobile/photos/mobile_camera.h"

#include <QCameraDevice>
#include <QMediaDevices>

#include "desktop/overlays/desktop_overlays.h"
#include "mobile/photos/mobile_capture_page.h"
#include "mobile/shell/mobile_overlays.h"

using namespace Qt::StringLiterals;

namespace dazz {

NoCameraError::NoCameraError()
    : Error(u"no camera on this device"_s)
{}

QCoro::Task<std::optional<QString>> takeImageFromCamera(QWidget *from)
{
    if (QMediaDevices::videoInputs().isEmpty())
        throw NoCameraError();
    OverlayRoute *route = openMobileFullScreenDialog(from, new MobileCapturePage, u"Camera"_s);
    if (!route)
        throw NoCameraError();
    co_return co_await resultOf<QString>(route);
}

} // namespace dazz
