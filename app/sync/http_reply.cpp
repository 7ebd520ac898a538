/*
 * Lets a coroutine wait for a network reply under a total time limit, and turns a reply's body
 * into text. The deadline works through the reply itself: it aborts the reply, the abort makes it
 * finish, and that same signal wakes the waiting coroutine.
 */
#include "sync/http_reply.h"

#include <coroutine>

#include <QNetworkReply>
#include <QStringDecoder>

#include "utils/clock.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
struct ReplyAwaiter
{
    QNetworkReply *reply;

    bool await_ready() const { return reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> handle)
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

} // namespace

QCoro::Task<bool> finishWithin(QNetworkReply *reply, Clock &clock, std::chrono::milliseconds limit)
{
    bool timedOut = false;
    auto onDeadline = [reply, &timedOut] {
        // Set before the abort, because abort() can emit finished at once and resume the waiter,
        // which reads this flag.
        timedOut = true;
        reply->abort();
    };
    auto timer = clock.startTimer(limit, onDeadline);
    co_await ReplyAwaiter{reply};
    timer.reset();
    co_return !timedOut;
}

QString replyText(QNetworkReply &reply, const QByteArray &body)
{
    const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    QString charset;
    for (const auto &part : type.split(u';')) {
        const QString trimmed = part.trimmed();
        // Skips the eight characters of "charset=", so `text/html; Charset="ISO-8859-1"` gives
        // ISO-8859-1; with several charset parts the last one wins.
        if (trimmed.startsWith(u"charset="_s, Qt::CaseInsensitive))
            charset = trimmed.mid(8).remove(u'"');
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

} // namespace dazz
