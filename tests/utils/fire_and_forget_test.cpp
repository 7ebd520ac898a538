/*
 * Checks that an error escaping a task nobody awaits ends up as one error log and one call to the
 * background reporter.
 */
#include "utils/fire_and_forget.h"

#include <gmock/gmock.h>

#include "fake_clock.h"
#include "log_capture.h"
#include "utils/error.h"

using namespace dazz;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

QCoro::Task<> failLater(Clock &clock)
{
    // Sleeping first makes the error escape after fireAndForget() has returned, once the test
    // advances the clock.
    co_await clock.sleep(1s);
    throw Error(QStringLiteral("disk full"));
}

} // namespace

TEST(FireAndForgetTest, EscapingErrorIsLoggedAndReported)
{
    test::FakeClock clock;
    test::LogCapture logs;
    QStringList reports;
    setBackgroundErrorReporter([&](const QString &reason, const QString &error) {
        reports.append(reason + QStringLiteral(" | ") + error);
    });
    fireAndForget(failLater(clock), QStringLiteral("save kit"));
    EXPECT_TRUE(logs.errors().isEmpty());
    clock.advance(1s);
    // The reporter refers to the local reports list, so it is removed before that list goes out of
    // scope.
    setBackgroundErrorReporter({});
    EXPECT_THAT(logs.errors(), ElementsAre(QStringLiteral("save kit failed: Error: disk full")));
    EXPECT_THAT(reports, ElementsAre(QStringLiteral("save kit | Error: disk full")));
}
