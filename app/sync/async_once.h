#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>

#include "utils/fire_and_forget.h"

namespace dazz {

// Memoises one asynchronous computation: the first get() starts it, every caller, concurrent
// or later, receives its result. The computation must not throw. UI thread.
template <typename T>
class AsyncOnce
{
public:
    using Compute = std::function<QCoro::Task<T>()>;

    QCoro::Task<T> get(Compute compute)
    {
        const auto state = m_state;
        if (!state->value && !state->started) {
            state->started = true;
            fireAndForget(run(state, std::move(compute)), QStringLiteral("memoised computation"));
        }
        if (!state->value)
            co_await Awaiter{state.get()};
        // a copy: QCoro 0.8 moves from an lvalue given to co_return
        co_return T(*state->value);
    }

private:
    struct State
    {
        std::optional<T> value;
        bool started = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    // Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
    struct Awaiter
    {
        State *state;

        bool await_ready() const noexcept { return state->value.has_value(); }

        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }

        void await_resume() const noexcept {}
    };

    static QCoro::Task<> run(std::shared_ptr<State> state, Compute compute)
    {
        T value = co_await compute();
        state->value = std::move(value);
        for (const auto handle : std::exchange(state->waiters, {}))
            handle.resume();
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace dazz
