#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "services/deep_link_source.h"
#include "utils/state_holder.h"
#include "utils/url_launcher.h"

namespace dazz {

enum class DeepLinkKind
{
    Tab,
    Product,
    CartOpen,
    Promotion,
};

// A recognised link of the app and the tab it opens.
struct DeepLinkData
{
    DeepLinkKind kind = DeepLinkKind::Tab;
    std::optional<QString> tab;
};

// Links compare by identity: every received link is a new one.
using DeepLink = std::shared_ptr<const DeepLinkData>;

// The app's link forms; null for any other link.
DeepLink generateFromLink(const QString &link);

struct DeepLinksIdle
{
    bool operator==(const DeepLinksIdle &) const = default;
};

// A recognised link waits for the tabs shell.
struct LinkAvailableNotOpened
{
    DeepLink link;
    bool operator==(const LinkAvailableNotOpened &) const = default;
};

// The shell acted on the tab part of a link that is not a tab link.
struct LinkAvailableTabOpened
{
    DeepLink link;
    bool operator==(const LinkAvailableTabOpened &) const = default;
};

using DeepLinksState = std::variant<DeepLinksIdle, LinkAvailableNotOpened, LinkAvailableTabOpened>;

// The last received app link until the tabs shell has acted on it. Lives with the root view;
// UI thread.
class DeepLinksCubit final : public StateHolder<DeepLinksState>
{
public:
    DeepLinksCubit(DeepLinkSource &source, UrlLauncher &launcher);

    QCoro::Task<> initialize();
    // An app link becomes the state; a web address is handed to the system; the rest is dropped.
    void onNewLinkReceived(const QString &link);
    void onTabPartProcessed(const DeepLink &link);
    void close() override;

private:
    DeepLinkSource &m_source;
    UrlLauncher &m_launcher;
    Subscription m_links;
};

} // namespace dazz
