/*
 * Runs coroutines nobody awaits: a wrapper coroutine awaits the task, turns an escaping
 * std::exception into a log line, and passes it on to the one process-wide reporter when one is
 * installed.
 */
#include "utils/fire_and_forget.h"

#include "utils/error.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

BackgroundErrorReporter &reporter()
{
    // Function-local, so it exists from its first use, whichever static initialiser calls in
    // first.
    static BackgroundErrorReporter instance;
    return instance;
}

void report(const QString &what, const QString &error)
{
    logger().error(u"%1 failed: %2"_s.arg(what, error));
    if (reporter())
        reporter()(what, error);
}

QCoro::Task<> runDetached(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        report(what, describeException(e));
    }
}

} // namespace

void setBackgroundErrorReporter(BackgroundErrorReporter newReporter)
{
    reporter() = std::move(newReporter);
}

void fireAndForget(QCoro::Task<> task, QString what)
{
    // the wrapper is eager and frees itself when it finishes; dropping it is intended
    [[maybe_unused]] auto detached = runDetached(std::move(task), std::move(what));
}

} // namespace dazz
