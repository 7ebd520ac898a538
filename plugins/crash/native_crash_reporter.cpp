#include "native_crash_reporter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "crash_handler.h"
#include "http_post.h"
#include "utils/utf8_path.h"

namespace dazz::crash {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char *kScopeFileName = "scope.json";
constexpr const char *kRecordExtension = ".crash";

fs::path platformPath(const fs::path &path)
{
    // the host builds the folder with Windows separators, which Windows also reads as '/'
    fs::path::string_type text = path.native();
    std::replace(text.begin(), text.end(), fs::path::value_type('\\'), fs::path::value_type('/'));
    return text;
}

// The exception entry of an event: a signal (Linux, std::terminate) or an unhandled Windows
// exception code.
Json describeRecord(const Json &record)
{
    if (record.contains("exception") && record["exception"].is_number_unsigned()) {
        char code[16];
        std::snprintf(
            code, sizeof code, "0x%08lX", record["exception"].get<unsigned long>() & 0xFFFFFFFFul);
        return {{"type", "exception"}, {"value", std::string("Unhandled exception ") + code}};
    }
    return {{"type", "signal"},
            {"value", "Fatal signal " + std::to_string(record.value("signal", 0))}};
}

// The crash service accepts only 32 lowercase hexadecimal digits as an event id.
std::string newEventId()
{
    std::random_device device;
    std::string id;
    id.reserve(32);
    constexpr char kDigits[] = "0123456789abcdef";
    while (id.size() < 32) {
        const unsigned int bits = device();
        for (int shift = 0; shift < 32 && id.size() < 32; shift += 4)
            id.push_back(kDigits[(bits >> shift) & 0xFu]);
    }
    return id;
}

bool isEventId(const std::string &text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

DsnParts parseDsn(const std::string &dsn)
{
    const auto alphanumeric = [](const std::string &text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        });
    };
    const std::size_t schemeEnd = dsn.find("://");
    if (schemeEnd == std::string::npos)
        return {};
    const std::string scheme = dsn.substr(0, schemeEnd);
    const std::size_t at = dsn.find('@', schemeEnd + 3);
    const std::size_t slash = dsn.find('/', schemeEnd + 3);
    if ((scheme != "http" && scheme != "https") || at == std::string::npos
        || slash == std::string::npos || at > slash)
        return {};
    const std::string key = dsn.substr(schemeEnd + 3, at - schemeEnd - 3);
    const std::string host = dsn.substr(at + 1, slash - at - 1);
    const std::string project = dsn.substr(slash + 1);
    if (!alphanumeric(key) || host.empty() || !alphanumeric(project))
        return {};
    return {scheme + "://" + host + "/api/" + project + "/envelope/", key};
}

NativeCrashReporter::NativeCrashReporter() = default;

NativeCrashReporter::~NativeCrashReporter()
{
    close();
}

int NativeCrashReporter::init(const CrashReporterOptions &options)
{
    close();
    if (parseDsn(options.dsn).envelopeUrl.empty())
        return 1;
    CrashReporterOptions kept = options;
    kept.databasePath = options.databasePath.empty() ? fs::path(".sentry-native")
                                                     : platformPath(options.databasePath);
    std::error_code error;
    fs::create_directories(kept.databasePath, error);
    if (error)
        return 1;

    // the records of earlier runs, with the user and tags those runs had, are sent first
    std::vector<fs::path> pending;
    for (fs::directory_iterator it(kept.databasePath, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == kRecordExtension)
            pending.push_back(it->path());
    }
    // named by its event id, made now: the crash handler may not allocate
    const fs::path record = kept.databasePath / (newEventId() + kRecordExtension);

    {
        const std::lock_guard lock(m_mutex);
        m_options = kept;
        m_user.clear();
        m_tags.clear();
        m_started = true;
    }
    if (!pending.empty())
        m_sender = std::thread([this] { sendPendingRecords(); });
    else
        writeScope();

    if (!armCrashHandler(utf8Of(record))) {
        close();
        return 1;
    }
    return 0;
}

