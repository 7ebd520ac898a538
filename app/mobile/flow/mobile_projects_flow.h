#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>

#include "models/project.h"
#include "models/projects_filter_selections.h"
#include "services/projects_flow.h"

class QWidget;

namespace dazz {

class AnalyticsManager;
class LocaleService;
class ProjectsBloc;
class ProjectsRepository;
class UserScope;

// What the editor page opens with.
struct MobileEditorRequest
{
    std::optional<Project> project; // none: a new kit
    bool isWishList = false;
    std::optional<QString> cover;
    bool firstKit = false; // the short form of the very first kit
};

// The pages the flow pushes; each returns a new page (the navigator takes it).
struct MobileFlowPages
{
    std::function<QWidget *(UserScope &, const MobileEditorRequest &)> editor;
    std::function<QWidget *(UserScope &, const Project &)> viewer;
    // The filters page for the selections in force (null: none) and the collection; it ends
    // by handing its result to MobileProjectsFlow::onFiltersClosed.
    std::function<QWidget *(UserScope &, FilterSelectionsPtr, const QList<Project> &)> filters;
};

// The phone layout's ProjectsFlow: the editor, the viewer and the filters page as full-screen
// pages on the phone navigator under fixed route names; leftovers are offered with the plain
// prompt and page. One per signed-in tree; UI thread.
class MobileProjectsFlow final : public ProjectsFlow, public ProjectsListFilters
{
public:
    MobileProjectsFlow(UserScope &scope,
                       ProjectsRepository &projects,
                       AnalyticsManager &analytics,
                       LocaleService &locale,
                       MobileFlowPages pages);
    ~MobileProjectsFlow() override;

    bool canEdit() const override { return static_cast<bool>(m_pages.editor); }

    QCoro::Task<> createProject(QPointer<QObject> caller,
                                bool isWishList,
                                QString origin,
                                std::optional<QString> cover) override;
    void editProject(QObject *caller, const Project &project) override;
    void openProject(QObject *caller, const Project &project) override;
    void onEditorFinished(QObject *editor, const ProjectEditorResult &result) override;

    ProjectsListFilters *listFilters() override { return this; }

    // Pushes the filters page and completes with what it returns: selections, or null for
    // none (also when there is no navigator above `caller`).
    QCoro::Task<FilterSelectionsPtr>
    openFilters(QPointer<QWidget> caller, FilterSelectionsPtr inForce, QList<Project> kits);
    QCoro::Task<> changeListFilters(QPointer<QWidget> caller, ProjectsBloc *bloc) override;
    // The back action, which pops the page without calling this, returns none.
    void onFiltersClosed(QWidget *page, FilterSelectionsPtr result) override;

    // The viewer's route name for a kit.
    static QString viewerRouteName(const Project &project);

private:
    QWidget *viewerPage(const Project &project);
    void offerLeftovers(QWidget *navigator, const Project &kit);

    UserScope &m_scope;
    ProjectsRepository &m_projects;
    AnalyticsManager &m_analytics;
    LocaleService &m_locale;
    MobileFlowPages m_pages;
};

} // namespace dazz
