/*
 * Joins the sidebar to a stack of tab pages and keeps both in step with the tab state in m_tabs.
 * Sidebar clicks, the account entry, a newly selected kit, tab links and flag changes go through
 * m_tabs first; render() then redraws the sidebar from it and shows the matching page and filters
 * panel. Pages come from the factories in the services, on first need, through buildPage(), which
 * keeps them by tab name. The timer card, the update entry and the colours tab state are made in
 * the constructor, when what they need is present. Teardown has a fixed order: listeners, widgets,
 * colours tab state.
 */
#include "desktop/shell/desktop_shell.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "blocs/colors_tab_bloc.h"
#include "blocs/deep_links_cubit.h"
#include "blocs/desktop_selection_cubit.h"
#include "blocs/running_timer_cubit.h"
#include "desktop/auth/app_actions.h"
#include "desktop/shell/desktop_running_timer_card.h"
#include "desktop/shell/desktop_sidebar.h"
#include "desktop/updates/desktop_restart_prompt.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/feature_flags.h"
#include "services/projects_flow.h"
#include "styles/style_properties.h"
#include "utils/clock.h"
#include "utils/user_scope.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

std::function<bool(const QString &)> hasPage(const DesktopPages &pages)
{
    // The names are copied into the returned predicate, so it stays valid whatever happens to
    // `pages`. An entry whose factory is empty counts as having no page.
    QStringList names;
    for (const DesktopPage &page : pages) {
        if (page.page)
            names.append(page.tabName);
    }
    return [names](const QString &name) { return names.contains(name); };
}

} // namespace

// The initialisers rely on the member order in the header: m_services stands before m_tabs, so the
// moved-in services are ready when the analytics and the pages are read from them. Reading the
// `services` parameter there would see a moved-from object.
DesktopShell::DesktopShell(UserScope &scope,
                           DesktopShellServices services,
                           LocaleService &locale,
                           QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_services(std::move(services))
    , m_locale(locale)
    , m_tabs(m_services.analytics ? *m_services.analytics : AnalyticsManager::instance(),
             hasPage(m_services.pages))
    , m_sidebar(new DesktopSidebar(this))
    , m_stack(new QStackedWidget(this))
    , m_empty(new QWidget(m_stack))
{
    setObjectName(u"desktopShell"_s);
    // the window cannot be made smaller than the pages are laid out for
    setMinimumSize(kDesktopMinimumWindowSize);
    m_stack->setObjectName(u"shellPages"_s);
    m_stack->addWidget(m_empty);
    auto *divider = new QWidget(this);
    divider->setObjectName(u"shellDivider"_s);
    setSurface(divider, u"divider"_s);
    divider->setFixedWidth(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar);
    layout->addWidget(divider);
    layout->addWidget(m_stack, 1);

    if (m_scope.isRegistered<FeatureFlags>()) {
        m_flags = &m_scope.get<FeatureFlags>();
        // The result is not needed here, since the constructor ends with render().
        m_tabs.updateFlags(m_flags);
        connect(m_flags, &FeatureFlags::changed, this, [this] {
            if (!m_tabs.updateFlags(m_flags))
                return;
            render();
        });
    }
    // The card needs both the timer and the kit list; the flow is optional and passed as null when
    // not registered.
    if (m_scope.isRegistered<RunningTimerCubit>() && m_scope.isRegistered<ProjectsRepository>()) {
        const DesktopTimerServices timer{
            &m_scope.get<RunningTimerCubit>(),
            &m_scope.get<ProjectsRepository>(),
            m_scope.isRegistered<ProjectsFlow>() ? &m_scope.get<ProjectsFlow>() : nullptr,
            m_services.clock};
        Clock &clock = m_services.clock ? *m_services.clock : systemClock();
        m_sidebar->timerSlot()->addWidget(
            new DesktopRunningTimerCard(timer, clock, PhotoImageCache::instance()));
    }
    if (m_services.updates)
        m_sidebar->updateSlot()->addWidget(new RestartToUpdateItem(*m_services.updates));
    // the start-up waits for the catalogues, so they are loaded whenever the shell is built
    if (m_services.colors && m_services.colors->isLoaded() && m_services.preferences
        && m_scope.isRegistered<ProjectsRepository>()
        && m_scope.isRegistered<CustomColorsRepository>()
        && m_scope.isRegistered<DrillsStockRepository>()) {
        // Made before the first render() below, because page factories receive this shell in their
        // context and can ask it for colorsTab().
        m_colorsTab = std::make_unique<ColorsTabBloc>(m_scope.get<CustomColorsRepository>(),
                                                      m_scope.get<DrillsStockRepository>(),
                                                      m_scope.get<ProjectsRepository>(),
                                                      *m_services.colors,
                                                      *m_services.preferences);
        m_colorsTab->watchAll();
    }
    connect(m_sidebar, &DesktopSidebar::tabClicked, this, [this](int index) { selectTab(index); });
    connect(m_sidebar, &DesktopSidebar::accountClicked, this, [this] { onAccountClicked(); });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });

    if (m_scope.isRegistered<DesktopSelectionCubit>()) {
        m_selection = m_scope.get<DesktopSelectionCubit>().listen(
            [this](const std::optional<DesktopSelection> &selection) {
                // clearing the selection never changes the tab
                if (!selection)
                    return;
                const int index =
                    m_tabs.indexOf(selection->isWishList ? u"wishlist"_s : u"projects"_s);
                // A negative index means the kit's tab is not shown, so the selection is ignored.
                // The tab already selected is skipped too, because selectTab() would still move
                // the focus into the page.
                if (index >= 0 && index != m_tabs.selectedIndex())
                    selectTab(index);
            });
    }
    if (DeepLinksCubit *links = m_services.deepLinks) {
        m_links = links->listen([this, links](const DeepLinksState &state) {
            // A link state need not change the tab. Comparing the index before and after keeps the
            // focus where it is unless the tab really moved.
            const int before = m_tabs.selectedIndex();
            m_tabs.handleDeepLinkState(state, *links);
            if (m_tabs.selectedIndex() != before) {
                render();
                focusPage();
            }
        });
    }
    render();
}

