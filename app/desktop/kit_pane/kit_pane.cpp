/*
 * Builds the pane that shows one kit: a header, a tab strip and the chosen tab's content inside a
 * single scroll area. Services are gathered from the signed-in user's scope into a struct that
 * each inspector copies, with optional entries filled when the scope has them registered. The host
 * turns a document id into an inspector, at once or when the kit arrives. From then on kit
 * changes, language changes and tab choices run through one render method, which picks the tab to
 * show and swaps the pane when that tab differs. The tab chosen last is shared by the whole
 * process and read when an inspector is constructed.
 */
#include "desktop/kit_pane/kit_pane.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "blocs/desktop_selection_cubit.h"
#include "blocs/kit_tags_controller.h"
#include "blocs/project_viewer_controller.h"
#include "blocs/running_timer_cubit.h"
#include "desktop/canvas_sizes/canvas_sizes_entry.h"
#include "desktop/canvas_sizes/kit_drills_view.h"
#include "desktop/kit_colours/desktop_colors_pane.h"
#include "desktop/kit_pane/kit_pane_hero.h"
#include "desktop/kit_pane/kit_pane_overview.h"
#include "desktop/kit_pane/kit_pane_sessions.h"
#include "desktop/kit_pane/kit_pane_tab_strip.h"
#include "desktop/photos/desktop_photos_pane.h"
#include "desktop/projects/desktop_hours_dialog.h"
#include "desktop/projects/desktop_time_log_pane.h"
#include "desktop/tags/kit_tags.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/formatting_helpers.h"
#include "models/time_entry_draft.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "repos/projects_repository.h"
#include "repos/tags_repository.h"
#include "services/account_preferences.h"
#include "services/canvas_sizes/canvas_picture.h"
#include "services/feature_flags.h"
#include "services/person_tags_scope.h"
#include "services/photos/photo_outbox.h"
#include "services/projects_flow.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/url_launcher.h"
#include "utils/user_scope.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
// One for the whole process: the next inspector opens where the last one was left.
InspectorTab g_lastTab = InspectorTab::Overview;

// The arguments are taken by value because the coroutine can still be suspended after openLink has
// returned. `urls` stays a raw pointer, so the launcher must outlive the launch.
QCoro::Task<> launchLink(QPointer<QWidget> from, UrlLauncher *urls, QUrl url, QString failed)
{
    try {
        co_await urls->openExternally(url);
    } catch (const UrlLaunchError &e) {
        logger().warning(u"shop link not opened: "_s + e.message());
        // The widget may have been deleted during the await; the QPointer is then null, and the
        // failure is logged without a message on screen.
        if (from)
            showSnackBar(from, failed);
    }
}
} // namespace

DesktopInspectorServices
inspectorServicesFrom(UserScope &scope, LocaleService &locale, const ColorCodesService *colors)
{
    DesktopInspectorServices services;
    services.projects = &scope.get<ProjectsRepository>();
    services.timer = &scope.get<RunningTimerCubit>();
    services.flow = &scope.get<ProjectsFlow>();
    services.locale = &locale;
    DesktopSelectionCubit *selection = &scope.get<DesktopSelectionCubit>();
    services.close = [selection] { selection->clear(); };
    // every signed-in tree has it; a scope without it shows the device's default currency
    if (scope.isRegistered<AccountPreferences>()) {
        AccountPreferences *account = &scope.get<AccountPreferences>();
        // The listener captures the account pointer and not `services`, which is a local that is
        // copied out to the caller.
        services.listenDefaultCurrency = [account](std::function<void(const Currency &)> listener) {
            return account->listenDefaultCurrency(std::move(listener));
        };
    }
    services.colors = colors;
    services.pictures = PhotoImageCache::instance(); // null before start-up
    // Without colour codes the optional is empty, so no colours pane is added here.
    if (const auto pane =
            colors ? desktopColorsInspectorPane(scope, locale, *colors) : std::nullopt) {
        services.panes.append(*pane);
    }
    // the photos tab needs the user's photo outbox, which a scope without uploads lacks
    if (scope.isRegistered<PhotoOutbox>())
        services.panes.append(desktopPhotosInspectorPane(photosPaneServicesFrom(scope, locale)));
    // built whatever the flag says now: the button follows it while the inspector shows
    if (scope.isRegistered<FeatureFlags>() && scope.isRegistered<CanvasSizesSources>()
        && scope.isRegistered<PhotoOutbox>()) {
        services.showInDrills = desktopKitDrillsOpener(scope, locale);
        services.flags = &scope.get<FeatureFlags>();
    }
    // Set as a pair or not at all, because the inspector offers the tags row only when both
    // pointers are there.
    if (scope.isRegistered<PersonTagsScope>() && scope.isRegistered<TagsRepository>()) {
        services.tags = &scope.get<TagsRepository>();
        services.personTags = &scope.get<PersonTagsScope>();
    }
    // Stays null in a scope without feature flags; the time pane is then given a null pointer.
    const FeatureFlagSource *flags =
        scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr;
    // The lambda copies the plain pointers, so the pane can be made long after this function's
    // `services` is gone.
    services.panes.append({InspectorTab::Time,
                           [projects = services.projects, timer = services.timer, flags](
                               const Project &kit, QWidget *parent) {
                               TimeLogPaneServices time{projects, timer};
                               time.flags = flags;
                               return new DesktopTimeLogPane(time, kit, parent);
                           }});
    return services;
}

