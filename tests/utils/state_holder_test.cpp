/*
 * Drives StateHolder through a small counter whose states are recorded by listeners. Each set
 * emits a new state, which reaches the listeners unless it equals the current one or the holder is
 * closed. The tests also cover listeners that emit again during delivery, and subscriptions and
 * guards that outlive the holder.
 */
#include "utils/state_holder.h"

#include <vector>

#include <gmock/gmock.h>

using namespace dazz;
using testing::ElementsAre;

namespace {

struct CounterState
{
    int value = 0;
    // The comparison behind the skipping of equal states: two states with the same value count as
    // no change.
    bool operator==(const CounterState &) const = default;
};

class Counter final : public StateHolder<CounterState>
{
public:
    Counter()
        : StateHolder(CounterState{})
    {}

    void set(int value) { emit(CounterState{value}); }
};

} // namespace

TEST(StateHolderTest, SkipsEqualStatesAndStopsAfterClose)
{
    Counter counter;
    std::vector<int> seen;
    const auto subscription =
        counter.listen([&](const CounterState &s) { seen.push_back(s.value); });
    counter.set(1);
    // Equal to the current state, so the listener is not called again.
    counter.set(1);
    counter.set(2);
    counter.close();
    // After close neither the listeners nor the stored state change, so state() below still gives
    // 2.
    counter.set(3);
    EXPECT_THAT(seen, ElementsAre(1, 2));
    EXPECT_EQ(counter.state().value, 2);
    EXPECT_TRUE(counter.isClosed());
}

TEST(StateHolderTest, SubscriptionEndsListeningAndOutlivesHolder)
{
    std::vector<int> seen;
    Subscription outliving;
    {
        Counter counter;
        auto subscription = counter.listen([&](const CounterState &s) { seen.push_back(s.value); });
        counter.set(1);
        subscription.cancel();
        counter.set(2);
        // Multiplied by ten to tell this listener from the cancelled one: 3 is recorded as 30, and
        // the 2 set between them reaches neither.
        outliving = counter.listen([&](const CounterState &s) { seen.push_back(s.value * 10); });
        counter.set(3);
    }
    outliving.cancel(); // the holder is gone; cancelling must be harmless
    EXPECT_THAT(seen, ElementsAre(1, 30));
}

TEST(StateHolderTest, ListenerThatEmitsAgainSeesConsistentStates)
{
    Counter counter;
    std::vector<int> first;
    std::vector<int> second;
    const auto a = counter.listen([&](const CounterState &s) {
        first.push_back(s.value);
        // Emits while the outer emit is still going round its listeners. The condition ends the
        // nesting, as the second call arrives with 2.
        if (s.value == 1)
            counter.set(2);
    });
    const auto b = counter.listen([&](const CounterState &s) { second.push_back(s.value); });
    counter.set(1);
    EXPECT_THAT(first, ElementsAre(1, 2));
    // b saw the nested state first, then the outer value it was being handed
    EXPECT_THAT(second, ElementsAre(2, 1));
}

TEST(StateHolderTest, LifeTokenGuardTurnsFalseWhenHolderDies)
{
    auto counter = std::make_unique<Counter>();
    const OwnerGuard alive(counter->lifeToken());
    EXPECT_TRUE(alive);
    // The guard holds only the token, so it can still be asked after the counter is destroyed.
    counter.reset();
    EXPECT_FALSE(alive);
}
