#pragma once

#include <memory>

#include <QString>

namespace dazz {

// Sends handled errors to crash reporting. recordError returns at once, never throws, and
// may be called from any thread; the real reporter is installed at start-up.
class CrashReporter
{
public:
    virtual ~CrashReporter() = default;
    // `error` is the failure's text form, `stackTrace` may be empty, `reason` becomes the
    // report's message.
    virtual void recordError(QString error, QString stackTrace, QString reason) = 0;
};

// The process-wide reporter; until one is installed, a reporter that only logs.
std::shared_ptr<CrashReporter> crashReporter();

// Installs `reporter` (nullptr restores the logging one) and returns the previous one.
std::shared_ptr<CrashReporter> setCrashReporter(std::shared_ptr<CrashReporter> reporter);

} // namespace dazz
