#pragma once

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

#include <QCoroTask>

namespace dazz {

// An instant in UTC, microseconds since the epoch.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// A pending one-shot timer; destroying it cancels the callback (also from inside it).
class TimerHandle
{
public:
    virtual ~TimerHandle() = default;
};

// Wall time, monotonic time and timers, injected so tests run on a fake clock. UI thread.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Monotonic time since an arbitrary origin; unaffected by wall-clock changes.
    virtual std::chrono::nanoseconds elapsed() const = 0;
    // Calls `callback` once, `delay` from now, unless the handle is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<TimerHandle>
    startTimer(std::chrono::milliseconds delay, std::function<void()> callback) = 0;

    // Resumes the awaiting coroutine after `delay`.
    QCoro::Task<> sleep(std::chrono::milliseconds delay);
};

// The real clock over QTimer and the system clocks.
Clock &systemClock();

} // namespace dazz
