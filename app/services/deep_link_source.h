#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "utils/subscription.h"

namespace dazz {

// The deep-link plugin: the link that started the app and the later ones.
class DeepLinkSource
{
public:
    virtual ~DeepLinkSource() = default;
    // Throws dazz::Error when the plugin fails.
    virtual QCoro::Task<std::optional<QString>> initialLink() = 0;
    virtual Subscription listenLinks(std::function<void(const QString &)> onLink,
                                     std::function<void(const QString &)> onError) = 0;
};

// The link the program was started with: the first argument that is an address with a scheme
// (how the system passes a link the app is registered for). No later links: those would need a
// running instance to hear a second start.
class ArgumentDeepLinks final : public DeepLinkSource
{
public:
    explicit ArgumentDeepLinks(QStringList arguments);

    QCoro::Task<std::optional<QString>> initialLink() override;
    Subscription listenLinks(std::function<void(const QString &)> onLink,
                             std::function<void(const QString &)> onError) override;

private:
    QStringList m_arguments;
};

} // namespace dazz
