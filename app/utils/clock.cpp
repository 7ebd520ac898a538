/*
 * Wall time and elapsed time come straight from the system clocks, while timers and sleeps run
 * over single-shot QTimers. sleep() suspends its coroutine in SleepAwaiter, whose timer callback
 * resumes it. That callback may destroy its own timer handle, so QtTimerHandle is built to survive
 * this.
 */
#include "utils/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace dazz {
namespace {

class QtTimerHandle final : public TimerHandle
{
public:
    QtTimerHandle(std::chrono::milliseconds delay, std::function<void()> callback)
        : m_timer(std::make_unique<QTimer>())
        , m_callback(std::move(callback))
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
            m_firing = true;
            const auto alive = m_alive;
            // Moved to a local so that the running closure outlives the handle if due() destroys
            // it. After that only the local copy of the flag may be read, not a member.
            const auto due = std::move(m_callback);
            due();
            if (*alive)
                m_firing = false;
        });
        m_timer->start(delay);
    }

    ~QtTimerHandle() override
    {
        *m_alive = false;
        // destroyed from inside its own timeout: the QTimer is still emitting
        if (m_firing)
            m_timer.release()->deleteLater();
    }

private:
    std::unique_ptr<QTimer> m_timer;
    std::function<void()> m_callback;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_firing = false;
};

class SystemClock final : public Clock
{
public:
    // Starting here gives elapsed() a valid origin: the first call of systemClock().
    SystemClock() { m_monotonic.start(); }

    Instant now() const override
    {
        return std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now());
    }

    std::chrono::nanoseconds elapsed() const override
    {
        return std::chrono::nanoseconds(m_monotonic.nsecsElapsed());
    }

    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay,
                                            std::function<void()> callback) override
    {
        return std::make_unique<QtTimerHandle>(delay, std::move(callback));
    }

private:
    QElapsedTimer m_monotonic;
};

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
struct SleepAwaiter
{
    Clock &clock;
    std::chrono::milliseconds delay;
    std::unique_ptr<TimerHandle> *timer;

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        *timer = clock.startTimer(delay, [handle] { handle.resume(); });
    }

    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> Clock::sleep(std::chrono::milliseconds delay)
{
    // Lives in this coroutine's frame. When the callback resumes the coroutine, the frame's end
    // destroys the handle with m_firing still true, so the QTimer is left to deleteLater().
    std::unique_ptr<TimerHandle> timer;
    co_await SleepAwaiter{*this, delay, &timer};
}

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace dazz
