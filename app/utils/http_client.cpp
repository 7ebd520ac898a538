#include "utils/http_client.h"

#include <coroutine>
#include <memory>

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include "utils/bounded_json.h"
#include "utils/clock.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

const char *methodName(HttpMethod method)
{
    switch (method) {
    case HttpMethod::Get:
        return "GET";
    case HttpMethod::Post:
        return "POST";
    case HttpMethod::Put:
        return "PUT";
    case HttpMethod::Patch:
        return "PATCH";
    case HttpMethod::Delete:
        return "DELETE";
    }
    return "GET";
}

// Qt's error texts may quote the whole address; the enum name says the same without it.
QString errorName(QNetworkReply::NetworkError code)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return name ? QString::fromLatin1(name) : u"NetworkError %1"_s.arg(int(code));
}

QString hostAndPath(const QUrl &url)
{
    const QString port = url.port() >= 0 ? u":%1"_s.arg(url.port()) : QString();
    return url.host() + port + url.path();
}

struct LaterDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Resumes when the reply has finished. Trivially destructible on purpose: g++ 12 may destroy
// a co_await temporary twice.
struct ReplyFinished
{
    QNetworkReply *reply;

    bool await_ready() const noexcept { return reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> handle) const
    {
        QObject::connect(
            reply,
            &QNetworkReply::finished,
            reply,
            [handle] { handle.resume(); },
            Qt::SingleShotConnection);
    }

    void await_resume() const noexcept {}
};

QNetworkReply *start(QNetworkAccessManager &network, const HttpRequest &request)
{
    QNetworkRequest qtRequest(request.url);
    for (const auto &[name, value] : request.headers)
        qtRequest.setRawHeader(name, value);
    switch (request.method) {
    case HttpMethod::Get:
        return network.get(qtRequest);
    case HttpMethod::Post:
        return network.post(qtRequest, request.body);
    case HttpMethod::Put:
        return network.put(qtRequest, request.body);
    case HttpMethod::Patch:
        return network.sendCustomRequest(qtRequest, "PATCH", request.body);
    case HttpMethod::Delete:
        if (request.body.isEmpty())
            return network.deleteResource(qtRequest);
        return network.sendCustomRequest(qtRequest, "DELETE", request.body);
    }
    return network.get(qtRequest);
}

} // namespace

HttpRequest &HttpRequest::withHeader(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

HttpRequest &HttpRequest::withBearer(const QString &token)
{
    return withHeader("Authorization", "Bearer " + token.toUtf8());
}

HttpRequest &HttpRequest::withJson(const nlohmann::ordered_json &json)
{
    return withBody(QByteArray::fromStdString(json.dump()), "application/json");
}

HttpRequest &HttpRequest::withBody(QByteArray bytes, QByteArray contentType)
{
    body = std::move(bytes);
    return withHeader("Content-Type", std::move(contentType));
}

HttpRequest &HttpRequest::withTimeout(std::chrono::milliseconds limit)
{
    timeout = limit;
    return *this;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

nlohmann::ordered_json HttpResponse::json() const
{
    std::string why;
    auto parsed = parseBoundedJsonOrDiscarded(body, kRowJsonBytes, "the answer", &why);
    if (parsed.is_discarded()) {
        throw InvalidResponseError(u"answer from %1 is not JSON (status %2): %3"_s.arg(
            hostAndPath(url), QString::number(status), QString::fromStdString(why)));
    }
    return parsed;
}

NetworkError::NetworkError(QString message, QNetworkReply::NetworkError code)
    : Error(std::move(message))
    , m_code(code)
{}

QString NetworkError::typeName() const
{
    return u"NetworkError"_s;
}

QString HttpTimeoutError::typeName() const
{
    return u"HttpTimeoutError"_s;
}

QString InvalidResponseError::typeName() const
{
    return u"InvalidResponseError"_s;
}

QString describeRequest(HttpMethod method, const QUrl &url)
{
    return QString::fromLatin1(methodName(method)) + u' ' + hostAndPath(url);
}

NetworkHttpClient::NetworkHttpClient(QNetworkAccessManager &network, Clock &clock)
    : m_network(network)
    , m_clock(clock)
{}

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request)
{
    const QString what = describeRequest(request.method, request.url);
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(start(m_network, request));
    bool timedOut = false;
    QNetworkReply *const pending = reply.get();
    const auto onDeadline = [pending, &timedOut] {
        timedOut = true;
        pending->abort();
    };
    auto deadline = m_clock.startTimer(request.timeout, onDeadline);
    co_await ReplyFinished{reply.get()};
    deadline.reset();

    if (timedOut) {
        logger().trace(u"http %1 timed out"_s.arg(what));
        throw HttpTimeoutError(what, request.timeout);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const QString cause = errorName(reply->error());
        logger().trace(u"http %1 failed: %2"_s.arg(what, cause));
        throw NetworkError(u"%1 failed: %2"_s.arg(what, cause), reply->error());
    }
    HttpResponse response;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    response.url = reply->url();
    logger().trace(u"http %1 -> %2"_s.arg(what).arg(response.status));
    co_return response;
}

} // namespace dazz
