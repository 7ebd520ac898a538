#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "services/photos/photo_encoder.h"
#include "utils/error.h"
#include "utils/http_client.h"

namespace dazz {

class AuthTokenSource;
class Clock;

// The failure of a photo upload: the stage ("compress", "request_urls", "put",
// "put_thumbnail"), the HTTP status when there was one, and the cause.
// Prints as "PhotoUploadException: <stage>, status: <status|null>, cause: <cause|null>".
class PhotoUploadException : public Error
{
public:
    PhotoUploadException(QString stage, std::optional<int> status, std::optional<QString> cause);
    QString typeName() const override;

    const QString &stage() const { return m_stage; }

    std::optional<int> status() const { return m_status; }

    const std::optional<QString> &cause() const { return m_cause; }

private:
    QString m_stage;
    std::optional<int> m_status;
    std::optional<QString> m_cause;
};

// A failure that may pass: no answer, a time-out, a busy or failing server, nobody signed in.
// A picture that does not encode never passes.
bool isTransientUploadFailure(const PhotoUploadException &e);

// The signed-in user's current ID token (cached, refreshed by the auth client when expired), or
// none when nobody is signed in.
using PhotoTokenSource = std::function<QCoro::Task<std::optional<QString>>()>;
PhotoTokenSource photoTokenSource(AuthTokenSource &auth);

// The client identity headers the upload-targets request carries after its own.
using ClientHeadersSource = std::function<QCoro::Task<HttpHeaders>()>;

// Sent-fraction reports, 0 to 1.
using ProgressCallback = std::function<void(double)>;

// The HTTP client of the photo store: asks the backend for two signed upload addresses, PUTs
// the photo and its thumbnail straight to storage at the same time, and releases photos.
// Deadlines are total (15 s for the backend, 120 s per PUT) on the injected clock. A connection
// error is retried once; a time-out is not. Signed addresses and upload headers never reach a
// log. UI thread; client, clock and token source must outlive every call.
// upload() throws PhotoUploadException; releasePhoto() never throws.
class PhotosApi
{
public:
    PhotosApi(HttpClient &client,
              PhotoTokenSource tokens,
              ClientHeadersSource clientHeaders,
              Clock &clock,
              const QString &backendUrl);

    // The photo's public URL.
    QCoro::Task<QString> upload(PhotoRenditions renditions, ProgressCallback onProgress);
    QCoro::Task<> releasePhoto(QString url);

private:
    QCoro::Task<QString> uploadOnce(PhotoRenditions renditions, ProgressCallback onProgress);

    HttpClient &m_client;
    PhotoTokenSource m_tokens;
    ClientHeadersSource m_clientHeaders;
    Clock &m_clock;
    QUrl m_uploadsEndpoint;
    QUrl m_releaseEndpoint;
};

} // namespace dazz
