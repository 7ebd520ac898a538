#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/method_channel.h"
#include "win32_api.h"

namespace dazz::runner {

// The crash-report project address, a build setting; empty leaves native reporting off.
#ifndef DAZZ_CRASH_DSN
#define DAZZ_CRASH_DSN ""
#endif
inline constexpr const char *kCrashReportingDsn = DAZZ_CRASH_DSN;
inline constexpr const char *kCrashReportingRelease = "dazzloom-windows@1.9.1+125";

// Starts native crash reporting with `dsn` (the build setting unless a test gives another).
void InitCrashReporter(const std::string &dsn = kCrashReportingDsn);
void ShutdownCrashReporter();
// Whether InitCrashReporter started reporting and it has not been shut down.
bool CrashReportingStarted();
// The local application data folder followed by "\DazzLoom\Sentry"; empty on failure.
WString GetCrashDatabasePath();

// The string under `key` when `arguments` is a map holding one; none otherwise.
std::optional<std::string> GetStringArgument(const engine::Value &arguments,
                                             const std::string &key);

// The host side of the crash-reporting channel: "getDsn" answers the DSN InitCrashReporter was
// given (empty when none), so the module reports to the same project; "setUser" and "setTag"
// give the native reporter the module's user id and tags. Every call is answered at once.
// Window thread.
class CrashReportingChannel
{
public:
    explicit CrashReportingChannel(engine::BinaryMessenger &messenger);
    ~CrashReportingChannel();
    CrashReportingChannel(const CrashReportingChannel &) = delete;
    CrashReportingChannel &operator=(const CrashReportingChannel &) = delete;

private:
    void HandleMethodCall(const engine::MethodCall &call,
                          std::unique_ptr<engine::MethodResult> result);

    std::unique_ptr<engine::MethodChannel> m_channel;
};

} // namespace dazz::runner
