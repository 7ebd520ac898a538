/*
 * Builds the phone's tab pages and the filters page out of services found in the user's scope.
 * Each tab is an id with a factory that captures nothing and takes scope and locale from the
 * context it is called with, so a page is wired up only when it is built. Optional services are
 * looked up with a registration check and passed on as null, while the required ones are fetched
 * directly and must be registered before a factory runs.
 */
#include "mobile/mobile_tabs.h"

#include "blocs/kit_list_source.h"
#include "blocs/list_preferences.h"
#include "blocs/projects_bloc.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/canvas_sizes/mobile_canvas_sizes.h"
#include "mobile/filters/projects_filters_page.h"
#include "mobile/kit_check/mobile_kit_check.h"
#include "mobile/projects/tab_projects.h"
#include "mobile/wishlist/tab_wishlist.h"
#include "overlays/desktop_day_picker.h"
#include "repos/projects_repository.h"
#include "services/feature_flags.h"
#include "services/person_tags_view.h"
#include "services/projects_flow.h"
#include "utils/clock.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Flags belong to the user's scope and may be absent; callers get null then.
const FeatureFlagSource *flagsOf(UserScope &scope)
{
    return scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr;
}

// Unlike the flags, this store comes from the registry for the whole app, not from the user's
// scope.
DazzSharedPreferences *hintsStore()
{
    ServiceRegistry &registry = serviceRegistry();
    return registry.isRegistered<DazzSharedPreferences>() ? &registry.get<DazzSharedPreferences>()
                                                          : nullptr;
}

// The kit check and the canvas sizes of the signed-in user, for the tabs.
MobileFeatureStarts featureStarts(UserScope &scope, LocaleService &locale)
{
    // Without a projects repository the kit check start stays an empty function, so whoever calls
    // it has to test it first. The canvas sizes are set in either case.
    MobileFeatureStarts starts;
    if (scope.isRegistered<ProjectsRepository>())
        starts.kitCheck = kitCheckStart(mobileKitCheckServices(scope, locale));
    starts.canvasSizes = canvasSizesStart(scope, locale);
    return starts;
}

MobileTabPage projectsTab()
{
    // The factory returns a new page without a parent; the services go in by reference or pointer,
    // so the scope has to outlive the page.
    return {u"projects"_s, [](MobileTabContext &context) -> QWidget * {
                UserScope &scope = context.scope;
                return new TabProjects(TabProjectsServices{scope.get<ProjectsBloc>(),
                                                           scope.get<ProjectsFlow>(),
                                                           scope.get<ListPreferences>(),
                                                           scope.get<PersonTagsView>(),
                                                           context.locale,
                                                           systemClock(),
                                                           flagsOf(scope),
                                                           hintsStore(),
                                                           featureStarts(scope, context.locale)});
            }};
}

MobileTabPage wishlistTab()
{
    return {u"wishlist"_s, [](MobileTabContext &context) -> QWidget * {
                UserScope &scope = context.scope;
                // This tab is built on the kit list source, where the projects tab takes the
                // shared ProjectsBloc, and it gets neither a clock nor the hints store.
                return new TabWishlistWithBloc(
                    scope.get<KitListSource>(),
                    scope.get<ListPreferences>(),
                    TabWishlistServicesBase{scope.get<ProjectsFlow>(),
                                            scope.get<PersonTagsView>(),
                                            context.locale,
                                            flagsOf(scope),
                                            featureStarts(scope, context.locale)});
            }};
}

} // namespace

QList<MobileTabPage> mobileTabPages()
{
    return {projectsTab(), wishlistTab()};
}

std::function<QWidget *(UserScope &, FilterSelectionsPtr, const QList<Project> &)>
mobileFiltersPage(LocaleService &locale)
{
    // The locale is captured by reference and must outlive the returned function.
    return [&locale](UserScope &scope, FilterSelectionsPtr inForce, const QList<Project> &kits) {
        // The close callback runs long after this call, so it keeps the scope's address; the scope
        // has to live as long as the page.
        UserScope *owner = &scope;
        FiltersPageServices services{locale,
                                     &scope.get<PersonTagsView>(),
                                     flagsOf(scope),
                                     pickDesktopDay,
                                     [owner](QWidget *page, FilterSelectionsPtr result) {
                                         // The list filters are looked up at closing time, not
                                         // when the page opens. If the flow has none by then, the
                                         // result is dropped.
                                         if (ProjectsListFilters *filters =
                                                 owner->get<ProjectsFlow>().listFilters())
                                             filters->onFiltersClosed(page, std::move(result));
                                     }};
        return new ProjectsFiltersPage(std::move(inForce), kits, std::move(services));
    };
}

} // namespace dazz
