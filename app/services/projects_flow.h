#pragma once

#include <QCoroTask>
#include <QString>

#include "models/project.h"

namespace dazz {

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

// The navigation every list and editor screen goes through. The desktop shell implements
// it; screens never navigate to these pages themselves.
class ProjectsFlow
{
public:
    virtual ~ProjectsFlow() = default;
    // `source` names the control for analytics ("toolbar", "fab", "empty_state", …).
    virtual QCoro::Task<> createProject(bool isWishList, QString source) = 0;
    virtual void editProject(const Project &project) = 0;
    virtual void openProject(const Project &project) = 0;
};

} // namespace dazz
