/*
 * Assembles the app's desktop tabs and hands them over together with the kit editor and the
 * leftovers offer. Each local function fills a DesktopPage with a tab name and capture-free
 * builder lambdas, so the registry can be made before a user is signed in. The objects of that
 * user arrive later through the DesktopPageContext, when a builder is called. Services looked up
 * behind an isRegistered check may be absent; those fetched with a plain get() must already be in
 * the scope by then.
 */
#include <QVBoxLayout>

#include "blocs/colors_tab_bloc.h"
#include "blocs/kit_list_source.h"
#include "blocs/projects_bloc.h"
#include "desktop/colors/colors_sidebar_filters.h"
#include "desktop/colors/desktop_colors_page.h"
#include "desktop/editor/desktop_editor_entry.h"
#include "desktop/kit_check/kit_check_services.h"
#include "desktop/kit_pane/kit_pane.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/desktop_wishlist_page.h"
#include "desktop/projects/projects_sidebar_filters.h"
#include "desktop/settings/desktop_settings_page.h"
#include "desktop/shell/desktop_pages.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop/stats/desktop_stats_page.h"
#include "desktop/tags/tag_filters.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/feature_flags.h"
#include "services/person_tags_scope.h"
#include "services/projects_flow.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// What the projects and wishlist workspaces show right of their list for a selected kit. The
// colour catalogues are process-wide (loaded before the signed-in tree is built); without them
// the palette shows the kit's own codes and there is no colours tab.
DesktopInspectorFactory projectInspector(DesktopPageContext &context)
{
    // This is the process-wide registry, not the user's scope used elsewhere here. Null catalogues
    // are passed on as a valid case.
    ServiceRegistry &registry = serviceRegistry();
    const ColorCodesService *colors =
        registry.isRegistered<ColorCodesService>() ? &registry.get<ColorCodesService>() : nullptr;
    return projectInspectorFactory(context.scope, context.locale, colors);
}

DesktopPage projectsPage()
{
    DesktopPage page;
    page.tabName = u"projects"_s;
    page.page = [](DesktopPageContext &context) -> QWidget * {
        // The inspector factory is made anew for this page; the wishlist page makes its own, so
        // the two workspaces don't share one.
        auto *kits =
            new DesktopProjectsPage(context.scope, context.locale, projectInspector(context));
        kits->setImageSource(PhotoImageCache::instance()); // null before start-up: placeholders
        // the start-up's own figure ends where the user's wait for the collection does
        QObject::connect(kits, &DesktopProjectsPage::collectionDrawn, kits, [](int shown) {
            // The analytics singleton is fetched when the signal fires, not when the page is
            // built. The page doubles as the connection's context object, so the connection ends
            // with it.
            AnalyticsManager::instance().collectionDrawn(shown);
        });
        // The kit check wraps the finished page, and the wrapper is what the shell receives. The
        // last argument tells the lists apart: false here, true for the wishlist.
        return withKitCheck(context, kits, false);
    };
    page.sidebarPanel = [](DesktopPageContext &context) -> QWidget * {
        UserScope &scope = context.scope;
        // Missing flags are handed on as null, so the filters are still built without them.
        const FeatureFlags *flags =
            scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr;
        auto *filters = new ProjectsSidebarFilters(
            scope.get<ProjectsBloc>(), scope.get<KitListSource>(), flags, context.locale);
        // The tag list works on the same bloc and list source as the filters around it. Without a
        // PersonTagsScope the slot simply stays unfilled.
        if (scope.isRegistered<PersonTagsScope>()) {
            filters->tagsSlot()->addWidget(new TagsFilterList(scope.get<ProjectsBloc>(),
                                                              scope.get<KitListSource>(),
                                                              scope.get<PersonTagsScope>(),
                                                              context.locale));
        }
        return filters;
    };
    return page;
}

DesktopPage wishlistPage()
{
    DesktopPage page;
    page.tabName = u"wishlist"_s;
    page.page = [](DesktopPageContext &context) -> QWidget * {
        auto *wishes =
            new DesktopWishlistPage(context.scope, context.locale, projectInspector(context));
        wishes->setImageSource(PhotoImageCache::instance());
        return withKitCheck(context, wishes, true);
    };
    // The sidebarPanel function is left empty, which marks this tab as having no panel.
    return page;
}

// The colours tab reads the shell's one colours tab state; a shell without it (no catalogues)
// shows an empty page.
DesktopPage colorsPage()
{
    DesktopPage page;
    page.tabName = u"colors"_s;
    page.page = [](DesktopPageContext &context) -> QWidget * {
        // The bloc belongs to the shell and is borrowed here and by the sidebar panel below, so a
        // filter set in the panel acts on the state the page reads.
        ColorsTabBloc *bloc = context.shell.colorsTab();
        if (!bloc)
            return new QWidget;
        UserScope &scope = context.scope;
        // The three repositories are required. The projects flow is optional and becomes null when
        // the scope has none, and the image cache may be null before start-up.
        const ColorInspectorServices services{
            scope.get<CustomColorsRepository>(),
            scope.get<DrillsStockRepository>(),
            scope.get<ProjectsRepository>(),
            context.locale,
            scope.isRegistered<ProjectsFlow>() ? &scope.get<ProjectsFlow>() : nullptr,
            PhotoImageCache::instance()};
        return new DesktopColorsPage(*bloc, bloc->colorCodes(), services);
    };
    page.sidebarPanel = [](DesktopPageContext &context) -> QWidget * {
        ColorsTabBloc *bloc = context.shell.colorsTab();
        // The same test as in the page builder, so page and panel are either both real or both
        // blank.
        if (!bloc)
            return new QWidget;
        return new ColorsSidebarFilters(*bloc,
                                        context.scope.get<DrillsStockRepository>(),
                                        context.scope.get<CustomColorsRepository>(),
                                        bloc->colorCodes(),
                                        context.locale);
    };
    return page;
}

DesktopPage settingsPage()
{
    DesktopPage page;
    page.tabName = u"settings"_s;
    page.page = [](DesktopPageContext &context) -> QWidget * {
        // Without registered services the page gets a default SettingsServices: null pointers,
        // empty texts and empty functions, the last meaning no version line and no export row.
        return new DesktopSettingsPage(context.scope,
                                       context.locale,
                                       context.scope.isRegistered<SettingsServices>()
                                           ? context.scope.get<SettingsServices>()
                                           : SettingsServices{});
    };
    return page;
}

} // namespace

DesktopRegistry defaultDesktopRegistry()
{
    // a tab without a page is not listed
    DesktopRegistry registry;
    // The append order is the order of the list: projects, wishlist, colours, stats, settings. The
    // stats entry is built by its own feature, the other four by the functions above.
    registry.pages.append(projectsPage());
    registry.pages.append(wishlistPage());
    registry.pages.append(colorsPage());
    registry.pages.append(desktopStatsPageEntry());
    registry.pages.append(settingsPage());
    registry.projectEditor = desktopProjectEditorFactory();
    registry.leftoversOffer = desktopLeftoversOffer();
    return registry;
}

} // namespace dazz
