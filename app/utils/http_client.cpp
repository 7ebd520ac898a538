/*
 * Turns an HttpRequest into a QNetworkReply and suspends the calling coroutine until the reply
 * finishes, a deadline aborts it or close() cancels the wait. Both sends share one path: start()
 * builds the Qt request, finishOf() yields the wait, and after resuming, the flags set by the
 * handlers are tested before the reply is read. The streamed send adds handlers that forward body
 * chunks and check redirects; they share a StreamRun with the coroutine. An HTTP status counts as
 * an answer, while the lack of one is thrown as an error.
 */
#include "utils/http_client.h"

#include <algorithm>
#include <coroutine>
#include <memory>

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include "utils/bounded_json.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/wait_canceller.h"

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
    // valueToKey() gives null for a number that the enum does not name; the text then shows the
    // number itself.
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return name ? QString::fromLatin1(name) : u"NetworkError %1"_s.arg(int(code));
}

QString hostAndPath(const QUrl &url)
{
    // QUrl::port() is -1 when the address names no port, so host:8443/a keeps its port and host/a
    // gets none.
    const QString port = url.port() >= 0 ? u":%1"_s.arg(url.port()) : QString();
    return url.host() + port + url.path();
}

NetworkError closedError(const QString &what)
{
    return NetworkError(what + u" failed: the client was closed"_s,
                        QNetworkReply::OperationCanceledError);
}

// Finished when the reply is, or when `waits` lets go; the reply's own signal may never come,
// e.g. once its network manager deletes it.
std::shared_ptr<CancellableWait> finishOf(QNetworkReply &reply, WaitCanceller &waits)
{
    auto wait = std::make_shared<CancellableWait>();
    // A reply that has finished will not emit again, so waiting for its signal would never end.
    if (reply.isFinished()) {
        wait->done = true;
        return wait;
    }
    QObject::connect(
        &reply,
        &QNetworkReply::finished,
        &reply,
        [weak = std::weak_ptr(wait)] {
            // The connection does not keep the wait alive: a signal that comes after the wait has
            // gone is ignored.
            if (const auto held = weak.lock())
                held->finish();
        },
        Qt::SingleShotConnection);
    waits.add(wait);
    return wait;
}

struct LaterDeleter
{
    // Deferred to the event loop: the sending coroutine can be resumed from inside the reply's own
    // finished signal, and deleting the reply there would destroy the object that is still
    // emitting.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Hands the body to the transport at most one chunk per read and reports each chunk once it has
// been taken whole. Random access, so Qt can rewind it when it resends on a fresh connection.
class ChunkedBody final : public QIODevice
{
public:
    ChunkedBody(QByteArray bytes, std::function<void(qint64)> onSent)
        : m_bytes(std::move(bytes))
        , m_onSent(std::move(onSent))
    {
        // unbuffered: each read is the transport's, so a report means the transport has it
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_bytes.size(); }

