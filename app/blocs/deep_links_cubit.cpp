/*
 * Sorts incoming links into the app's own forms and ordinary web addresses. An app link becomes
 * the cubit's state and stays there until onTabPartProcessed reports that the tab part is done,
 * while an http or https address goes to the launcher. The startup link and links received later
 * take the same path through onNewLinkReceived.
 */
#include "blocs/deep_links_cubit.h"

#include <QUrl>

#include "models/labels/formatting_helpers.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

DeepLink generateFromLink(const QString &link)
{
    // The optional extra character keeps longer words out: "/cart_open/" captures "cart_open" and
    // matches below, "/cart_openX" captures "cart_openX" and does not.
    const auto cart = capturedRegExpGroup(link, u"/(cart_open[^/]?)"_s);
    const auto product = capturedRegExpGroup(link, u"/product_handle/([^/]+)"_s);
    const auto tab = capturedRegExpGroup(link, u"/tab_open/([^/]+)"_s);
    const auto promotion = capturedRegExpGroup(link, u"promotion_id/([^/]+)"_s);

    std::optional<DeepLinkData> result;
    if (cart == u"cart_open"_s)
        result = DeepLinkData{DeepLinkKind::CartOpen, u"shop_tab"_s};
    else if (product)
        result = DeepLinkData{DeepLinkKind::Product, tab.value_or(u"shop_tab"_s)};
    else if (tab)
        result = DeepLinkData{DeepLinkKind::Tab, tab};
    if (!result && promotion)
        result = DeepLinkData{DeepLinkKind::Promotion, std::nullopt};
    if (!result)
        return nullptr;
    // This matters for a cart link: with "/tab_open/x/cart_open" the tab x replaces the default
    // shop_tab.
    if (tab)
        result->tab = tab;
    return std::make_shared<const DeepLinkData>(*result);
}

DeepLinksCubit::DeepLinksCubit(DeepLinkSource &source, UrlLauncher &launcher)
    : StateHolder(DeepLinksIdle{})
    , m_source(source)
    , m_launcher(launcher)
{}

QCoro::Task<> DeepLinksCubit::initialize()
{
    const OwnerGuard alive(lifeToken());
    std::optional<QString> initial;
    try {
        // Subscribed before the wait below, so a link that arrives during it is still received.
        m_links = m_source.listenLinks([this](const QString &link) { onNewLinkReceived(link); },
                                       [](const QString &error) { logger().error(error); });
        initial = co_await m_source.initialLink();
    } catch (const Error &e) {
        logger().error(u"deep link reception failed to start: "_s + e.message());
    }
    if (alive && initial)
        onNewLinkReceived(*initial);
}

void DeepLinksCubit::onNewLinkReceived(const QString &link)
{
    if (DeepLink recognised = generateFromLink(link)) {
        emit(LinkAvailableNotOpened{std::move(recognised)});
        return;
    }
    // only web addresses go to the system: any other scheme could start a program
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s))
        return;
    if (m_launcher.canLaunch(url))
        fireAndForget(m_launcher.openExternally(url), u"opening a web link"_s);
}

void DeepLinksCubit::onTabPartProcessed(const DeepLink &link)
{
    // A tab link is finished once its tab is open; other kinds stay in the state for their
    // remaining part.
    if (link && link->kind == DeepLinkKind::Tab)
        emit(DeepLinksIdle{});
    else
        emit(LinkAvailableTabOpened{link});
}

void DeepLinksCubit::close()
{
    m_links.cancel();
    StateHolder::close();
}

} // namespace dazz