ProjectInspectorFactory
projectInspectorFactory(UserScope &scope, LocaleService &locale, const ColorCodesService *colors)
{
    return [&scope, &locale, colors](
               const Project &kit, std::function<void()> close, QWidget *parent) -> QWidget * {
        // Gathered anew for each inspector, so it reflects what the scope has registered at that
        // moment.
        DesktopInspectorServices services = inspectorServicesFrom(scope, locale, colors);
        // An empty `close` keeps the default set above, which clears the selection.
        if (close)
            services.close = std::move(close);
        return new DesktopProjectInspector(services, kit, parent);
    };
}

// `projects`, `timer` and `locale` must be set, as they are dereferenced without a check; a null
// clock, link opener or analytics falls back to the app-wide one. The widgets are built first, and
// the first render and the kit, currency and language listeners come last, because render() uses
// the header, the strip, the overview, the sessions card and the scroll area together.
DesktopProjectInspector::DesktopProjectInspector(const DesktopInspectorServices &services,
                                                 Project project,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_controller(std::make_unique<ProjectViewerController>(
          *services.projects,
          project,
          services.analytics ? *services.analytics : AnalyticsManager::instance()))
    , m_tab(g_lastTab)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(u"projectInspector"_s);
    Clock &clock = m_services.clock ? *m_services.clock : systemClock();
    LocaleService *locale = m_services.locale;
    auto *timerButton =
        new InspectorTimerButton(*m_services.timer, clock, [locale]() -> const AppLocalizations & {
            return locale->localizations();
        });
    InspectorHero::Actions actions{m_services.close, {}};
    // The edit action exists only if the user may edit when the inspector is built.
    // `this->project()` reads the controller's kit at the time of the press; a bare `project`
    // would name the constructor's parameter, which is the kit as it was at the start.
    if (m_services.flow && m_services.flow->canEdit())
        actions.edit = [this] { m_services.flow->editProject(this, this->project()); };
    auto *content = new QWidget;
    content->setObjectName(u"inspectorContent"_s);
    m_hero = new InspectorHero(std::move(actions), timerButton, m_services.pictures, content);
    m_tabs = new InspectorTabStrip(
        *m_services.timer, clock, [this](InspectorTab tab) { showTab(tab); }, content);
    InspectorOverviewActions overviewActions;
    overviewActions.openLink = [this](const QString &link) {
        openLink(this,
                 m_services.urls ? *m_services.urls : systemUrlLauncher(),
                 m_services.locale->localizations(),
                 link);
    };
    if (m_services.showInDrills) {
        overviewActions.showInDrills = [this](bool) {
            m_services.showInDrills(this, this->project());
        };
        if (FeatureFlags *flags = m_services.flags) {
            overviewActions.drillsShown = [flags] {
                return canvasSizesEnabled([flags](const QString &key) { return flags->isOn(key); });
            };
            // m_overview is created further down. The lambda reaches it through `this` when the
            // signal arrives, not when the connection is made.
            connect(flags, &FeatureFlags::changed, this, [this] { m_overview->renderDetails(); });
        }
    }
    if (m_services.tags && m_services.personTags && m_services.projects) {
        overviewActions.tagsRow = [this](const Project &kit) -> QWidget * {
            // A null result means no row: tags are off, or the kit has no document id to write the
            // picks to.
            if (!m_services.personTags->tagsEnabled() || !kit.documentID())
                return nullptr;
            ProjectsRepository *projects = m_services.projects;
            TagsRepository *tags = m_services.tags;
            AnalyticsManager *analytics =
                m_services.analytics ? m_services.analytics : &AnalyticsManager::instance();
            // a pick is written to the stored kit at once
            auto *row = new KitTagsButton(KitTagsButton::Look::Row,
                                          *tags,
                                          *m_services.locale,
                                          [kit, projects, tags, analytics] {
                                              // The controller is made on demand from the captured
                                              // copy of the kit, that is, the kit as it was when
                                              // this row was built.
                                              return KitTagsController::ofKit(
                                                  kit, *projects, *tags, *analytics);
                                          });
            row->chips()->setTagIds(kit.tags());
            return row;
        };
        // The answer of tagsRow depends on this scope, so the details are rendered again when it
        // changes.
        connect(m_services.personTags, &PersonTagsScope::changed, this, [this] {
            m_overview->renderDetails();
        });
    }
    overviewActions.viewColors = [this] {
        // m_offered is the list from the latest render, so a kit without a colours tab ignores the
        // request.
        if (m_offered.contains(InspectorTab::Colors))
            showTab(InspectorTab::Colors);
    };
    m_overview = new InspectorOverview(*locale, m_services.colors, overviewActions, content);
    m_overview->statsStrip()->showLiveTime(*m_services.timer, clock);
    m_sessions = new InspectorSessionsCard(
        *m_services.timer,
        clock,
        *locale,
        [this] { askPastTime(); },
        [this] { showTab(InspectorTab::Time); });
    m_overview->addTimeCard(m_sessions);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_hero);
    column->addWidget(m_tabs);
    column->addWidget(m_overview);
    column->addStretch(1);

    m_scroll->setObjectName(u"inspectorScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    // The resizable scroll area stretches the content over the whole view, so a press below the
    // last block lands on this widget, where eventFilter can see it.
    content->installEventFilter(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_scroll);

    render(project);
    m_kit = m_controller->syncedProject().listen([this](const Project &kit) { render(kit); });
    if (m_services.listenDefaultCurrency) {
        // The struct promises the current currency as well as later changes, so the listener may
        // run at once; m_overview must exist by now.
        m_currency = m_services.listenDefaultCurrency(
            [this](const Currency &) { m_overview->renderDetails(); });
    }
    // The texts are fetched from the locale service inside render(), so a full render is enough to
    // change the language.
    connect(locale, &LocaleService::changed, this, [this] { render(this->project()); });
}