    bool isSequential() const override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        // -1 marks the end of a body that had bytes; an empty body reads as 0 bytes instead.
        if (at >= m_bytes.size())
            return m_bytes.isEmpty() ? 0 : -1;
        // The end of the chunk that holds `at`, capped at the body's size. For 150,000 bytes, a
        // read at 70,000 is in the second chunk and ends at 131,072; one at 131,072 ends at
        // 150,000.
        const qint64 chunkEnd = std::min<qint64>(
            (at / HttpRequest::kBodyChunkBytes + 1) * HttpRequest::kBodyChunkBytes, m_bytes.size());
        const qint64 count = std::min(maxSize, chunkEnd - at);
        std::copy_n(m_bytes.constData() + at, count, data);
        // Only the read that reaches the chunk's end reports it: at 16,384 bytes a read, the
        // fourth reports 65,536. After a rewind the same ends are reported again, so the numbers
        // can go back.
        if (at + count == chunkEnd && m_onSent)
            m_onSent(chunkEnd);
        return count;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    std::function<void(qint64)> m_onSent;
};

QByteArray customVerb(HttpMethod method)
{
    switch (method) {
    case HttpMethod::Patch:
        return "PATCH";
    case HttpMethod::Delete:
        return "DELETE";
    default:
        return methodName(method);
    }
}

// `verifiedRedirects` ≥ 0: each hop waits for the reply's redirectAllowed(), at most that many.
QNetworkReply *
start(QNetworkAccessManager &network, const HttpRequest &request, int verifiedRedirects = -1)
{
    QNetworkRequest qtRequest(request.url);
    for (const auto &[name, value] : request.headers)
        qtRequest.setRawHeader(name, value);
    if (!request.connectTo.isNull()) {
        // no look-up of its own: a name that resolves anew may point elsewhere by now
        QUrl wire = request.url;
        // Only the host is replaced; scheme, port, path and query stay. A request for host:8443/v1
        // connects to the address on port 8443 and still sends "host:8443" as its Host header.
        wire.setHost(request.connectTo.toString());
        qtRequest.setUrl(wire);
        // Without this name TLS would compare the certificate with the bare address, and one
        // issued for the host would not match.
        qtRequest.setPeerVerifyName(request.url.host());
        qtRequest.setRawHeader(
            "Host", request.url.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toLatin1());
        // HTTP/2 would name the address, not the host, in its :authority
        qtRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Tested before the other redirect cases, so a pinned request ignores both
        // `verifiedRedirects` and followRedirects: Qt would look up the next hop's name by itself.
        qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::ManualRedirectPolicy);
    } else if (verifiedRedirects >= 0) {
        // Qt holds the hop until redirectAllowed() is emitted, so whoever passes
        // `verifiedRedirects` must also handle the reply's redirected signal, or the request
        // stalls there.
        qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::UserVerifiedRedirectPolicy);
        qtRequest.setMaximumRedirectsAllowed(verifiedRedirects);
    } else if (!request.followRedirects) {
        qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::ManualRedirectPolicy);
    }
    if (request.onBodySent) {
        // With onBodySent set, each method goes out this way, GET included, and the switch below
        // is not reached.
        auto *body = new ChunkedBody(request.body, request.onBodySent);
        qtRequest.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        QNetworkReply *reply =
            network.sendCustomRequest(qtRequest, customVerb(request.method), body);
        body->setParent(reply); // read until the reply finishes, then goes with it
        return reply;
    }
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
        // deleteResource() takes no body, so a DELETE that carries one has to be a custom request.
        if (request.body.isEmpty())
            return network.deleteResource(qtRequest);
        return network.sendCustomRequest(qtRequest, "DELETE", request.body);
    }
    return network.get(qtRequest);
}

// Errors of the connection or the protocol, as opposed to an HTTP status that Qt also reports
// as an error.
bool isTransportError(QNetworkReply::NetworkError code)
{
    // Qt groups its codes by hundreds: below 200 are connection and proxy errors, in the 300s
    // protocol errors. RemoteHostClosedError (2) counts as transport; ContentNotFoundError (203),
    // which a 404 gives, does not.
    const int value = int(code);
    return (value > 0 && value < 200) || (value >= 300 && value < 400);
}

// Shared by the reply's handlers and the coroutine that waits for it; the handlers may run
// after the coroutine has gone.
struct StreamRun
{
    // These four flags tell why a reply was ended early. An abort looks the same to Qt whatever
    // its cause, so the handlers note the cause here for sendStreamed() to read.
    bool stopped = false;
    bool timedOut = false;
    bool idle = false;
    bool refused = false;
    QString refusedHost;
    // Stays 0 until keepHead() finds a status; sendStreamed() takes 0 as no answer.
    int status = 0;
    HttpHeaders headers;
    QUrl url;
    std::unique_ptr<TimerHandle> idleTimer;
};

// Asks `allow` about one hop, then lets the reply go on or aborts it. It runs detached and may
// outlast the send, so it takes a guarded reply and shares ownership of the state.
QCoro::Task<> checkRedirect(QPointer<QNetworkReply> reply,
                            std::shared_ptr<StreamRun> run,
                            std::function<QCoro::Task<bool>(QUrl)> allow,
                            QUrl next)
{
    const bool allowed = co_await allow(next);
    // While `allow` was deciding, a timer or close() may have aborted the reply, or its manager
    // may have deleted it.
    if (!reply || reply->isFinished())
        co_return;
    if (allowed) {
        Q_EMIT reply->redirectAllowed();
        co_return;
    }
    // Set before abort(), which finishes the reply and can resume sendStreamed() at once to read
    // these fields. Only the host is kept, so the next address's query stays out of the error
    // text.
    run->refused = true;
    run->refusedHost = next.host();
    reply->abort();
}

// Copies status, headers and address out of the reply. Without a status it changes nothing, so
// what an earlier call kept remains.
void keepHead(StreamRun &run, QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    run.status = status.toInt();
    run.headers = reply.rawHeaderPairs();
    run.url = reply.url();
}

} // namespace

