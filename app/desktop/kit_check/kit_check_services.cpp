/*
 * Wires the kit check of one user scope to a kit page. withKitCheck collects what the host needs
 * from the scope and the page context, and wrapInKitCheck ties host and page together: clicks on
 * the page's button go to the host, and the host's state comes back through showKitCheck. The
 * backend client is built from the app-wide registry, the kit look-up from the scope. The closures
 * keep plain pointers, so the scope, its objects and the registered services must outlive them.
 */
#include "desktop/kit_check/kit_check_services.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "desktop/projects/kit_page_base.h"
#include "desktop/shell/desktop_pages.h"
#include "l10n/locale_service.h"
#include "repos/auth_client.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/event_collector.h"
#include "services/feature_flags.h"
#include "services/kit_check/kit_cover_check.h"
#include "services/projects_flow.h"
#include "sync/client_identity.h"
#include "utils/app_config.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Looks before it gets, so a scope without flags gives null instead of a failed look-up.
FeatureFlags *flagsOf(UserScope &scope)
{
    return scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr;
}

} // namespace

KitCheckServices kitCheckServicesFor(UserScope &scope)
{
    ServiceRegistry &registry = serviceRegistry();
    AuthTokenSource *auth =
        registry.isRegistered<AuthClient>() ? &registry.get<AuthClient>() : nullptr;
    KitCheckServices services;
    // The closures ask for the ID token and the app version each time they run, so a later sign-in
    // is seen by a client built earlier.
    services.api = std::make_shared<KitCheckApi>(
        registry.get<HttpClient>(),
        systemClock(),
        registry.get<AppConfig>().backendUrl(),
        [auth] { return signedInIdToken(auth); },
        [] { return clientAppVersion(); });
    // Fetched without a check: callers must have a ProjectsRepository registered in the scope.
    ProjectsRepository *projects = &scope.get<ProjectsRepository>();
    services.projectById = [projects](const QString &id) {
        return projects->projectByDocumentId(id);
    };
    services.analytics = &AnalyticsManager::instance();
    services.clock = &systemClock();
    return services;
}

std::unique_ptr<KitCoverChecker> kitCoverCheckerFor(UserScope &scope)
{
    // The repository is tested here because kitCheckServicesFor takes it for granted.
    if (!kitCheckEnabled(flagsOf(scope)) || !scope.isRegistered<ProjectsRepository>())
        return nullptr;
    return std::make_unique<KitCoverCheck>(kitCheckServicesFor(scope));
}

QWidget *withKitCheck(DesktopPageContext &context, KitPageBase *page, bool wishList)
{
    UserScope &scope = context.scope;
    UserScope *const scopePointer = &scope;
    ProjectsFlow *flow = scope.isRegistered<ProjectsFlow>() ? &scope.get<ProjectsFlow>() : nullptr;
    FeatureFlags *flags = flagsOf(scope);
    KitCheckHostServices services{context.locale, scope.get<DesktopSelectionCubit>()};
    services.flow = flow;
    services.flags = flags;
    services.flagsChanged = flags;
    services.images = PhotoImageCache::instance();
    // Each call builds a new cubit with services of its own. The scope is captured as a pointer,
    // so nothing refers to `context` after this function returns.
    services.makeCheck = [scopePointer](QString file, KitCheckSource source) {
        return std::make_unique<KitCheckCubit>(
            std::move(file), kitCheckServicesFor(*scopePointer), source);
    };
    services.pages = desktopKitCheckPages(
        context.locale, PhotoImageCache::instance(), flow, &scope.get<ProjectsRepository>());
    return wrapInKitCheck(page, std::move(services), wishList);
}

DesktopKitCheckHost *wrapInKitCheck(KitPageBase *page, KitCheckHostServices services, bool wishList)
{
    LocaleService &locale = services.locale;
    // the collection's host steps aside for a kit's inspector, the wishlist's for an item's
    const DesktopKitCheckHost::ActiveRule active =
        [wishList](const std::optional<DesktopSelection> &selection) {
            // With wishList false, no selection or a wishlist item gives true and a kit of the
            // collection gives false.
            return !selection || selection->isWishList != wishList;
        };
    QPushButton *button = desktopKitCheckButton(locale, page);
    // The page has its button and hint line before the host exists, so the callback below cannot
    // run ahead of them.
    page->setKitCheckParts(button, desktopKitCheckHintLine(locale, page));
    auto *host = new DesktopKitCheckHost(
        std::move(services),
        active,
        page,
        [page](const DesktopKitCheck &shown, DesktopKitCheckHost &) {
            page->showKitCheck(shown.enabled, shown.panelOpen, shown.matchedKitIds);
        });
    QObject::connect(button, &QPushButton::clicked, host, [host] { host->pickImage(); });
    // Passed as functions, so the row and the least width are read when the host asks, not now.
    host->setPanelRoom(
        {[page] { return page->kitCheckPanelRow(); }, [page] { return page->leastWidth(); }});
    return host;
}

} // namespace dazz
