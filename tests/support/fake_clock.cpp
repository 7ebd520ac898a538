/*
 * Keeps timers in a map ordered by due time and runs them from advance(), with no real waiting.
 * startTimer() files a callback under a key and returns a handle that removes it again when
 * destroyed. A handle refers to its clock, so it must not outlive it.
 */
#include "fake_clock.h"

namespace dazz::test {

class FakeClock::Handle final : public TimerHandle
{
public:
    Handle(FakeClock &clock, Key key)
        : m_clock(clock)
        , m_key(key)
    {}

    ~Handle() override { m_clock.m_timers.erase(m_key); }

private:
    FakeClock &m_clock;
    Key m_key;
};

FakeClock::FakeClock(Instant start)
    : m_now(start)
{}

std::unique_ptr<TimerHandle> FakeClock::startTimer(std::chrono::milliseconds delay,
                                                   std::function<void()> callback)
{
    // The sequence number keeps keys unique, so two timers due at the same moment fire in the
    // order they were started.
    const Key key{m_elapsed + delay, m_sequence++};
    m_timers.emplace(key, std::move(callback));
    return std::make_unique<Handle>(*this, key);
}

void FakeClock::advance(std::chrono::microseconds by)
{
    const auto target = m_elapsed + by;
    while (!m_timers.empty() && m_timers.begin()->first.due <= target) {
        const auto it = m_timers.begin();
        const auto step = it->first.due - m_elapsed;
        m_elapsed = it->first.due;
        m_now += std::chrono::duration_cast<std::chrono::microseconds>(step);
        auto callback = std::move(it->second);
        m_timers.erase(it); // a handle destroyed by the callback then finds nothing to erase
        callback();
    }
    // Covers the rest after the last timer: advancing 1000 ms past a timer due at 300 ms moves
    // 300, then 700.
    m_now += std::chrono::duration_cast<std::chrono::microseconds>(target - m_elapsed);
    m_elapsed = target;
}

} // namespace dazz::test