// The listeners are cancelled before the controller is disposed, so that none of them calls into
// an inspector being torn down. Child widgets die later, in the QWidget destructor, when
// m_services and m_controller are already gone; their destructors must not call back here.
DesktopProjectInspector::~DesktopProjectInspector()
{
    m_kit.cancel();
    m_currency.cancel();
    m_controller->dispose();
}

const Project &DesktopProjectInspector::project() const
{
    return m_controller->project();
}

InspectorTab DesktopProjectInspector::lastTab()
{
    return g_lastTab;
}

void DesktopProjectInspector::setLastTab(InspectorTab tab)
{
    g_lastTab = tab;
}

// The tab is stored without checking that this kit offers it; render() settles what is shown.
// Other open inspectors keep their own m_tab.
void DesktopProjectInspector::showTab(InspectorTab tab)
{
    m_tab = tab;
    g_lastTab = tab;
    render(project());
}

void DesktopProjectInspector::addPastTime(const TimeEntryDraft &entry)
{
    fireAndForget(
        m_controller->addProjectWorkInterval(entry.asSession(RunningTimerCubit::newSessionId())),
        u"add past time from the inspector"_s);
}

void DesktopProjectInspector::askPastTime()
{
    HoursDialogOptions options;
    options.title = m_services.locale->localizations().addHours();
    options.clock = m_services.clock;
    // Selecting another kit deletes this inspector, possibly while the dialog is open; the guard
    // keeps `save` from calling into a deleted object.
    const QPointer<DesktopProjectInspector> alive(this);
    options.save = [alive](const TimeEntryDraft &entry) {
        if (alive)
            alive->addPastTime(entry);
    };
    fireAndForget(showDesktopHoursDialog(this, std::move(options)), u"add past time"_s);
}

