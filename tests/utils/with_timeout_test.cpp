/*
 * Tests withTimeout and untilCancelled on a FakeClock, so time moves only when a test calls
 * advance. The helper coroutines sleep on that clock and then return a value or throw; record and
 * recordWait await them and write the ending into an Outcome. No event loop runs, so each result
 * is there as soon as advance or cancel returns. The Outcome is held by reference and has to live
 * as long as the coroutine.
 */
#include "utils/with_timeout.h"

#include <optional>

#include <gmock/gmock.h>

#include "fake_clock.h"
#include "utils/wait_canceller.h"

using namespace dazz;
using namespace std::chrono_literals;
using dazz::test::FakeClock;

namespace {

// Starts a coroutine and records how it ended, without an event loop.
struct Outcome
{
    // Value and error stay empty until the task ends, so a test can tell a result from no result.
    std::optional<int> value;
    std::optional<QString> error;
    bool done = false;
};

QCoro::Task<> record(QCoro::Task<int> task, Outcome &outcome)
{
    try {
        outcome.value = co_await std::move(task);
    } catch (const Error &e) {
        outcome.error = e.toString();
    }
    // Set after a value and after an Error alike, so done means that the wait is over, not that it
    // succeeded.
    outcome.done = true;
}

// Records an untilCancelled wait; none is stored as -1.
QCoro::Task<> recordWait(QCoro::Task<std::optional<int>> task, Outcome &outcome)
{
    try {
        outcome.value = (co_await std::move(task)).value_or(-1);
    } catch (const Error &e) {
        outcome.error = e.toString();
    }
    outcome.done = true;
}

QCoro::Task<int> valueAfter(Clock &clock, std::chrono::milliseconds delay, int value)
{
    co_await clock.sleep(delay);
    co_return value;
}

QCoro::Task<int> failAfter(Clock &clock, std::chrono::milliseconds delay)
{
    co_await clock.sleep(delay);
    throw Error(QStringLiteral("boom"));
}

} // namespace

TEST(WithTimeoutTest, FailsAtTheDeadlineNotBefore)
{
    FakeClock clock;
    Outcome outcome;
    auto run =
        record(withTimeout(valueAfter(clock, 10s, 1), 5s, clock, QStringLiteral("fetch")), outcome);
    // One millisecond short of the five second limit, so the next step of 1ms lands exactly on the
    // deadline.
    clock.advance(4999ms);
    EXPECT_FALSE(outcome.done);
    clock.advance(1ms);
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.error, QStringLiteral("TimeoutError: fetch timed out after 5000 ms"));
    // The work needed 10s and finishes only now, well after the timeout was reported. Its value
    // must not reach the outcome any more.
    clock.advance(10s); // the late result is dropped without harm
    EXPECT_FALSE(outcome.value);
}

TEST(WithTimeoutTest, PassesValueAndErrorThroughBeforeDeadline)
{
    FakeClock clock;
    Outcome ok;
    Outcome failed;
    auto a = record(withTimeout(valueAfter(clock, 1s, 7), 5s, clock, QStringLiteral("a")), ok);
    auto b = record(withTimeout(failAfter(clock, 1s), 5s, clock, QStringLiteral("b")), failed);
    clock.advance(1s);
    EXPECT_EQ(ok.value, 7);
    EXPECT_EQ(failed.error, QStringLiteral("Error: boom"));
    EXPECT_EQ(clock.pendingTimers(), 0U); // the deadline timers were cancelled
}

TEST(UntilCancelledTest, LetsTheWaitGoAtOnceAndHandsALateValueOn)
{
    FakeClock clock;
    std::vector<int> late;
    // Takes the values that arrive after their wait was given up, so they are handed on and not
    // lost.
    const std::function<void(int &)> keep = [&late](int &value) { late.push_back(value); };
    Outcome passed;
    Outcome failed;
    Outcome dropped;
    Outcome gone;
    {
        WaitCanceller canceller;
        auto a = recordWait(untilCancelled(valueAfter(clock, 1s, 7), canceller, keep), passed);
        auto b = recordWait(untilCancelled(failAfter(clock, 1s), canceller, keep), failed);
        clock.advance(1s);
        EXPECT_EQ(passed.value, 7);
        EXPECT_EQ(failed.error, QStringLiteral("Error: boom"));

        auto c = recordWait(untilCancelled(valueAfter(clock, 1s, 8), canceller, keep), dropped);
        // Only the wait ends here, at once and with none, which is recorded as -1. The task behind
        // it sleeps on.
        canceller.cancel();
        EXPECT_EQ(dropped.value, -1);
        // A cancel applies to the waits open at that time; one started afterwards on the same
        // canceller is pending as usual.
        auto d = recordWait(untilCancelled(valueAfter(clock, 1s, 9), canceller, keep), gone);
        EXPECT_FALSE(gone.done);
    }
    // the canceller's end lets the last wait go too
    EXPECT_EQ(gone.value, -1);
    EXPECT_TRUE(late.empty());
    // The last two tasks both began at 1s and end now, at 2s. Their waits are long over, so 8 and
    // 9 go to keep, in the order they were started.
    clock.advance(1s);
    EXPECT_EQ(late, (std::vector<int>{8, 9}));
    EXPECT_EQ(passed.value, 7); // nothing resumed twice
}
