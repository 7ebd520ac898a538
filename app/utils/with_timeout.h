#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

#include <QCoroTask>
#include <QString>

#include "utils/clock.h"
#include "utils/error.h"

namespace dazz {
namespace detail {

template <typename T>
using ValueOf = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

struct RaceWait
{
    bool done = false;
    bool timedOut = false;
    bool cancelled = false;
    std::coroutine_handle<> waiter;

    void finish()
    {
        if (done)
            return;
        done = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

template <typename V>
struct RaceState : RaceWait
{
    std::optional<V> value;
    std::exception_ptr error;
};

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
struct RaceAwaiter
{
    RaceWait *state;

    bool await_ready() const noexcept { return state->done; }

    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }

    void await_resume() const noexcept {}
};

// `late` gets a value that comes after the waiter was let go.
template <typename T>
QCoro::Task<> runRace(QCoro::Task<T> task,
                      std::shared_ptr<RaceState<ValueOf<T>>> shared,
                      std::function<void(ValueOf<T> &)> late = {})
{
    const auto state = std::move(shared);
    const auto handleLate = std::move(late);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value.emplace();
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        // kept for the waiter; after a time-out nobody waits and it is dropped with the state
        state->error = std::current_exception();
    }
    if (state->done && state->value && handleLate)
        handleLate(*state->value);
    state->finish();
}

} // namespace detail

// Awaits `task` for at most `limit` in total, then throws TimeoutError naming `what`.
// The task itself cannot be cancelled: it runs on and its late result is dropped.
template <typename T>
QCoro::Task<T>
withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, Clock &clock, QString what)
{
    using V = detail::ValueOf<T>;
    auto state = std::make_shared<detail::RaceState<V>>();
    [[maybe_unused]] auto runner = detail::runRace<T>(std::move(task), state);
    auto timer = clock.startTimer(limit, [weak = std::weak_ptr(state)] {
        if (const auto s = weak.lock(); s && !s->done) {
            s->timedOut = true;
            s->finish();
        }
    });
    co_await detail::RaceAwaiter{state.get()};
    timer.reset();
    if (state->timedOut)
        throw TimeoutError(what, limit);
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace dazz