// Runs on each kit change, language change and tab choice, so it must be cheap to repeat. Example:
// with Time chosen, the first call makes the time pane and sets m_paneTab to Time; the next kit
// change updates the header and strip and returns early, leaving the pane and its state alone.
// Choosing Overview then deletes the pane and leaves m_paneTab empty.
void DesktopProjectInspector::render(const Project &project)
{
    const AppLocalizations &l10n = m_services.locale->localizations();
    m_offered = offeredInspectorTabs(project, m_services.panes);
    // Derived afresh each time and not written back to m_tab, so the user's choice is kept even
    // while another tab is shown in its place.
    const InspectorTab shown = shownInspectorTab(m_tab, m_offered);
    m_hero->render(l10n, project);
    m_tabs->render(l10n, project, m_offered, shown);
    m_overview->setVisible(shown == InspectorTab::Overview);
    if (shown == InspectorTab::Overview) {
        m_overview->render(project);
        m_sessions->render(project);
    }
    // An empty m_paneTab equals no tab, so the overview always passes this check; the delete below
    // then has a null pointer and the loop makes nothing.
    if (m_paneTab == shown)
        return;
    // a pane follows the kit itself; it is made anew only when its tab is chosen
    delete m_pane;
    m_paneTab.reset();
    for (const InspectorPane &pane : m_services.panes) {
        if (pane.tab != shown || shown == InspectorTab::Overview)
            continue;
        QWidget *content = m_scroll->widget();
        m_pane = pane.make(project, content);
        // The column holds the header at 0, the strip at 1, the overview at 2 and the stretch at
        // 3. Inserting at 3 puts the pane above the stretch, so a block added to the column in the
        // constructor means changing this index. The cast relies on that column being a
        // QVBoxLayout.
        static_cast<QVBoxLayout *>(content->layout())->insertWidget(3, m_pane);
        m_paneTab = shown;
    }
}

// The policy is tested as a bit mask: StrongFocus (11) contains ClickFocus (2) and passes, while
// TabFocus (1) does not. Presses that child widgets leave unhandled also reach the content and
// count here. The event is not consumed.
bool DesktopProjectInspector::eventFilter(QObject *watched, QEvent *event)
{
    // a pane is only as tall as its content: a press on the blank space below it still gives
    // the pane its keys (Ctrl+V into the photos)
    if (watched == m_scroll->widget() && event->type() == QEvent::MouseButtonPress && m_pane
        && (m_pane->focusPolicy() & Qt::ClickFocus))
        m_pane->setFocus(Qt::MouseFocusReason);
    return QWidget::eventFilter(watched, event);
}

void DesktopProjectInspector::openLink(QWidget *from,
                                       UrlLauncher &urls,
                                       const AppLocalizations &l10n,
                                       const QString &link)
{
    const QString address = shopLinkAddress(link);
    if (!validateUrl(address)) {
        showSnackBar(from, l10n.invalidUrl(link));
        return;
    }
    const QUrl url(address);
    if (!urls.canLaunch(url)) {
        showSnackBar(from, l10n.couldNotOpenUrl(link));
        return;
    }
    // The failure text is made now and passed by value, because `l10n` is a reference that the
    // suspended launch could not rely on.
    fireAndForget(launchLink(from, &urls, url, l10n.couldNotOpenUrl(link)), u"open shop link"_s);
}

DesktopProjectInspectorHost::DesktopProjectInspectorHost(DesktopInspectorServices services,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(u"inspectorHost"_s);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
}

DesktopProjectInspectorHost::~DesktopProjectInspectorHost() = default;

// No id and an empty id mean the same, so on a new host, whose m_documentId is empty, passing none
// returns at once. The id is recorded before the kit is found, so asking again for a kit still
// awaited keeps the wait that is running.
void DesktopProjectInspectorHost::showDocument(const std::optional<QString> &documentId)
{
    const QString id = documentId.value_or(QString());
    if (id == m_documentId)
        return;
    // Ends the wait for the previous id; otherwise that kit could arrive late and be built beside
    // the new one.
    m_waiting.cancel();
    delete m_inspector;
    m_documentId = id;
    if (id.isEmpty())
        return;
    if (const auto project = m_services.projects->projectByDocumentId(id)) {
        build(*project);
        return;
    }
    // An empty delivery means the kit is not there yet, and the wait goes on.
    m_waiting = m_services.projects->listenToProject(id, [this](const std::optional<Project> &kit) {
        if (!kit)
            return;
        m_waiting.cancel();
        build(*kit);
    });
}

// The caller must have deleted the previous inspector first, since this one is simply added to the
// layout.
void DesktopProjectInspectorHost::build(const Project &project)
{
    m_inspector = new DesktopProjectInspector(m_services, project, this);
    layout()->addWidget(m_inspector);
}

} // namespace dazz
