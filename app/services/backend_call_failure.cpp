/*
 * Sorts the outcome of a backend call into a BackendCallFailure and builds the authorized POSTs
 * such calls send. Exceptions go through classifyBackendCallError and answers through
 * classifyBackendCallStatus. Both request builders end in authorizedPost, so the bearer header is
 * formed in one place. No state is kept between calls.
 */
#include "services/backend_call_failure.h"

#include <filesystem>
#include <ios>

#include "repos/auth_client.h"
#include "services/photos/photo_encoder.h"
#include "utils/error.h"
#include "utils/http_client.h"

namespace dazz {

BackendCallFailure classifyBackendCallError(const std::exception &error)
{
    const QString detail = describeException(error);
    // The casts look at the thrown object's own type, so an error wrapped in another exception
    // falls through to Unexpected. The token check comes first and wins over the transport types.
    if (dynamic_cast<const AuthException *>(&error))
        return {BackendCallCause::Token, 0, detail};
    // every deadline counts as no answer, whether the client's or the caller's own
    if (dynamic_cast<const NetworkError *>(&error) || dynamic_cast<const TimeoutError *>(&error)
        || dynamic_cast<const FileReadError *>(&error)
        || dynamic_cast<const std::ios_base::failure *>(&error)
        || dynamic_cast<const std::filesystem::filesystem_error *>(&error)) {
        return {BackendCallCause::Transport, 0, detail};
    }
    return {BackendCallCause::Unexpected, 0, detail};
}

std::optional<BackendCallFailure> classifyBackendCallStatus(int status)
{
    // Other success codes count as failures too: 204 gives Status with 204. The body stays empty
    // here, so a caller that wants it must fill it in.
    if (status == 200)
        return std::nullopt;
    return BackendCallFailure{BackendCallCause::Status, status, {}};
}

namespace {

HttpRequest authorizedPost(QUrl url,
                           const QString &token,
                           QByteArray contentType,
                           QByteArray body,
                           std::chrono::milliseconds timeout)
{
    // "Bearer <token>"; the value never reaches a log
    QByteArray bearer("Bearer ");
    bearer.append(token.toUtf8());
    HttpRequest request = HttpRequest::post(std::move(url));
    request.withHeader("authorization", bearer);
    request.withHeader("content-type", std::move(contentType));
    request.body = std::move(body);
    request.withTimeout(timeout);
    return request;
}

} // namespace

HttpRequest pictureUpload(const QString &url,
                          const QString &token,
                          QByteArray jpeg,
                          std::chrono::milliseconds timeout)
{
    return authorizedPost(QUrl(url), token, "image/jpeg", std::move(jpeg), timeout);
}

HttpRequest
jsonPost(const QUrl &url, const QString &token, QByteArray json, std::chrono::milliseconds timeout)
{
    return authorizedPost(url, token, "application/json", std::move(json), timeout);
}

} // namespace dazz