HttpRequest &HttpRequest::withHeader(QByteArray name, QByteArray value)
{
    // Appends without looking for the name. Given twice, it stays in the list twice, and start()
    // sets both in order, so the later value is sent.
    headers.append({std::move(name), std::move(value)});
    return *this;
}

HttpRequest &HttpRequest::withBearer(const QString &token)
{
    return withHeader("Authorization", "Bearer " + token.toUtf8());
}

HttpRequest &HttpRequest::withJson(const nlohmann::ordered_json &json)
{
    // dump() throws nlohmann's type_error when a string in the JSON is not valid UTF-8.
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

QByteArray HttpStreamed::header(const QByteArray &name) const
{
    return HttpResponse{status, headers, {}, url}.header(name);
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

QString RedirectRefusedError::typeName() const
{
    return u"RedirectRefusedError"_s;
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
    , m_waits(std::make_unique<WaitCanceller>())
{}

NetworkHttpClient::~NetworkHttpClient()
{
    close();
}

void NetworkHttpClient::close()
{
    // The flag goes first: a caller that is resumed by the cancel and sends again must be turned
    // away, not left with a new wait that nobody cancels.
    m_closed = true;
    m_waits->cancel();
}

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request)
{
    const QString what = describeRequest(request.method, request.url);
    // This is a coroutine, so even this error surfaces where the task is awaited, not at the call.
    if (m_closed)
        throw closedError(what);
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(start(m_network, request));
    bool timedOut = false;
    // the reply goes with its network manager, which may end first (the process closing)
    const QPointer<QNetworkReply> pending(reply.get());
    const auto onDeadline = [pending, &timedOut] {
        // Set before abort(), because the code that reads it may resume during that call.
        timedOut = true;
        if (pending)
            pending->abort();
    };
    // The callback writes into this frame. Declared after `timedOut`, the handle is destroyed
    // before it, also when an exception leaves the function.
    auto deadline = m_clock.startTimer(request.timeout, onDeadline);
    const auto finished = finishOf(*reply, *m_waits);
    co_await CancellableWaitAwaiter{finished.get()};
    deadline.reset();

    // After a cancel the reply may be unfinished or already deleted, so it is aborted only through
    // the guarded pointer.
    if (finished->cancelled) {
        if (pending)
            pending->abort();
        throw closedError(what);
    }
    // Tested before the status: a reply aborted midway can already have one, with only part of its
    // body.
    if (timedOut) {
        logger().trace(u"http %1 timed out"_s.arg(what));
        throw HttpTimeoutError(what, request.timeout);
    }
    // Without a status no answer arrived. With one, a 404 or 500 is returned as a value, although
    // Qt sets an error for those too.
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
    // A pinned reply's own address holds the IP address in place of the host name.
    response.url = request.connectTo.isNull() ? reply->url() : request.url;
    logger().trace(u"http %1 -> %2"_s.arg(what).arg(response.status));
    co_return response;
}

QCoro::Task<HttpStreamed> HttpClient::sendStreamed(HttpRequest request, HttpStream stream)
{
    const HttpResponse response = co_await send(std::move(request));
    HttpStreamed streamed{response.status, response.headers, response.url, false};
    // An empty body is not handed over, so a 204 leaves `stopped` false.
    if (!response.body.isEmpty() && stream.onChunk)
        streamed.stopped = !stream.onChunk(response.body);
    co_return streamed;
}

QCoro::Task<HttpStreamed> NetworkHttpClient::sendStreamed(HttpRequest request, HttpStream stream)
{
    const QString what = describeRequest(request.method, request.url);
    if (m_closed)
        throw closedError(what);
    // A negative maxRedirects becomes 0; passed on as it is, start() would take it as no
    // verification and Qt would follow hops unasked.
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(
        start(m_network, request, std::max(0, stream.maxRedirects)));
    QNetworkReply *const pending = reply.get();
    auto run = std::make_shared<StreamRun>();
    // The handlers capture the clock instead of `this`, so they do not reach into a client that
    // has gone.
    Clock *const clock = &m_clock;
    const std::chrono::milliseconds idleLimit = stream.idleTimeout;
    // weak: a timer that outlives the wait must not keep the state or touch the reply
    const std::weak_ptr<StreamRun> weakRun = run;
    const QPointer<QNetworkReply> guarded(pending);
    // Starts the idle limit anew, replacing the earlier timer; zero or less means no limit. With a
    // limit of 10 s, bytes that arrive after 8 s move the end to 18 s.
    const auto armIdle = [clock, idleLimit, weakRun, guarded] {
        const auto state = weakRun.lock();
        if (!state || idleLimit.count() <= 0)
            return;
        state->idleTimer = clock->startTimer(idleLimit, [weakRun, guarded] {
            if (const auto s = weakRun.lock(); s && guarded) {
                s->idle = true;
                guarded->abort();
            }
        });
    };
    armIdle();
    // The handler below holds its own copy of this function and the tail after the wait calls
    // another, so a sink must keep its state outside itself, behind a reference or pointer.
    auto onChunk = stream.onChunk;
    QObject::connect(pending, &QNetworkReply::readyRead, pending, [=] {
        const auto state = weakRun.lock();
        // More bytes can arrive between a stop and the queued abort; they do not reach the sink.
        if (!state || state->stopped)
            return;
        // Kept with each piece, because a stopped send skips the keepHead() after the wait and
        // would otherwise return without status and headers.
        keepHead(*state, *pending);
        armIdle();
        const QByteArray chunk = pending->readAll();
        // Without a sink the body is still read, then dropped.
        if (chunk.isEmpty() || !onChunk || onChunk(chunk))
            return;
        state->stopped = true;
        // An idle abort before the queued one would turn a chosen stop into HttpTimeoutError, as
        // `idle` is tested first after the wait.
        state->idleTimer.reset();
        // not from inside readyRead: abort() finishes the reply and resumes the waiting
        // coroutine, which would end while this handler still runs
        QTimer::singleShot(0, pending, [pending] { pending->abort(); });
    });
    auto allow = stream.allowRedirect;
    QObject::connect(pending, &QNetworkReply::redirected, pending, [=](const QUrl &next) {
        const auto state = weakRun.lock();
        if (!state)
            return;
        // A hop counts as progress, and the fresh limit also covers the time `allow` takes to
        // decide.
        armIdle();
        if (!allow) {
            Q_EMIT pending->redirectAllowed();
            return;
        }
        // A signal handler cannot await, so the check runs on its own and resumes or aborts the
        // reply later.
        fireAndForget(checkRedirect(guarded, state, allow, next), u"redirect check"_s);
    });
    const auto onDeadline = [weakRun, guarded] {
        if (const auto s = weakRun.lock(); s && guarded) {
            s->timedOut = true;
            guarded->abort();
        }
    };
    // Unlike the idle limit, this one is not restarted by progress, so it caps the whole send,
    // redirects included.
    auto deadline = m_clock.startTimer(request.timeout, onDeadline);
    const auto finished = finishOf(*pending, *m_waits);
    co_await CancellableWaitAwaiter{finished.get()};
    deadline.reset();
    run->idleTimer.reset();

    if (finished->cancelled) {
        if (guarded)
            guarded->abort();
        throw closedError(what);
    }
    if (run->refused) {
        logger().trace(u"http %1 stopped at a refused redirect"_s.arg(what));
        throw RedirectRefusedError(u"%1: redirect to %2 refused"_s.arg(what, run->refusedHost));
    }
    if (run->timedOut || run->idle) {
        logger().trace(u"http %1 timed out"_s.arg(what));
        // The error carries the limit that ran out: with 30 s in total and 5 s idle, a stall
        // reports 5 s.
        throw HttpTimeoutError(what, run->timedOut ? request.timeout : idleLimit);
    }
    // A chosen stop ends in an abort, which Qt reports as an error, so the checks below would
    // wrongly throw for it.
    if (!run->stopped) {
        // An answer without a body may come with no readyRead, so its head is first kept here.
        keepHead(*run, *pending);
        // A status alone is not enough: a connection lost midway has one, but its body is cut
        // short. A 404 passes, since its error is not one of transport.
        if (run->status == 0 || isTransportError(pending->error())) {
            const QString cause = errorName(pending->error());
            logger().trace(u"http %1 failed: %2"_s.arg(what, cause));
            throw NetworkError(u"%1 failed: %2"_s.arg(what, cause), pending->error());
        }
        // Bytes that no readyRead handler has taken go to the sink now; a false here still counts
        // as a stop.
        const QByteArray rest = pending->readAll();
        if (!rest.isEmpty() && onChunk)
            run->stopped = !onChunk(rest);
    }
    logger().trace(u"http %1 -> %2"_s.arg(what).arg(run->status));
    // a pinned request followed no redirect: its address is the one asked for, by name
    const QUrl answered = request.connectTo.isNull() ? run->url : request.url;
    co_return HttpStreamed{run->status, run->headers, answered, run->stopped};
}

} // namespace dazz
