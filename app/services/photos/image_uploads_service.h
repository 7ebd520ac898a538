#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "services/photos/photo_encoder.h"
#include "services/photos/photos_api.h"

namespace dazz {

class AnalyticsManager;

// The one photo service of the process: encodes a picture file, uploads its renditions through
// PhotosApi with progress, counts the outcome in analytics, and releases photos no longer used.
// UI thread; the client, clock, token source and analytics must outlive it.
class ImageUploadsService
{
public:
    ImageUploadsService(HttpClient &client,
                        PhotoTokenSource tokens,
                        ClientHeadersSource clientHeaders,
                        Clock &clock,
                        const QString &backendUrl,
                        AnalyticsManager &analytics);
    ~ImageUploadsService();
    ImageUploadsService(const ImageUploadsService &) = delete;
    ImageUploadsService &operator=(const ImageUploadsService &) = delete;

    // Reports 0.1 before encoding, 0.3 after, then 0.3 + 0.7 × the sent fraction; yields the
    // photo's public URL. Throws PhotoUploadException (an encoder failure is stage "compress"),
    // logged and counted before it leaves. When the service is destroyed while the picture is
    // still encoding, the upload ends with an Error and nothing is sent.
    QCoro::Task<QString> compressAndUploadImageFile(QString path, ProgressCallback onProgress = {});
    // Starts the release and returns at once; none does nothing. Never reports to the caller.
    void releasePhoto(const std::optional<QString> &url);

    void releaseDeletedProgressPhoto(const QString &url) { releasePhoto(url); }

    // The release itself, for callers that wait for it; never throws.
    QCoro::Task<> releasePhotoNow(QString url);

private:
    QCoro::Task<QString> uploadToHetzner(QString path, ProgressCallback onProgress);

    PhotoEncoder m_encoder;
    PhotosApi m_api;
    AnalyticsManager &m_analytics;
    // read by uploads that were encoding on a worker when this service went
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace dazz
