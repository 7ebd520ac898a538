#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QNetworkReply>
#include <QUrl>

#include "utils/error.h"

class QNetworkAccessManager;

namespace dazz {

class Clock;
class WaitCanceller;

enum class HttpMethod
{
    Get,
    Post,
    Put,
    Patch,
    Delete,
};

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request: method, address, headers, body and its total deadline.
struct HttpRequest
{
    HttpMethod method = HttpMethod::Get;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    std::chrono::milliseconds timeout{30'000};
    // Set: the body goes out in chunks of kBodyChunkBytes, and this is called with the end of
    // each chunk once the transport has taken it (65,536, 131,072, …, the body's size).
    std::function<void(qint64 sentBytes)> onBodySent{};
    // Off: a 3xx answer comes back as it is instead of being followed.
    bool followRedirects = true;
    // Set: the connection goes to this address instead of one the host name resolves to now,
    // so that the address a caller checked is the one reached. TLS still checks the
    // certificate against the name, which also goes in the Host header (HTTP/1.1 only), and a
    // 3xx answer comes back as it is, for its next hop to be checked and pinned in turn.
    QHostAddress connectTo{};

    static constexpr qint64 kBodyChunkBytes = 65'536;

    static HttpRequest get(QUrl url) { return {HttpMethod::Get, std::move(url), {}, {}}; }

    static HttpRequest post(QUrl url) { return {HttpMethod::Post, std::move(url), {}, {}}; }

    static HttpRequest put(QUrl url) { return {HttpMethod::Put, std::move(url), {}, {}}; }

    static HttpRequest patch(QUrl url) { return {HttpMethod::Patch, std::move(url), {}, {}}; }

    static HttpRequest del(QUrl url) { return {HttpMethod::Delete, std::move(url), {}, {}}; }

    HttpRequest &withHeader(QByteArray name, QByteArray value);
    // "Authorization: Bearer <token>"; the token never reaches a log.
    HttpRequest &withBearer(const QString &token);
    // The JSON text as body, with its content type.
    HttpRequest &withJson(const nlohmann::ordered_json &json);
    HttpRequest &withBody(QByteArray bytes, QByteArray contentType);
    HttpRequest &withTimeout(std::chrono::milliseconds limit);
};

// The server's answer, whatever its status.
struct HttpResponse
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QUrl url; // the final address, after redirects

    bool isSuccess() const { return status >= 200 && status < 300; }

    // The first header of that name, compared without case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    // Throws InvalidResponseError when the body is not JSON.
    nlohmann::ordered_json json() const;
};

// How a streamed send hands over the body and which redirects it follows.
struct HttpStream
{
    // Each piece of the body as it arrives; false stops reading and cancels the reply.
    std::function<bool(const QByteArray &chunk)> onChunk{};
    // No bytes for this long ends the send with HttpTimeoutError; zero: no such limit.
    std::chrono::milliseconds idleTimeout{0};
    // Asked before each redirect hop is followed; false ends the send with
    // RedirectRefusedError and the hop is not requested. None: every hop is followed.
    std::function<QCoro::Task<bool>(QUrl next)> allowRedirect{};
    int maxRedirects = 5;
};

// A streamed answer without its body, which went to the stream's sink.
struct HttpStreamed
{
    int status = 0;
    HttpHeaders headers;
    QUrl url;             // the final address, after redirects
    bool stopped = false; // the sink stopped reading before the end of the body

    QByteArray header(const QByteArray &name) const;
};

// No answer at all: refused connection, unknown host, TLS failure, reset.
class NetworkError : public Error
{
public:
    NetworkError(QString message, QNetworkReply::NetworkError code);
    QString typeName() const override;

    QNetworkReply::NetworkError code() const { return m_code; }

private:
    QNetworkReply::NetworkError m_code;
};

// The request did not finish before its total deadline and was aborted.
class HttpTimeoutError : public TimeoutError
{
public:
    using TimeoutError::TimeoutError;
    QString typeName() const override;
};

// A redirect that the stream's check refused; the next hop was not requested.
class RedirectRefusedError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// An answer that cannot be read as what it should be (e.g. a body that is not JSON).
class InvalidResponseError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// Text for logs and error messages: method, host and path, never the query (signed addresses)
// or the user info.
QString describeRequest(HttpMethod method, const QUrl &url);

// Sends HTTP requests. Any status comes back as a value; failures to get an answer throw
// NetworkError or HttpTimeoutError. UI thread; injected so tests and clients can swap it.
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // Sends and hands the body to `stream` as it arrives; the request's timeout is the total
    // deadline. Throws what send() throws and RedirectRefusedError. This fallback sends with
    // send() and hands the whole body over at once, without redirect checks.
    virtual QCoro::Task<HttpStreamed> sendStreamed(HttpRequest request, HttpStream stream);
};

// HttpClient over a QNetworkAccessManager, which must outlive every request. The deadline
// runs on `clock` and aborts the reply when it passes. Going, it ends its sends as close() does.
class NetworkHttpClient final : public HttpClient
{
public:
    NetworkHttpClient(QNetworkAccessManager &network, Clock &clock);
    ~NetworkHttpClient() override;
    NetworkHttpClient(const NetworkHttpClient &) = delete;
    NetworkHttpClient &operator=(const NetworkHttpClient &) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<HttpStreamed> sendStreamed(HttpRequest request, HttpStream stream) override;
    // Ends every send still waiting with NetworkError (OperationCanceledError), aborting its
    // reply, and fails every later one so at once. A reply deleted with its network manager
    // never finishes, so its awaiter would otherwise stay suspended for good.
    void close();

private:
    QNetworkAccessManager &m_network;
    Clock &m_clock;
    std::unique_ptr<WaitCanceller> m_waits;
    bool m_closed = false;
};

} // namespace dazz
