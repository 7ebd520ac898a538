/*
 * Supplies kit photos as local files through a replaceable loader, works out the crop proportion
 * and swaps a kit's cover. The swap uploads first, then writes the cover on condition that the old
 * one is still there, and releases whichever of the two photos is left unused.
 */
#include "services/photos/kit_photo.h"

#include <algorithm>

#include "repos/projects_repository.h"
#include "services/photos/app_image_cache.h"
#include "services/photos/image_uploads_service.h"
#include "utils/error.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

QCoro::Task<QString> cachedFile(QString url)
{
    AppImageCacheManager *cache = AppImageCacheManager::instance();
    if (!cache)
        throw ImageCacheError(u"no image cache"_s);
    co_return co_await cache->fileFor(std::move(url));
}

} // namespace

KitPhotoLoader &kitPhotoLoader()
{
    // One loader for the whole process; assigning through the returned reference changes what
    // later kitPhotoFile calls use.
    static KitPhotoLoader loader = &cachedFile;
    return loader;
}

QCoro::Task<QString> kitPhotoFile(QString url)
{
    co_return co_await kitPhotoLoader()(std::move(url));
}

std::optional<double> kitPhotoAspectRatio(const std::optional<PictureDimensions> &dimensions)
{
    if (!dimensions || !dimensions->width() || !dimensions->height())
        return std::nullopt;
    const double width = *dimensions->width();
    const double height = *dimensions->height();
    // Written as a negation so that NaN is refused as well.
    if (!(width > 0) || !(height > 0))
        return std::nullopt;
    // Orientation does not matter: 3000 × 4000 and 4000 × 3000 both give about 1.33, and the
    // result is never below 1.
    return std::max(width, height) / std::min(width, height);
}

QCoro::Task<bool> replaceKitPhoto(QString file,
                                  QString projectId,
                                  ProjectsRepository &repository,
                                  ImageUploadsService &uploads)
{
    QString url;
    try {
        url = co_await uploads.compressAndUploadImageFile(std::move(file));
    } catch (const std::exception &e) {
        logger().error(u"Uploading the cropped photo of a kit failed: "_s + describeException(e));
        co_return false;
    }
    // Looked up after the upload, so a kit deleted or given another cover meanwhile is seen as it
    // is now.
    const std::optional<Project> kit = repository.projectByDocumentId(projectId);
    if (!kit) {
        uploads.releasePhoto(url);
        co_return false;
    }
    const std::optional<QString> previous = kit->imageUrl();
    // Stays false when the write throws, so a failed write and a refused one share the cleanup
    // below.
    bool replaced = false;
    try {
        // the cover alone, in one write: edits made meanwhile elsewhere in the row are kept
        replaced = co_await repository.changeProjectCover(projectId, previous, url);
    } catch (const std::exception &e) {
        logger().error(u"Saving the cropped photo of a kit failed: "_s + describeException(e));
    }
    if (!replaced) {
        uploads.releasePhoto(url);
        co_return false;
    }
    // Released only once the new URL is stored; earlier, a failed write would leave the kit
    // pointing at a released photo.
    uploads.releasePhoto(previous);
    co_return true;
}

} // namespace dazz
