#pragma once

#include <map>

#include "utils/clock.h"

namespace dazz::test {

// A clock whose time moves only by advance(); due timers fire in order, on the calling thread.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(Instant start = Instant(std::chrono::seconds(1'700'000'000)));

    Instant now() const override { return m_now; }

    std::chrono::nanoseconds elapsed() const override { return m_elapsed; }

    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay,
                                            std::function<void()> callback) override;

    // Moves time forward, firing every timer that falls due on the way (also ones started by
    // callbacks), each at its own due time.
    void advance(std::chrono::microseconds by);

    void setNow(Instant now) { m_now = now; }

    std::size_t pendingTimers() const { return m_timers.size(); }

private:
    struct Key
    {
        std::chrono::nanoseconds due;
        std::uint64_t sequence;
        auto operator<=>(const Key &) const = default;
    };
    class Handle;

    Instant m_now;
    std::chrono::nanoseconds m_elapsed{0};
    std::uint64_t m_sequence = 0;
    std::map<Key, std::function<void()>> m_timers;
};

} // namespace dazz::test
