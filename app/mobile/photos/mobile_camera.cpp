/*
 * Takes a photo through a full-screen capture page and turns the outcome into a picker result.
 * Failures travel as exceptions up to pictureFromCamera, which makes them text to show; a
 * cancelled capture is neither file nor error.
 */
#include "mobile/photos/mobile_camera.h"

#include <QCameraDevice>
#include <QMediaDevices>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/photos/mobile_capture_page.h"
#include "mobile/shell/mobile_overlays.h"
#include "overlays/desktop_overlays.h"
#include "utils/logger.h"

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
    // The route's result is the path the capture page pops with; popping without one gives none.
    co_return co_await resultOf<QString>(route);
}

QCoro::Task<ImagePickResult>
pictureFromCamera(QWidget *from, CameraSource camera, const LocaleService *locale)
{
    // The call and the wait both stand inside the try, so a source that throws at once and one
    // whose task fails later are handled alike. The locale is used after the wait and has to live
    // until then.
    try {
        QCoro::Task<std::optional<QString>> taking = camera(from);
        std::optional<QString> file = co_await std::move(taking);
        co_return ImagePickResult{std::move(file), std::nullopt};
    } catch (const NoCameraError &) {
        // Caught before Error, its base class, or the general branch would take it. A device
        // without a camera is not logged.
        co_return ImagePickResult{std::nullopt, locale->localizations().noCameraOnDevice()};
    } catch (const Error &error) {
        logger().error(u"taking a photo failed: "_s + error.message());
        co_return ImagePickResult{std::nullopt,
                                  locale->localizations().errorDetails(error.message())};
    }
}

} // namespace dazz