void NativeCrashReporter::close()
{
    if (m_sender.joinable())
        m_sender.join();
    const std::lock_guard lock(m_mutex);
    if (!m_started)
        return;
    disarmCrashHandler();
    m_started = false;
    m_user.clear();
    m_tags.clear();
}

bool NativeCrashReporter::isStarted() const
{
    const std::lock_guard lock(m_mutex);
    return m_started;
}

void NativeCrashReporter::setUser(std::map<std::string, std::string> user)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        m_user = std::move(user);
    }
    writeScope();
}

void NativeCrashReporter::setTag(const std::string &key, const std::string &value)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        m_tags[key] = value;
    }
    writeScope();
}

std::map<std::string, std::string> NativeCrashReporter::user() const
{
    const std::lock_guard lock(m_mutex);
    return m_user;
}

std::map<std::string, std::string> NativeCrashReporter::tags() const
{
    const std::lock_guard lock(m_mutex);
    return m_tags;
}

void NativeCrashReporter::waitForSending()
{
    if (m_sender.joinable())
        m_sender.join();
}

void NativeCrashReporter::writeScope()
{
    Json scope;
    fs::path folder;
    {
        const std::lock_guard lock(m_mutex);
        folder = m_options.databasePath;
        scope = Json{{"release", m_options.release}, {"user", m_user}, {"tags", m_tags}};
    }
    // written whole and renamed, so a crash never finds half a scope
    const fs::path temporary = folder / (std::string(kScopeFileName) + ".new");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << scope.dump();
    }
    std::error_code error;
    fs::rename(temporary, folder / kScopeFileName, error);
}

void NativeCrashReporter::sendPendingRecords()
{
    CrashReporterOptions options;
    {
        const std::lock_guard lock(m_mutex);
        options = m_options;
    }
    Json scope = Json::object();
    {
        std::ifstream in(options.databasePath / kScopeFileName);
        try {
            if (in)
                scope = Json::parse(in);
        } catch (const Json::exception &) {
            scope = Json::object();
        }
    }
    // this run's scope starts empty; it is written once the last run's was read
    writeScope();

    const DsnParts dsn = parseDsn(options.dsn);
    const std::vector<std::pair<std::string, std::string>> headers{
        {"X-Sentry-Auth",
         "Sentry sentry_version=7, sentry_client=dazz-native/1.0, sentry_key=" + dsn.publicKey}};

    std::error_code error;
    for (fs::directory_iterator it(options.databasePath, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() != kRecordExtension)
            continue;
        Json record = Json::object();
        try {
            std::ifstream in(it->path());
            record = Json::parse(in);
        } catch (const Json::exception &) {
            record = Json::object(); // cut short by the crash; still worth reporting
        }
        // records of older builds were named otherwise
        std::string eventId = utf8Of(it->path().stem());
        if (!isEventId(eventId))
            eventId = newEventId();
        Json event{{"event_id", eventId},
                   {"level", "fatal"},
                   {"platform", "native"},
                   {"release", scope.value("release", options.release)},
                   {"timestamp", record.value("time", 0)},
                   {"exception", {{"values", Json::array({describeRecord(record)})}}}};
        if (scope.contains("user") && !scope["user"].empty())
            event["user"] = scope["user"];
        if (scope.contains("tags") && !scope["tags"].empty())
            event["tags"] = scope["tags"];
        const std::string payload = event.dump();
        const std::string envelope = Json{{"event_id", eventId}}.dump() + '\n'
                                     + Json{{"type", "event"}, {"length", payload.size()}}.dump()
                                     + '\n' + payload + '\n';
        const int status =
            http::post(dsn.envelopeUrl, headers, "application/x-sentry-envelope", envelope, 10000);
        // kept for the next start unless the service took it
        if (status >= 200 && status < 300) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

NativeCrashReporter &nativeCrashReporter()
{
    static NativeCrashReporter reporter;
    return reporter;
}

} // namespace dazz::crash
