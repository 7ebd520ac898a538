#pragma once

#include <coroutine>

#include <QNetworkReply>
#include <QObject>

namespace dazz {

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

} // namespace dazz
