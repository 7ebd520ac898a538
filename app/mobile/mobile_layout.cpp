#include "mobile/mobile_layout.h"

#include <QPointer>

#include "desktop/kit_pane/kit_pane.h"
#include "l10n/locale_service.h"
#include "mobile/editor/mobile_editor_entry.h"
#include "mobile/flow/mobile_projects_flow.h"
#include "mobile/mobile_tabs.h"
#include "mobile/shell/mobile_navigator.h"
#include "mobile/shell/mobile_tab_shell.h"
#include "pages/initial/signed_in_objects.h"
#include "repos/projects_repository.h"
#include "repos/user_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

const ColorCodesService *colourCatalogues()
{
    ServiceRegistry &registry = serviceRegistry();
    return registry.isRegistered<ColorCodesService>() ? &registry.get<ColorCodesService>()
                                                      : nullptr;
}

// The desktop kit pane as the viewer page until the phone's own lands.
QWidget *interimViewer(UserScope &scope, LocaleService &locale, const Project &kit)
{
    const ProjectInspectorFactory inspector =
        projectInspectorFactory(scope, locale, colourCatalogues());
    // the close button pops the page the factory is about to make
    auto made = std::make_shared<QPointer<QWidget>>();
    QWidget *page = inspector(
        kit,
        [made] {
            if (MobileNavigator *navigator = *made ? MobileNavigator::of(*made) : nullptr)
                navigator->pop();
        },
        nullptr);
    *made = page;
    return page;
}

} // namespace

SignedInLayout mobileSignedInLayout()
{
    return [](SignedInEnvironment &environment) {
        environment.shell =
            [](UserScope &scope, const SignedInEnvironment &env, LocaleService &locale) {
                MobileShellServices services;
                services.analytics = env.analytics;
                services.actions = env.actions;
                if (UserRepository *users = env.users) {
                    services.accountEmail = [users] {
                        const std::optional<AuthUser> &user = users->currentUser();
                        return user ? user->email.value_or(QString()) : QString();
                    };
                }
                services.pages = mobileTabPages();
                return new MobileTabShell(scope, std::move(services), locale);
            };
        AnalyticsManager *analytics = environment.analytics;
        environment.projectsFlow = [analytics](UserScope &scope) -> std::unique_ptr<ProjectsFlow> {
            LocaleService &locale = serviceRegistry().get<LocaleService>();
            MobileFlowPages pages;
            pages.editor = mobileProjectEditorPage();
            pages.viewer = [&locale](UserScope &s, const Project &kit) {
                return interimViewer(s, locale, kit);
            };
            pages.filters = mobileFiltersPage(locale);
            return std::make_unique<MobileProjectsFlow>(scope,
                                                        scope.get<ProjectsRepository>(),
                                                        analytics ? *analytics
                                                                  : AnalyticsManager::instance(),
                                                        locale,
                                                        std::move(pages));
        };
    };
}

} // namespace dazz
