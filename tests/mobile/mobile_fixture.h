/*
 * Assembles the phone layout for tests: a kit repository over a temporary database, the list bloc,
 * the projects flow, and preferences kept in memory. SetUp builds these from the repository
 * upwards, show() then puts one page into a navigator window, and TearDown takes them apart from
 * the window down, because the upper objects are constructed from the lower ones. Tests act on the
 * flow or the widgets, call settleAll() to let queries and posted events run, and then read what
 * the fakes recorded, such as m_editorRequests and m_pickerStarts. Until show() has run, m_window
 * and m_navigator are null.
 */
#pragma once

#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "blocs/projects_bloc.h"
#include "blocs/repository_kit_list_source.h"
#include "blocs/shared_list_preferences.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "l10n/locale_service.h"
#include "list_fakes.h"
#include "mobile/filters/projects_filters_page.h"
#include "mobile/flow/mobile_projects_flow.h"
#include "mobile/projects/tab_projects.h"
#include "mobile/shell/mobile_navigator.h"
#include "mobile/shell/mobile_tab_shell.h"
#include "overlays/overlay_layer.h"
#include "repo_test_database.h"
#include "repos/projects_repository_powersync.h"
#include "services/analytics_manager.h"
#include "start_up_fakes.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/feature_flag_source.h"
#include "utils/user_scope.h"

namespace dazz::test {

// Flags the test switches on by key; everything else is off.
class FakeFlags final : public FeatureFlagSource
{
public:
    bool isOn(const QString &flagKey) const override { return on.contains(flagKey); }

    // Filled directly by the tests. isOn() looks here at every question, so a key added later
    // counts from the next question on.
    std::set<QString> on;
};

// The phone layout's objects over a temporary database: the real kit list, preferences and
// projects flow in a 390 x 844 window whose navigator stands where the app's does (under an
// overlay layer). The flow's editor and viewer are labels the test can find.
class MobileFixture : public RepoTestDatabase
{
protected:
    static constexpr QSize kPhone{390, 844};

    void SetUp() override
    {
        // The base class goes first: the repository below is built on its m_db.
        RepoTestDatabase::SetUp();
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        // Initialised before SharedListPreferences and the bloc are built on top of them.
        runTask(m_preferences->initialize());
        m_repository = std::make_unique<PowerSyncProjectsRepository>(m_db);
        m_source = std::make_unique<RepositoryKitListSource>(*m_repository);
        m_listPreferences = std::make_unique<SharedListPreferences>(*m_preferences);
        m_bloc = std::make_unique<ProjectsBloc>(*m_source, m_tags, *m_listPreferences);
        m_bloc->watchAllStarted();
        MobileFlowPages pages;
        // Keeps the request for the test and remembers the label in m_editor, which tests hand
        // back to onEditorFinished() as the page that ended.
        pages.editor = [this](UserScope &, const MobileEditorRequest &request) {
            m_editorRequests.push_back(request);
            auto *editor = new QLabel(u"editor"_qs);
            editor->setObjectName(u"fakeEditor"_qs);
            m_editor = editor;
            return editor;
        };
        // The label's text is the kit's name, so a test can tell which kit was opened; a kit
        // without a name gives an empty text.
        pages.viewer = [](UserScope &, const Project &kit) {
            auto *viewer = new QLabel(kit.projectName().value_or(QString()));
            viewer->setObjectName(u"fakeViewer"_qs);
            return viewer;
        };
        pages.filters =
            [this](UserScope &, FilterSelectionsPtr inForce, const QList<Project> &kits) {
                FiltersPageServices services{m_locale,
                                             &m_tags,
                                             &m_flags,
                                             [this](QWidget *, QDate initial, QDate, QDate)
                                                 -> QCoro::Task<std::optional<QDate>> {
                                                 // Answers without showing anything: it notes the day
                                                 // the picker would open on and returns m_pickedDate,
                                                 // so a test sets that answer before it clicks.
                                                 m_pickerStarts.push_back(initial);
                                                 co_return m_pickedDate;
                                             },
                                             [this](QWidget *page, FilterSelectionsPtr result) {
                                                 // m_flow is still null while this lambda is written
                                                 // down. It is reached through `this` when a filters
                                                 // page closes, by which time the flow exists.
                                                 m_flow->onFiltersClosed(page, std::move(result));
                                             }};
                auto *page = new ProjectsFiltersPage(std::move(inForce), kits, std::move(services));
                m_filtersPage = page;
                return page;
            };
        m_flow = std::make_unique<MobileProjectsFlow>(
            m_scope, *m_repository, m_analytics, m_locale, std::move(pages));
        settle();
    }

