/*
 * Gives the signed-in tree its phone form by filling two factories of the environment, one for the
 * tab shell and one for the projects flow with its editor, viewer and filters pages. The returned
 * callable only sets the window title and stores the factories; they build their objects when they
 * are called with the user's scope. They draw on that scope, the environment and the service
 * registry, so the services fetched without a check must be registered by then.
 */
#include "mobile/mobile_layout.h"

#include <QPointer>
#include <QWidget>

#include "desktop/start_up/signed_in_objects.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/editor/mobile_editor_entry.h"
#include "mobile/flow/mobile_projects_flow.h"
#include "mobile/mobile_tabs.h"
#include "mobile/shell/mobile_navigator.h"
#include "mobile/shell/mobile_tab_shell.h"
#include "mobile/viewer/project_viewer_entry.h"
#include "repos/projects_repository.h"
#include "repos/user_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Null when the service is not registered; the viewer page is then built without catalogues.
const ColorCodesService *colourCatalogues()
{
    ServiceRegistry &registry = serviceRegistry();
    return registry.isRegistered<ColorCodesService>() ? &registry.get<ColorCodesService>()
                                                      : nullptr;
}

} // namespace

void showPreviewTitle(QWidget &window, LocaleService &locale)
{
    // The strings are fetched inside the lambda, so each run reads the language then in effect.
    // With the window as context, the connection ends when the window is deleted and the captured
    // reference is not used after that.
    const auto apply = [&window, &locale] {
        const AppLocalizations &l10n = locale.localizations();
        window.setWindowTitle(l10n.appTitle() + u" \u2013 "_s + l10n.phonePreview());
    };
    apply();
    QObject::connect(&locale, &LocaleService::changed, &window, apply);
}

SignedInLayout mobileSignedInLayout(QPointer<QWidget> window)
{
    return [window](SignedInEnvironment &environment) {
        // the services stand now, the root view comes next
        if (window)
            showPreviewTitle(*window, serviceRegistry().get<LocaleService>());
        environment.shell =
            [](UserScope &scope, const SignedInEnvironment &env, LocaleService &locale) {
                MobileShellServices services;
                services.analytics = env.analytics;
                services.actions = env.actions;
                if (UserRepository *users = env.users) {
                    // The account is read at each call; no user and a user without an email both
                    // give an empty string. The captured repository has to outlive the shell.
                    services.accountEmail = [users] {
                        const std::optional<AuthUser> &user = users->currentUser();
                        return user ? user->email.value_or(QString()) : QString();
                    };
                }
                services.pages = mobileTabPages();
                return new MobileTabShell(scope, std::move(services), locale);
            };
        // Captured as a bare pointer, so the flow factory does not need the environment to live
        // on.
        AnalyticsManager *analytics = environment.analytics;
        environment.projectsFlow = [analytics](UserScope &scope) -> std::unique_ptr<ProjectsFlow> {
            LocaleService &locale = serviceRegistry().get<LocaleService>();
            MobileFlowPages pages;
            pages.editor = mobileProjectEditorPage();
            // The capture refers to the registered service itself, so it stays valid after this
            // factory returns.
            pages.viewer = [&locale](UserScope &s, const Project &kit) {
                return mobileProjectViewerPage(s, locale, colourCatalogues(), kit);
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
