/*
 * Keeps the native crash reporter's state and its DSN in two file-level variables and lets the
 * module reach them through a method channel. InitCrashReporter sets them, ShutdownCrashReporter
 * resets them, and the channel's handler reads them on each call. User and tag calls reach the
 * native reporter only between a successful start and the shutdown; outside that time they are
 * dropped but still answered with success.
 */
#include "crash_reporting.h"

#include "native_crash_reporter.h"
#include "runner/host_channels.h"

namespace dazz::runner {
namespace {

bool crashReportingStarted = false;
// the one DSN of the program: the module asks for it rather than keeping a setting of its own
std::string crashReportingDsn;

} // namespace

void InitCrashReporter(const std::string &dsn)
{
    // Stored before the checks, so "getDsn" answers it even when init fails below.
    crashReportingDsn = dsn;
    if (dsn.empty())
        return;
    crash::CrashReporterOptions options;
    options.dsn = dsn;
    options.release = kCrashReportingRelease;
    const WString databasePath = GetCrashDatabasePath();
    // Without a known folder the option keeps its default rather than an empty path.
    if (!databasePath.empty())
        options.databasePath = std::filesystem::path(databasePath);
    crashReportingStarted = crash::nativeCrashReporter().init(options) == 0;
}

void ShutdownCrashReporter()
{
    // Cleared before the early return, since a DSN can be stored without the reporter having
    // started.
    crashReportingDsn.clear();
    if (!crashReportingStarted)
        return;
    crash::nativeCrashReporter().close();
    crashReportingStarted = false;
}

bool CrashReportingStarted()
{
    return crashReportingStarted;
}

WString GetCrashDatabasePath()
{
    PWSTR folder = nullptr;
    WString path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder)))
        path = WString(folder) + TEXT("\\DazzLoom\\Sentry");
    // Needed on failure too; CoTaskMemFree accepts null.
    CoTaskMemFree(folder);
    return path;
}

std::optional<std::string> GetStringArgument(const engine::Value &arguments, const std::string &key)
{
    if (!arguments.is<engine::ValueMap>())
        return std::nullopt;
    // A missing key and a value of another type both end as none: a number under "id" sets no
    // user.
    const engine::Value *value = arguments.find(key);
    if (value == nullptr)
        return std::nullopt;
    if (const auto *text = value->getIf<std::string>())
        return *text;
    return std::nullopt;
}

CrashReportingChannel::CrashReportingChannel(engine::BinaryMessenger &messenger)
    : m_channel(std::make_unique<engine::MethodChannel>(messenger, kCrashReportingChannelName))
{
    m_channel->setMethodCallHandler(
        [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
            HandleMethodCall(call, std::move(result));
        });
}

CrashReportingChannel::~CrashReportingChannel()
{
    // The handler captures this and lives on the messenger, so it must go before the object does.
    m_channel->setMethodCallHandler({});
}

void CrashReportingChannel::HandleMethodCall(const engine::MethodCall &call,
                                             std::unique_ptr<engine::MethodResult> result)
{
    if (call.method == "getDsn") {
        result->success(engine::Value(crashReportingDsn));
        return;
    }
    if (call.method == "setUser") {
        const auto id = GetStringArgument(call.arguments, "id");
        if (crashReportingStarted && id)
            crash::nativeCrashReporter().setUser({{"id", *id}});
        result->success();
        return;
    }
    if (call.method == "setTag") {
        const auto key = GetStringArgument(call.arguments, "key");
        const auto value = GetStringArgument(call.arguments, "value");
        if (crashReportingStarted && key && value)
            crash::nativeCrashReporter().setTag(*key, *value);
        result->success();
        return;
    }
    result->notImplemented();
}

} // namespace dazz::runner
