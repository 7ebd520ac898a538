/*
 * Connects the canvas size steps to the desktop: a feature flag test for the entry points, and the
 * functions and controller factory through which the picture step gets its files, pasted images,
 * crop page and controller.
 */
#include "desktop/canvas_sizes/canvas_sizes_entry.h"

#include <QPointer>

#include "overlays/overlay_route.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "services/feature_flags.h"
#include "utils/user_scope.h"
#include "widgets/picture_input.h"

using namespace Qt::StringLiterals;

namespace dazz {

bool desktopCanvasSizesOn(UserScope &scope)
{
    if (!scope.isRegistered<FeatureFlags>())
        return false;
    const FeatureFlags *flags = &scope.get<FeatureFlags>();
    return canvasSizesEnabled([flags](const QString &key) { return flags->isOn(key); });
}

QCoro::Task<std::optional<QString>> chooseCanvasPictureFile(QWidget *from)
{
    const ImagePickResult picked = co_await selectImageFileFromGalleryWithResult(from);
    co_return picked.file;
}

QCoro::Task<QStringList> pastedCanvasPictureFiles()
{
    co_return co_await pastedImageFiles();
}

namespace {

QCoro::Task<std::unique_ptr<CanvasSizesController>>
makeController(CanvasSizesSources sources, QString path, std::function<void()> failed)
{
    co_return co_await canvasSizesControllerFor(
        std::move(path), std::nullopt, std::move(sources), std::move(failed));
}

} // namespace

CanvasPictureSources desktopCanvasPictureSources(CanvasSizesSources sources)
{
    CanvasPictureSources s;
    s.chooseFile = &chooseCanvasPictureFile;
    s.pastedFiles = &pastedCanvasPictureFiles;
    s.cropPage = &canvasCropPage;
    // The lambda is no coroutine itself. It passes a copy of sources to makeController, whose
    // by-value parameters live in the coroutine frame, so a pending load does not depend on the
    // lambda staying alive and the factory can be called again.
    s.controllerFor = [sources](QString path, std::function<void()> failed) {
        return makeController(sources, std::move(path), std::move(failed));
    };
    return s;
}

} // namespace dazz
