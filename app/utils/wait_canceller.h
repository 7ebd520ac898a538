#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QCoroTask>

#include "utils/with_timeout.h"

namespace dazz {

// Lets go of the waits begun through it when it dies (or cancel() runs), so a coroutine whose
// owner went finishes instead of staying suspended until exit. An owner with a LifeToken
// declares it just before the token: the waits then resume once the token reads dead while
// the other members still live.
class WaitCanceller
{
public:
    WaitCanceller() = default;
    WaitCanceller(const WaitCanceller &) = delete;
    WaitCanceller &operator=(const WaitCanceller &) = delete;

    ~WaitCanceller() { cancel(); }

    void cancel()
    {
        const auto waits = std::exchange(m_waits, {});
        for (const auto &weak : waits) {
            if (const auto wait = weak.lock(); wait && !wait->done) {
                wait->cancelled = true;
                wait->finish();
            }
        }
    }

    void add(const std::shared_ptr<detail::RaceWait> &wait)
    {
        std::erase_if(m_waits, [](const auto &weak) {
            const auto held = weak.lock();
            return !held || held->done;
        });
        m_waits.push_back(wait);
    }

private:
    std::vector<std::weak_ptr<detail::RaceWait>> m_waits;
};

// One wait that a WaitCanceller can let go. Whatever it waits for calls finish(); awaited
// through a CancellableWaitAwaiter it resumes then, or with `cancelled` set once the canceller
// lets go. The awaiting frame holds it in a shared_ptr; what may finish it after the frame
// ended holds a weak_ptr.
using CancellableWait = detail::RaceWait;
using CancellableWaitAwaiter = detail::RaceAwaiter;

// Awaits `task` until `canceller` lets go: then gives none at once. The task itself cannot be
// cancelled; a value it gives after that goes to `late` (to release what it made).
template <typename T>
QCoro::Task<std::optional<T>>
untilCancelled(QCoro::Task<T> task, WaitCanceller &canceller, std::function<void(T &)> late = {})
{
    static_assert(!std::is_void_v<T>);
    auto state = std::make_shared<detail::RaceState<T>>();
    [[maybe_unused]] auto runner = detail::runRace<T>(std::move(task), state, std::move(late));
    canceller.add(state);
    co_await detail::RaceAwaiter{state.get()};
    if (state->cancelled)
        co_return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(*state->value);
}

} // namespace dazz
