/*
 * Passes on deep links from two sources: the start arguments, read by m_arguments, and calls the
 * host makes on the deep-link channel for later links. listenLinks() installs a handler for those
 * calls and then asks the host to begin; the subscription it returns removes the handler.
 */
#include "services/host_deep_links.h"

#include "engine/method_channel.h"
#include "runner/host_channels.h"

using namespace Qt::StringLiterals;

namespace dazz {

HostDeepLinks::HostDeepLinks(engine::BinaryMessenger &messenger, QStringList arguments)
    : m_messenger(messenger)
    , m_arguments(std::move(arguments))
{}

QCoro::Task<std::optional<QString>> HostDeepLinks::initialLink()
{
    return m_arguments.initialLink();
}

Subscription HostDeepLinks::listenLinks(std::function<void(const QString &)> onLink,
                                        std::function<void(const QString &)> onError)
{
    engine::MethodChannel channel(m_messenger, runner::kDeepLinksChannelName);
    // Installed before "listen" is sent, so a link that the host sends at once finds its handler.
    channel.setMethodCallHandler(
        [onLink](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
            const auto *link = call.arguments.getIf<std::string>();
            if (call.method != "link" || link == nullptr) {
                result->notImplemented();
                return;
            }
            // Answered before onLink runs, so the host's call does not wait on what the app does
            // with the link.
            result->success();
            onLink(QString::fromStdString(*link));
        });
    channel.invokeMethod("listen", {}, [onError](engine::MethodReply reply) {
        if (const auto *error = std::get_if<engine::MethodError>(&reply))
            onError(u"later links unavailable: "_s + QString::fromStdString(error->message));
    });
    // The subscription holds the messenger and not this object, so it may outlast the object but
    // not the messenger.
    engine::BinaryMessenger *messenger = &m_messenger;
    return Subscription([messenger] {
        engine::MethodChannel(*messenger, runner::kDeepLinksChannelName).setMethodCallHandler({});
    });
}

} // namespace dazz
