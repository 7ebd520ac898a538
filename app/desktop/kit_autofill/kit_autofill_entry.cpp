/*
 * Builds the controller that fills in a kit for one editor, or returns null when the feature flag
 * is unregistered or off. The flag is looked up in the user's scope, while the HTTP client, the
 * configuration and the auth client come from the service registry. The controller receives a
 * backend API object and a page source that forwards each request to a fetcher bound to its
 * address policy.
 */
#include "desktop/kit_autofill/kit_autofill_entry.h"

#include <QDir>

#include "blocs/kit_autofill_controller.h"
#include "repos/auth_client.h"
#include "services/analytics_manager.h"
#include "services/event_collector.h"
#include "services/feature_flags.h"
#include "services/kit_autofill/kit_autofill_api.h"
#include "services/kit_autofill/kit_autofill_fetcher.h"
#include "services/kit_autofill/shop_address_policy.h"
#include "sync/client_identity.h"
#include "utils/app_config.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"

namespace dazz {
namespace {

// The fetcher with the policy it keeps to, owned together.
class PublicShopPages final : public KitAutofillPages
{
public:
    explicit PublicShopPages(Clock &clock)
        : m_fetcher(m_policy, clock)
    {}

    QCoro::Task<KitAutofillFetched> fetch(KitAutofillFetch page) override
    {
        return m_fetcher.fetch(std::move(page));
    }

    QCoro::Task<std::optional<QString>> downloadCover(QString url, QString folder) override
    {
        return m_fetcher.downloadCover(std::move(url), std::move(folder));
    }

private:
    // Declared before m_fetcher, which is constructed with it: members are built in this order and
    // destroyed in reverse, so the policy is there first and goes last.
    PublicShopAddressPolicy m_policy;
    KitAutofillFetcher m_fetcher;
};

} // namespace

std::unique_ptr<KitAutofillController> kitAutofillFor(UserScope &scope,
                                                      ProjectEditorController &editor)
{
    if (!scope.isRegistered<FeatureFlags>() || !scope.get<FeatureFlags>().isOn(kKitAutofillFlag))
        return nullptr;
    ServiceRegistry &registry = serviceRegistry();
    // Null when no auth client is registered; the token callback below then passes that null on to
    // signedInIdToken. The callback keeps a raw pointer, so a registered client has to outlive the
    // API object.
    AuthTokenSource *auth =
        registry.isRegistered<AuthClient>() ? &registry.get<AuthClient>() : nullptr;
    auto api = std::make_shared<KitAutofillApi>(
        registry.get<HttpClient>(),
        systemClock(),
        registry.get<AppConfig>().backendUrl(),
        [auth] { return signedInIdToken(auth); },
        [] { return clientAppVersion(); });
    return std::make_unique<KitAutofillController>(
        editor,
        KitAutofillServices{std::move(api),
                            std::make_shared<PublicShopPages>(systemClock()),
                            AnalyticsManager::instance(),
                            systemClock(),
                            QDir::tempPath()});
}

} // namespace dazz
