/*
 * Runs offerLeftovers against a fake host and checks the order of its effects: one prompt, one
 * recorded answer, then the leftovers page if the answer is yes and the screen is still there. The
 * fake plays the user and the screen, and its lists are what the test reads afterwards.
 */
#include "services/projects_flow.h"

#include <gtest/gtest.h>

#include "list_fakes.h"
#include "run_task.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using S = ProjectStatusTypes;

class FakeLeftoversHost final : public LeftoversOfferHost
{
public:
    QCoro::Task<bool> showFinishPrompt(Project project) override
    {
        prompted.append(project);
        // Closing happens before the answer is returned, so the caller sees a hidden screen as
        // soon as its wait ends.
        if (closeScreenWhileAsking)
            screenShown = false;
        co_return answer;
    }

    void recordFinishPromptAnswer(const FinishPromptAnswer &event) override
    {
        events.append(event);
    }

    bool isScreenShown() const override { return screenShown; }

    void openLeftoversPage(const Project &project) override { opened.append(project); }

    bool answer = false;
    bool screenShown = true;
    bool closeScreenWhileAsking = false;
    QList<Project> prompted;
    QList<FinishPromptAnswer> events;
    QList<Project> opened;
};

TEST(ProjectsFlowTest, OfferLeftoversRecordsTheAnswerAndOpensThePageOnlyOnYes)
{
    struct Case
    {
        const char *name;
        S status;
        bool answer;
        bool closeScreen;
        FinishPromptAnswer event;
        bool opens;
    };

    // The last case says yes on a closed screen: the answer is still recorded as "add", but no
    // page opens.
    const Case cases[] = {
        {"abandoned, not now", S::Abandoned, false, false, {u"not_now"_s, u"abandoned"_s}, false},
        {"kept, add", S::CompletedKept, true, false, {u"add"_s, u"finished"_s}, true},
        {"gifted, add after the screen closed",
         S::CompletedGifted,
         true,
         true,
         {u"add"_s, u"finished"_s},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeLeftoversHost host;
        host.answer = c.answer;
        host.closeScreenWhileAsking = c.closeScreen;
        test::runTask(offerLeftovers(&host, test::kit(u"kit"_s, c.status)));
        EXPECT_EQ(host.prompted.size(), 1);
        // Must stop the case when the list is empty, because first() needs an element.
        ASSERT_EQ(host.events.size(), 1);
        EXPECT_EQ(host.events.first(), c.event);
        EXPECT_EQ(host.opened.size(), c.opens ? 1 : 0);
    }
}

} // namespace
} // namespace dazz
