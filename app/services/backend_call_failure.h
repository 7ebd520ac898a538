#pragma once

#include <chrono>
#include <exception>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace dazz {

struct HttpRequest;

// Why a call of a feature's backend endpoint (legend scan, kit check, autofill) gave no
// answer to read. Each client maps the cause to its own failure kinds.
enum class BackendCallCause
{
    NotSignedIn, // no token: nothing was sent
    Token,       // the token request failed
    Transport,   // no answer: connection, I/O or the total deadline
    Status,      // an answer with a status other than 200
    Unreadable,  // a 200 answer that could not be read
    Unexpected,  // anything else before an answer
};

struct BackendCallFailure
{
    BackendCallCause cause = BackendCallCause::Unexpected;
    int status = 0;    // for Status
    QString detail{};  // for logs: the error's text; never a token
    QByteArray body{}; // for Status: what the answer said, where the call keeps it

    friend bool operator==(const BackendCallFailure &, const BackendCallFailure &) = default;
};

// The cause behind an exception thrown while asking for the token or waiting for the answer:
// AuthException → Token; NetworkError, a time-out or a file/I-O error → Transport; else
// Unexpected.
BackendCallFailure classifyBackendCallError(const std::exception &error);
// None for 200; otherwise the Status failure.
std::optional<BackendCallFailure> classifyBackendCallStatus(int status);

// The POST of a picture to a feature's endpoint (`url` with its query): exactly the two headers
// "authorization" (bearer `token`) and "content-type" "image/jpeg", and the JPEG as the body.
HttpRequest pictureUpload(const QString &url,
                          const QString &token,
                          QByteArray jpeg,
                          std::chrono::milliseconds timeout);
// The same for a JSON body: "authorization" and "content-type" "application/json".
HttpRequest
jsonPost(const QUrl &url, const QString &token, QByteArray json, std::chrono::milliseconds timeout);

} // namespace dazz
