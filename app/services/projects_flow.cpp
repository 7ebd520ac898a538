/*
 * Runs the prompt for a finished kit's leftovers: ask, record the answer, then perhaps open the
 * page.
 */
#include "services/projects_flow.h"

using namespace Qt::StringLiterals;

namespace dazz {

FinishPromptAnswer finishPromptAnswer(const Project &project, bool addLeftovers)
{
    return {addLeftovers ? u"add"_s : u"not_now"_s,
            project.status() == ProjectStatusTypes::Abandoned ? u"abandoned"_s : u"finished"_s};
}

QCoro::Task<> offerLeftovers(LeftoversOfferHost *host, Project project)
{
    const bool add = co_await host->showFinishPrompt(project);
    // Recorded before the screen check, so a yes counts even when the screen has gone.
    host->recordFinishPromptAnswer(finishPromptAnswer(project, add));
    if (add && host->isScreenShown())
        host->openLeftoversPage(project);
}

} // namespace dazz
