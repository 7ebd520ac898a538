/*
 * Runs GET requests whose body goes to a sink chunk by chunk instead of being collected in memory.
 * Signal handlers move the data and restart the time limit, while the coroutine in get() sleeps
 * until the reply has finished and then decides between a result and an exception. Both sides
 * share a Transfer, in which handlers leave errors for the coroutine to throw. close() aborts what
 * is in flight and makes later calls fail.
 */
#include "services/collection_export/export_http_client.h"

#include <coroutine>
#include <exception>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/reply_finished.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// What the signal handlers of one request share with the awaiting coroutine.
struct Transfer
{
    StreamingHttpClient::HeadHandler onHead;
    StreamingHttpClient::BodySink sink;
    StreamedHead head;
    bool headSeen = false;
    bool timedOut = false;
    std::exception_ptr sinkError;
    std::unique_ptr<TimerHandle> timer;
};

StreamedHead headOf(QNetworkReply *reply)
{
    // Without a status attribute toInt() gives 0.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->rawHeader("content-type")};
}

// Hands what has arrived to the sink; a sink error aborts the reply and is kept.
void drain(Transfer &transfer, QNetworkReply *reply)
{
    if (transfer.sinkError)
        return;
    try {
        if (!transfer.headSeen) {
            // Set before the handler runs, so a handler that throws is not called a second time.
            transfer.headSeen = true;
            transfer.head = headOf(reply);
            transfer.sink = transfer.onHead(transfer.head);
        }
        const QByteArray chunk = reply->readAll();
        if (transfer.sink && !chunk.isEmpty())
            transfer.sink(chunk);
    } catch (...) {
        // Stored before the abort, which can finish the reply at once; an exception must not
        // escape into Qt's signal delivery.
        transfer.sinkError = std::current_exception();
        reply->abort();
    }
}

} // namespace

NetworkStreamingHttpClient::NetworkStreamingHttpClient(Clock &clock,
                                                       std::chrono::milliseconds responseLimit,
                                                       std::chrono::milliseconds idleLimit)
    : m_clock(clock)
    , m_responseLimit(responseLimit)
    , m_idleLimit(idleLimit)
    , m_network(std::make_unique<QNetworkAccessManager>())
{}

// Closing comes before the members go, since requests that end here still touch m_inFlight.
NetworkStreamingHttpClient::~NetworkStreamingHttpClient()
{
    close();
}

QCoro::Task<StreamedHead> NetworkStreamingHttpClient::get(QUrl url, HeadHandler onHead)
{
    const QString what = describeRequest(HttpMethod::Get, url);
    if (m_closed)
        throw NetworkError(what + u" failed: the client was closed"_s,
                           QNetworkReply::OperationCanceledError);
    QNetworkRequest request(url);
    QNetworkReply *reply = m_network->get(request);
    m_inFlight.insert(reply);
    auto transfer = std::make_shared<Transfer>();
    transfer->onHead = std::move(onHead);
    Clock &clock = m_clock;
    const auto idle = m_idleLimit;
    // one limit at a time: until the answer begins, then between chunks of the body
    const auto arm = [transfer, reply, &clock](std::chrono::milliseconds limit) {
        transfer->timer = clock.startTimer(limit, [transfer, reply] {
            transfer->timedOut = true;
            reply->abort();
        });
    };
    arm(m_responseLimit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [arm, idle] { arm(idle); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer, reply, arm, idle] {
        arm(idle);
        drain(*transfer, reply);
    });
    co_await ReplyFinished{reply};
    // The timer's callback holds the Transfer that owns the timer; the reset breaks that loop.
    transfer->timer.reset();
    m_inFlight.remove(reply);
    // Deletion waits for the event loop, so the reply stays usable below as long as nothing there
    // suspends.
    reply->deleteLater();

    // The sink error and the timeout come first: both abort the reply, which would otherwise look
    // like a plain cancellation.
    if (transfer->sinkError)
        std::rethrow_exception(transfer->sinkError);
    if (transfer->timedOut)
        throw HttpTimeoutError(what, transfer->headSeen ? m_idleLimit : m_responseLimit);
    // an answer that broke off is no answer: its body would pass for a whole photo
    const int code = reply->error();
    // Codes 1 to 99 and 301 to 399 are connection and protocol failures. A 404 has code 203, so it
    // is returned as a normal head for the caller to judge.
    const bool transportFailed = (code > 0 && code < 100) || (code > 300 && code < 400);
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || transportFailed) {
        throw NetworkError(u"%1 failed: %2"_s.arg(what).arg(int(reply->error())), reply->error());
    }
    // Fetches what is still unread and, for an answer without a body, makes the first call to
    // onHead.
    drain(*transfer, reply);
    if (transfer->sinkError)
        std::rethrow_exception(transfer->sinkError);
    co_return transfer->head;
}

void NetworkStreamingHttpClient::close()
{
    m_closed = true;
    // an abort finishes its request at once, and the request's end changes m_inFlight
    const QSet<QNetworkReply *> pending = m_inFlight;
    // Works on a copy, and checks the live set because one abort may already have ended another
    // request.
    for (QNetworkReply *reply : pending) {
        if (m_inFlight.contains(reply))
            reply->abort();
    }
}

} // namespace dazz
