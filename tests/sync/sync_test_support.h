#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

namespace dazz::test {

// Runs the event loop until `done` holds. Waits for worker and network events without polling;
// `guard` only ends a hung test, it is never the expected way out.
inline bool pumpUntil(const std::function<bool()> &done,
                      std::chrono::milliseconds guard = std::chrono::seconds(30))
{
    bool expired = false;
    QTimer guardTimer;
    guardTimer.setSingleShot(true);
    QObject::connect(&guardTimer, &QTimer::timeout, [&expired] { expired = true; });
    guardTimer.start(guard);
    QEventLoop loop;
    while (!done()) {
        if (expired) {
            ADD_FAILURE() << "condition not reached before the guard expired";
            return false;
        }
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

// Processes what is already queued, without waiting.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Holds a coroutine until open() is called. UI thread.
class Gate
{
public:
    struct Awaiter
    {
        Gate *gate;

        bool await_ready() const noexcept { return gate->m_open; }

        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiter = handle; }

        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{this}; }

    void open()
    {
        m_open = true;
        if (auto handle = std::exchange(m_waiter, {}))
            handle.resume();
    }

    bool isWaiting() const { return static_cast<bool>(m_waiter); }

private:
    bool m_open = false;
    std::coroutine_handle<> m_waiter;
};

// The outcome of a task started without waiting for it.
template <typename T>
struct Pending
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> track(QCoro::Task<T> task, Pending<T> *out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

struct Done
{};

inline QCoro::Task<> track(QCoro::Task<> task, Pending<Done> *out)
{
    try {
        co_await std::move(task);
        out->value.emplace();
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

} // namespace dazz::test
