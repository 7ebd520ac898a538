#include "services/backend_call_failure.h"

#include <filesystem>
#include <ios>

#include "services/auth_client.h"
#include "services/photos/photo_encoder.h"
#include "utils/error.h"
#include "utils/http_client.h"

namespace dazz {

BackendCallFailure classifyBackendCallError(const std::exception &error)
{
    const QString detail = describeException(error);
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
    if (status == 200)
        return std::nullopt;
    return BackendCallFailure{BackendCallCause::Status, status, {}};
}

HttpRequest pictureUpload(const QString &url,
                          const QString &token,
                          QByteArray jpeg,
                          std::chrono::milliseconds timeout)
{
    QByteArray bearer("Bearer ");
    bearer.append(token.toUtf8());
    HttpRequest request = HttpRequest::post(QUrl(url));
    request.withHeader("authorization", bearer);
    request.withHeader("content-type", "image/jpeg");
    request.body = std::move(jpeg);
    request.withTimeout(timeout);
    return request;
}

} // namespace dazz
