/*
 * Encodes a picture file, uploads the renditions and records how it went.
 * compressAndUploadImageFile wraps uploadToHetzner: the inner coroutine does the work and counts a
 * success, the outer one logs and counts a failure before passing it on. Both copy m_alive before
 * they first suspend; the destructor clears the flag, which tells a resumed upload that the
 * members are gone.
 */
#include "services/photos/image_uploads_service.h"

#include "services/analytics_manager.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

ImageUploadsService::ImageUploadsService(HttpClient &client,
                                         PhotoTokenSource tokens,
                                         ClientHeadersSource clientHeaders,
                                         Clock &clock,
                                         const QString &backendUrl,
                                         AnalyticsManager &analytics)
    : m_api(client, std::move(tokens), std::move(clientHeaders), clock, backendUrl)
    , m_analytics(analytics)
{}

ImageUploadsService::~ImageUploadsService()
{
    *m_alive = false;
}

QCoro::Task<QString> ImageUploadsService::compressAndUploadImageFile(QString path,
                                                                     ProgressCallback onProgress)
{
    const std::shared_ptr<const bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        co_return co_await uploadToHetzner(std::move(path), std::move(onProgress));
    } catch (...) {
        failure = std::current_exception();
    }
    // a service destroyed meanwhile has nobody left to count the failure for
    if (*alive) {
        // Rethrown here just to learn its type: a PhotoUploadException brings its stage and
        // status, another standard exception counts as stage "unknown" with no status.
        try {
            std::rethrow_exception(failure);
        } catch (const PhotoUploadException &e) {
            logger().error(u"Hetzner photo upload failed: "_s + e.toString());
            m_analytics.hetznerPhotoUploadFailed(e.stage(), e.status());
        } catch (const std::exception &e) {
            logger().error(u"Hetzner photo upload failed: "_s + describeException(e));
            m_analytics.hetznerPhotoUploadFailed(u"unknown"_s, std::nullopt);
        } catch (...) {
        }
    }
    // The caller gets the original exception, whatever was recorded above.
    std::rethrow_exception(failure);
}

QCoro::Task<QString> ImageUploadsService::uploadToHetzner(QString path, ProgressCallback onProgress)
{
    const auto report = [&onProgress](double value) {
        if (onProgress)
            onProgress(value);
    };
    report(0.1);
    const std::shared_ptr<const bool> alive = m_alive;
    PhotoRenditions renditions;
    try {
        renditions = co_await m_encoder.encodeRenditions(path);
    } catch (const std::exception &e) {
        // Once the service is gone, an encoder failure too is reported as the closing, not as
        // stage "compress".
        if (!*alive)
            throw Error(u"the photo service closed while the picture was encoding"_s);
        throw PhotoUploadException(u"compress"_s, std::nullopt, describeException(e));
    }
    // Checked before m_api and m_analytics are touched.
    if (!*alive)
        throw Error(u"the photo service closed while the picture was encoding"_s);
    report(0.3);
    // Maps the transfer onto the last 70 percent: half sent reports 0.3 + 0.7 × 0.5 = 0.65.
    const ProgressCallback transfer = [onProgress](double fraction) {
        if (onProgress)
            onProgress(0.3 + 0.7 * fraction);
    };
    // Taken before the renditions are moved into the upload; "image/jpeg" gives "jpeg".
    const QString format = renditions.contentType.section(u'/', -1);
    QString url = co_await m_api.upload(std::move(renditions), transfer);
    m_analytics.hetznerPhotoUploaded(format);
    co_return url;
}

void ImageUploadsService::releasePhoto(const std::optional<QString> &url)
{
    if (!url)
        return;
    fireAndForget(m_api.releasePhoto(*url), u"photo release"_s);
}

QCoro::Task<> ImageUploadsService::releasePhotoNow(QString url)
{
    return m_api.releasePhoto(std::move(url));
}

} // namespace dazz
