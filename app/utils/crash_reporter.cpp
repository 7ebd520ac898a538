/*
 * One process-wide reporter sits behind a mutex, and a logging reporter stands in until another is
 * installed. Callers get their own shared_ptr, so a reporter being used survives its replacement.
 */
#include "utils/crash_reporter.h"

#include <QMutex>
#include <QMutexLocker>

#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

class LoggingCrashReporter final : public CrashReporter
{
public:
    void recordError(QString error, QString stackTrace, QString reason) override
    {
        QString line = u"crash report: "_s + reason + u": "_s + error;
        if (!stackTrace.isEmpty())
            line += u'\n' + stackTrace;
        logger().error(line);
    }
};

QMutex &reporterMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<CrashReporter> &installed()
{
    static std::shared_ptr<CrashReporter> reporter = std::make_shared<LoggingCrashReporter>();
    return reporter;
}

} // namespace

std::shared_ptr<CrashReporter> crashReporter()
{
    const QMutexLocker lock(&reporterMutex());
    return installed();
}

std::shared_ptr<CrashReporter> setCrashReporter(std::shared_ptr<CrashReporter> reporter)
{
    if (!reporter)
        reporter = std::make_shared<LoggingCrashReporter>();
    const QMutexLocker lock(&reporterMutex());
    // The swap happens under the lock, but the old reporter goes to the caller, so its destructor
    // does not run while the mutex is held.
    return std::exchange(installed(), std::move(reporter));
}

} // namespace dazz