DesktopShell::~DesktopShell()
{
    // Listeners are cancelled first, so no selection or link can call selectTab() or render() on a
    // shell whose widgets are already gone.
    m_links.cancel();
    m_selection.cancel();
    // the pages and panels go first: they read the colours tab state, and an open colour
    // inspector writes its pending value while the repositories still stand
    delete m_stack;
    // Deleting the widgets by hand matters: the QWidget base would delete them only after this
    // class's members, m_colorsTab among them, were destroyed. A deleted child leaves its parent's
    // list, so nothing is deleted twice.
    delete m_sidebar;
    if (m_colorsTab)
        m_colorsTab->dispose();
}

void DesktopShell::selectTab(int index, const QString &source)
{
    // Choosing the tab already shown skips the redraw but still reaches focusPage().
    if (m_tabs.selectTab(index, source))
        render();
    // the shown tab's entry too leads into its page, where its shortcuts work
    focusPage();
}

QWidget *DesktopShell::page(const QString &tabName)
{
    return buildPage(tabName).page.data();
}

DesktopShell::BuiltPage DesktopShell::buildPage(const QString &tabName)
{
    // Each page is built once; later calls return the same widget and panel index, so a page keeps
    // its state while other tabs show.
    if (const auto found = m_built.constFind(tabName); found != m_built.constEnd())
        return *found;
    if (m_tabs.indexOf(tabName) < 0)
        return {};
    DesktopPageContext context{m_scope, m_locale, *this};
    for (const DesktopPage &entry : m_services.pages) {
        if (entry.tabName != tabName || !entry.page)
            continue;
        BuiltPage built;
        built.page = entry.page(context);
        built.page->setObjectName(u"page:"_s + tabName);
        // The stack becomes the page's parent and owner, which is why deleting m_stack in the
        // destructor takes the pages with it.
        m_stack->addWidget(built.page);
        // Without a sidebar panel the index stays -1, which showFiltersPanel() takes as "show
        // none".
        if (entry.sidebarPanel)
            built.panel = m_sidebar->addFiltersPanel(entry.sidebarPanel(context));
        m_built.insert(tabName, built);
        return built;
    }
    return {};
}

// Can be called at any time: it sets everything from the current tab state and locale, and builds
// only the selected tab's page if that does not exist yet.
void DesktopShell::render()
{
    const AppLocalizations &l10n = m_locale.localizations();
    m_sidebar->setTitle(l10n.appTitle());
    m_sidebar->setTabs(m_tabs.tabs(), m_tabs.selectedIndex(), l10n);
    // empty without a user or an address
    m_sidebar->setAccountLabel(m_services.accountEmail ? m_services.accountEmail() : QString());
    // With no tabs there is nothing selected, so this returns before selectedTab() is read.
    if (m_tabs.tabs().isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        m_sidebar->showFiltersPanel(-1);
        return;
    }
    const BuiltPage built = buildPage(m_tabs.selectedTab().name);
    m_stack->setCurrentWidget(built.page ? built.page.data() : m_empty);
    m_sidebar->showFiltersPanel(built.panel);
}

void DesktopShell::focusPage()
{
    // the page's own shortcuts need the focus inside it; its last focused control gets it back
    QWidget *shown = m_stack->currentWidget();
    if (!shown || shown == m_empty)
        return;
    QWidget *target = shown->focusWidget() ? shown->focusWidget() : shown;
    target->setFocus(Qt::TabFocusReason);
}

void DesktopShell::onAccountClicked()
{
    // indexOf() gives a negative value when there is no settings tab; the click then asks to sign
    // out instead, or does nothing without actions.
    if (const int settings = m_tabs.indexOf(u"settings"_s); settings >= 0) {
        selectTab(settings);
        return;
    }
    if (m_services.actions)
        // on the window: signing out removes the shell
        confirmLogout(window(), *m_services.actions); // opens itself
}

} // namespace dazz
