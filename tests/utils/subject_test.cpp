/*
 * Contrasts two ways of passing values to listeners. Subject hands a value only to those listening
 * at that moment, while BehaviorSubject also keeps the latest one and gives it to each new
 * listener at once. Cancelling during delivery and closing are covered too.
 */
#include "utils/subject.h"

#include <vector>

#include <gmock/gmock.h>

using namespace dazz;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(SubjectTest, DoesNotReplayToLateListeners)
{
    Subject<int> subject;
    subject.add(1);
    std::vector<int> seen;
    const auto subscription = subject.listen([&](int v) { seen.push_back(v); });
    EXPECT_THAT(seen, IsEmpty());
    subject.add(2);
    EXPECT_THAT(seen, ElementsAre(2));
}

TEST(SubjectTest, ListenerRemovedDuringDeliveryIsNotCalled)
{
    Subject<int> subject;
    std::vector<int> seen;
    // Declared before the first listener so its lambda can refer to it; it is filled in below,
    // before any value is added.
    Subscription second;
    const auto first = subject.listen([&](int v) {
        seen.push_back(v);
        second.cancel();
    });
    second = subject.listen([&](int v) { seen.push_back(v * 100); });
    subject.add(1);
    EXPECT_THAT(seen, ElementsAre(1));
}

TEST(BehaviorSubjectTest, ReplaysLatestValueOnListen)
{
    BehaviorSubject<int> subject;
    std::vector<int> early;
    const auto a = subject.listen([&](int v) { early.push_back(v); });
    EXPECT_THAT(early, IsEmpty()); // nothing to replay yet
    subject.add(1);
    subject.add(2);
    std::vector<int> late;
    // Receives 2 during the listen call itself and 3 from the add that follows; the older 1 is not
    // replayed.
    const auto b = subject.listen([&](int v) { late.push_back(v); });
    subject.add(3);
    EXPECT_THAT(early, ElementsAre(1, 2, 3));
    EXPECT_THAT(late, ElementsAre(2, 3));
    EXPECT_EQ(subject.value(), 3);
}

TEST(BehaviorSubjectTest, ClosedSubjectDeliversNothing)
{
    // Starts with a value, so without the close the listener below would be given 5 straight away.
    BehaviorSubject<int> subject(5);
    subject.close();
    std::vector<int> seen;
    const auto s = subject.listen([&](int v) { seen.push_back(v); });
    subject.add(6);
    EXPECT_THAT(seen, IsEmpty());
}
