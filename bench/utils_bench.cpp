/*
 * Measures what it costs a StateHolder to emit a state with a 5,000-element vector to ten lambda
 * listeners. Each iteration builds a fresh state, so filling the vector is part of the measured
 * time.
 */
#include <benchmark/benchmark.h>

#include "utils/state_holder.h"

namespace {

struct ListState
{
    std::vector<int> values;
    bool operator==(const ListState &) const = default;
};

class ListHolder final : public dazz::StateHolder<ListState>
{
public:
    ListHolder()
        : StateHolder(ListState{})
    {}

    void set(ListState state) { emit(std::move(state)); }
};

// Cost of one emitted state of 5,000 entries to ten listeners.
void emitLargeState(benchmark::State &state)
{
    ListHolder holder;
    std::vector<dazz::Subscription> subscriptions;
    std::size_t total = 0;
    for (int i = 0; i < 10; ++i)
        subscriptions.push_back(
            holder.listen([&](const ListState &s) { total += s.values.size(); }));
    int round = 0;
    for (auto _ : state) {
        ListState next;
        // Counting up makes each state unequal to the one before it under ListState's operator==.
        next.values.assign(5000, ++round);
        holder.set(std::move(next));
    }
    benchmark::DoNotOptimize(total);
}

BENCHMARK(emitLargeState);

} // namespace
