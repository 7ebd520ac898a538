#include "native_crash_reporter.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "crash_handler.h"
#include "http_post.h"
#include "utils/bounded_json.h"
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

// What a crash handler wrote: the signal (Linux, std::terminate) or the unhandled Windows
// exception code, and the time of the crash in seconds since 1970.
struct CrashRecord
{
    bool isException = false;
    std::uint64_t code = 0;
    std::uint64_t time = 0;
};

// A record is one short line; anything longer is not ours and is not read whole.
constexpr std::uintmax_t kMaxRecordBytes = 4096;
// The scope holds a user id and a few tags.
constexpr std::uintmax_t kMaxScopeBytes = 64 * 1024;

// The file's text when it is a regular file of at most `maxBytes`.
std::optional<std::string> readSmallFile(const fs::path &path, std::uintmax_t maxBytes)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > maxBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(maxBytes) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto count = static_cast<std::uintmax_t>(in.gcount());
    // grown since its size was taken
    if (count > maxBytes)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(count));
    return text;
}

// Empty for a record that is cut short, damaged, of another program or too large.
std::optional<CrashRecord> readRecord(const fs::path &path)
{
    const std::optional<std::string> text = readSmallFile(path, kMaxRecordBytes);
    if (!text)
        return std::nullopt;
    const Json json = dazz::parseBoundedJsonOrDiscarded(*text, kMaxRecordBytes, "a crash record");
    // the handlers write unsigned numbers only
    if (!json.is_object() || !json.contains("time") || !json["time"].is_number_unsigned())
        return std::nullopt;
    CrashRecord record;
    record.time = json["time"].get<std::uint64_t>();
    const bool hasException = json.contains("exception");
    const char *codeKey = hasException ? "exception" : "signal";
    if (!json.contains(codeKey))
        return std::nullopt;
    const Json &code = json[codeKey];
    // a Windows exception code, or a signal below 128
    const std::uint64_t limit = hasException ? 0xFFFFFFFFu : 127u;
    if (!code.is_number_unsigned() || code.get<std::uint64_t>() == 0
        || code.get<std::uint64_t>() > limit)
        return std::nullopt;
    record.isException = hasException;
    record.code = code.get<std::uint64_t>();
    return record;
}

// Kept for a look under another extension, so that no later start reads or sends it again;
// removed when it cannot be moved.
void setAside(const fs::path &path)
{
    fs::path aside = path;
    aside.replace_extension(".damaged");
    std::error_code error;
    fs::rename(path, aside, error);
    if (error)
        fs::remove(path, error);
}

// The user and tags of the run that wrote the scope; what is not text is left out.
Json readScope(const fs::path &path)
{
    Json scope = Json::object();
    const std::optional<std::string> text = readSmallFile(path, kMaxScopeBytes);
    if (!text)
        return scope;
    const Json stored = dazz::parseBoundedJsonOrDiscarded(*text, kMaxScopeBytes, "the crash scope");
    if (!stored.is_object())
        return scope;
    if (stored.contains("release") && stored["release"].is_string())
        scope["release"] = stored["release"];
    for (const char *key : {"user", "tags"}) {
        if (!stored.contains(key) || !stored[key].is_object())
            continue;
        Json entries = Json::object();
        for (const auto &[name, value] : stored[key].items()) {
            if (value.is_string())
                entries[name] = value;
        }
        scope[key] = entries;
    }
    return scope;
}

// The exception entry of an event.
Json describeRecord(const CrashRecord &record)
{
    if (record.isException) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08llX", static_cast<unsigned long long>(record.code));
        return {{"type", "exception"}, {"value", std::string("Unhandled exception ") + code}};
    }
    return {{"type", "signal"}, {"value", "Fatal signal " + std::to_string(record.code)}};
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

// The event id a record is named by; a new one for records of older builds, which were named
// otherwise. Read from the native name, which on Windows need not convert to a narrow one.
std::string recordEventId(const fs::path &record)
{
    const fs::path stem = record.stem();
    const auto &name = stem.native();
    const bool isEventId = name.size() == 32 && std::all_of(name.begin(), name.end(), [](auto c) {
                               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                           });
    if (!isEventId)
        return newEventId();
    std::string id;
    for (const auto c : name)
        id.push_back(static_cast<char>(c));
    return id;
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
    if (!pending.empty()) {
        m_sender = std::thread([this] {
            // an exception leaving this thread would end the program and write a record
            // that the next start meets again; the records stay for that start instead
            try {
                sendPendingRecords();
            } catch (const std::exception &) {
                return;
            }
        });
    } else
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
        // a user id or tag that is not UTF-8 is written replaced, never thrown on
        out << scope.dump(-1, ' ', false, Json::error_handler_t::replace);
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
    const Json scope = readScope(options.databasePath / kScopeFileName);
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
        const std::optional<CrashRecord> record = readRecord(it->path());
        if (!record) {
            setAside(it->path());
            continue;
        }
        const std::string eventId = recordEventId(it->path());
        Json event{{"event_id", eventId},
                   {"level", "fatal"},
                   {"platform", "native"},
                   {"release", scope.value("release", options.release)},
                   {"timestamp", record->time},
                   {"exception", {{"values", Json::array({describeRecord(*record)})}}}};
        if (scope.contains("user") && !scope.at("user").empty())
            event["user"] = scope.at("user");
        if (scope.contains("tags") && !scope.at("tags").empty())
            event["tags"] = scope.at("tags");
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
