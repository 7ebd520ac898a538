#pragma once

#include <QStringList>

#include "services/deep_link_source.h"

namespace dazz::engine {
class BinaryMessenger;
}

namespace dazz {

// The links the host passes on: the one the program was started with, from its arguments, and
// those of later starts, which the host's deep-link plugin hands over once the app listens.
// The messenger must outlive it. UI thread.
class HostDeepLinks final : public DeepLinkSource
{
public:
    HostDeepLinks(engine::BinaryMessenger &messenger, QStringList arguments);

    QCoro::Task<std::optional<QString>> initialLink() override;
    Subscription listenLinks(std::function<void(const QString &)> onLink,
                             std::function<void(const QString &)> onError) override;

private:
    engine::BinaryMessenger &m_messenger;
    ArgumentDeepLinks m_arguments;
};

} // namespace dazz
