#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QSet>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace dazz {

class Clock;

// The status and content type of an answer, known before its body.
struct StreamedHead
{
    int status = 0;
    QByteArray contentType;
};

// Streams GET answers to a sink so that no photo is held in memory whole. UI thread.
// `get` throws HttpTimeoutError when the answer does not begin in time or its body stalls,
// NetworkError when there is no answer (also after close()), and whatever the sink threw.
class StreamingHttpClient
{
public:
    // Takes each chunk of the body; may throw, which ends the request.
    using BodySink = std::function<void(QByteArrayView chunk)>;
    // Told the head once; the sink it gives takes the body (none: the body is dropped).
    using HeadHandler = std::function<BodySink(const StreamedHead &head)>;

    virtual ~StreamingHttpClient() = default;
    virtual QCoro::Task<StreamedHead> get(QUrl url, HeadHandler onHead) = 0;
    // Ends every request in flight; later requests fail at once.
    virtual void close() = 0;
};

// Over its own QNetworkAccessManager; the limits run on `clock`.
class NetworkStreamingHttpClient final : public StreamingHttpClient
{
public:
    explicit NetworkStreamingHttpClient(
        Clock &clock,
        std::chrono::milliseconds responseLimit = std::chrono::seconds(30),
        std::chrono::milliseconds idleLimit = std::chrono::seconds(60));
    ~NetworkStreamingHttpClient() override;

    QCoro::Task<StreamedHead> get(QUrl url, HeadHandler onHead) override;
    void close() override;

private:
    Clock &m_clock;
    std::chrono::milliseconds m_responseLimit;
    std::chrono::milliseconds m_idleLimit;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QSet<QNetworkReply *> m_inFlight;
    bool m_closed = false;
};

} // namespace dazz
