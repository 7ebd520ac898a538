/*
 * Asks the host over a method channel and turns its callback into something a coroutine can await:
 * the callback fills a promise whose future is awaited.
 */
#include "services/photos/host_clipboard.h"

#include <memory>

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include "engine/method_channel.h"
#include "runner/host_channels.h"

namespace dazz {

std::string clipboardChannelName()
{
    return runner::kClipboardChannelName;
}

QCoro::Task<bool> clipboardHasImage(engine::BinaryMessenger *messenger, std::string channelName)
{
    if (!messenger)
        co_return false;
    // Shared with the callback, whose copy keeps the promise alive until the reply arrives.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QFuture<bool> hasImage = answer->future();
    engine::MethodChannel(*messenger, channelName)
        .invokeMethod("hasImage", {}, [answer](engine::MethodReply reply) {
            // Stays false unless a success carries a boolean; each reply finishes the future, so
            // the awaiting coroutine resumes.
            bool value = false;
            if (const auto *success = std::get_if<engine::MethodSuccess>(&reply)) {
                if (const auto *flag = success->value.getIf<bool>())
                    value = *flag;
            }
            answer->addResult(value);
            answer->finish();
        });
    co_return co_await hasImage;
}

} // namespace dazz
