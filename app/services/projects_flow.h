#pragma once

#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "models/project.h"
#include "models/projects_filter_selections.h"
#include "services/project_editor_result.h"

class QWidget;

namespace dazz {

class ProjectsBloc;

// The finish prompt's answer as analytics records it: "add" or "not_now", and "abandoned"
// or "finished" by the kit's status.
struct FinishPromptAnswer
{
    QString answer;
    QString status;

    bool operator==(const FinishPromptAnswer &) const = default;
};

FinishPromptAnswer finishPromptAnswer(const Project &project, bool addLeftovers);

// What offering leftovers needs of the screens; the desktop flow implements it.
class LeftoversOfferHost
{
public:
    virtual ~LeftoversOfferHost() = default;
    // True to add leftovers; false for not now and for a dismissed prompt.
    virtual QCoro::Task<bool> showFinishPrompt(Project project) = 0;
    virtual void recordFinishPromptAnswer(const FinishPromptAnswer &answer) = 0;
    // Whether the screen the prompt was shown over is still shown.
    virtual bool isScreenShown() const = 0;
    // Opens the leftovers page (entry "prompt", its own colours controller) without waiting.
    virtual void openLeftoversPage(const Project &project) = 0;
};

// Asks whether to record a finished kit's leftovers and opens the page on yes, unless the
// screen went away meanwhile. `host` must outlive the task.
QCoro::Task<> offerLeftovers(LeftoversOfferHost *host, Project project);

// The collection's filters page, on a flow that has one (the phone layout's).
class ProjectsListFilters
{
public:
    virtual ~ProjectsListFilters() = default;
    // The filter button: opens the page with the list's selections and applies its answer
    // (none, or none applied: no filter).
    virtual QCoro::Task<> changeListFilters(QPointer<QWidget> caller, ProjectsBloc *bloc) = 0;
    // The filters page's end with what it returns (null: none).
    virtual void onFiltersClosed(QWidget *page, FilterSelectionsPtr result) = 0;
};

// The navigation every list and editor screen goes through. The desktop shell implements
// it; screens never navigate to these pages themselves. `caller` is the view asking (a widget):
// the flow opens its overlays on the navigator above it.
class ProjectsFlow
{
public:
    virtual ~ProjectsFlow() = default;
    // False while no kit editor is available: pages then hide their new-kit and edit controls.
    virtual bool canEdit() const = 0;
    // Opens the editor for a new kit; nothing happens when `caller` is gone. `origin` names
    // where the user started for analytics ("toolbar", "kit_check", …); `cover` is a picture
    // file the new kit starts with. Completes once the editor is shown.
    virtual QCoro::Task<> createProject(QPointer<QObject> caller,
                                        bool isWishList,
                                        QString origin,
                                        std::optional<QString> cover = std::nullopt) = 0;
    virtual void editProject(QObject *caller, const Project &project) = 0;
    // Closes what stands over the shell and selects the kit.
    virtual void openProject(QObject *caller, const Project &project) = 0;
    // Closes the editor that `editor` stands in and moves the selection after its result.
    virtual void onEditorFinished(QObject *editor, const ProjectEditorResult &result) = 0;

    // The filters page of this flow; null where there is none (the desktop never opens it).
    virtual ProjectsListFilters *listFilters() { return nullptr; }
};

} // namespace dazz