    void TearDown() override
    {
        // The window goes before the flow and the bloc, since its pages use both. In a test that
        // never made a window this deletes null, which does nothing.
        delete m_window;
        // Runs what the closed pages left queued while the flow, bloc and repository still exist.
        settleAll();
        m_flow.reset();
        m_bloc->close();
        m_bloc.reset();
        m_source.reset();
        m_repository.reset();
        RepoTestDatabase::TearDown();
    }

    // Puts `page` as the first page of a phone navigator in a shown window.
    template <typename Page>
    Page &show(Page *page)
    {
        // Meant for one call per test: m_window is overwritten, and TearDown deletes just the
        // window it points to then.
        m_window = new QWidget;
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = new MobileNavigator(page, m_window);
        layout->addWidget(m_navigator);
        // A child of the window but not part of its layout, so that it can lie over the navigator
        // instead of taking room beside it.
        new OverlayLayer(m_window);
        // Fixed rather than resized, so a page that asks for more width cannot widen the phone.
        m_window->setFixedSize(kPhone);
        m_window->show();
        QApplication::setActiveWindow(m_window);
        settleAll();
        return *page;
    }

    // The projects tab over the fixture's objects, the hints kept in its preferences.
    TabProjectsServices projectsTabServices()
    {
        return {*m_bloc,
                *m_flow,
                *m_listPreferences,
                m_tags,
                m_locale,
                m_clock,
                &m_flags,
                m_preferences.get()};
    }

    void store(const Project &project)
    {
        runTask(m_repository->insertProject(project));
        settleAll();
    }

    // Database, watch queries and the widgets' posted events.
    void settleAll()
    {
        // Here settle() is the base class's method. It hides the free function of the same name,
        // which is why the widgets' step is written test::settle().
        if (m_db)
            settle();
        test::settle();
    }

    // Needs show() first: the search starts at m_navigator and its result is dereferenced.
    OverlayLayer &layer() { return *OverlayLayer::nearest(m_navigator); }

    // Declaration order matters from here on: the sink and clock stand before the analytics
    // manager that takes them, and the store before the preferences, so they are built earlier and
    // destroyed later.
    FakeClock m_clock;
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_qs); }};
    InMemoryPreferences m_store;
    std::unique_ptr<DazzSharedPreferences> m_preferences =
        std::make_unique<DazzSharedPreferences>(m_store, m_clock);
    FakePersonTags m_tags;
    FakeFlags m_flags;
    UserScope m_scope{u"alice"_qs};
    std::unique_ptr<PowerSyncProjectsRepository> m_repository;
    std::unique_ptr<RepositoryKitListSource> m_source;
    std::unique_ptr<SharedListPreferences> m_listPreferences;
    std::unique_ptr<ProjectsBloc> m_bloc;
    std::unique_ptr<MobileProjectsFlow> m_flow;
    std::vector<MobileEditorRequest> m_editorRequests;
    // what the fake date picker answers (none: dismissed) and the days it started on
    std::optional<QDate> m_pickedDate;
    std::vector<QDate> m_pickerStarts;
    // A QPointer turns null when the page is deleted, so a test can check it after the page has
    // gone.
    QPointer<ProjectsFiltersPage> m_filtersPage;
    QPointer<QWidget> m_editor;
    QWidget *m_window = nullptr;
    MobileNavigator *m_navigator = nullptr;
};

// A kit of the collection with a document id.
inline Project phoneKit(const QString &name,
                        ProjectStatusTypes status = ProjectStatusTypes::Started,
                        Project::Changes changes = {})
{
    // The name and wish-list flag are overwritten, so they cannot contradict the arguments: status
    // WishList gives isWishList true, Started gives false. `changes` is a copy, and the caller's
    // object stays as it was.
    changes.projectName = name;
    changes.isWishList = status == ProjectStatusTypes::WishList;
    return Project(DrillType::Square, FullOrPartialDrillType::Full, status, changes);
}

} // namespace dazz::test
