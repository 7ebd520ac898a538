#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace dazz::crash {

struct CrashReporterOptions
{
    // "<scheme>://<public key>@<host>[:<port>]/<project>"; empty leaves reporting off.
    std::string dsn;
    std::string release;
    // The crash database folder; empty takes ".sentry-native" in the working folder.
    std::filesystem::path databasePath;
};

// The host's native crash reporter: a fatal-signal (or unhandled-exception) handler writes a
// crash record into the database folder; records found at the next start are posted as
// envelopes to the DSN's ingest address in the background and removed once accepted. The
// user and tags of a run are kept beside the records, so a crash carries them. One per
// process; its methods are for the thread that started it.
class NativeCrashReporter
{
public:
    NativeCrashReporter();
    ~NativeCrashReporter();
    NativeCrashReporter(const NativeCrashReporter &) = delete;
    NativeCrashReporter &operator=(const NativeCrashReporter &) = delete;

    // 0 when reporting started; non-zero for an empty or malformed DSN or an unusable folder.
    int init(const CrashReporterOptions &options);
    // Stops the handler and waits for the sending of earlier records.
    void close();
    bool isStarted() const;

    void setUser(std::map<std::string, std::string> user);
    void setTag(const std::string &key, const std::string &value);
    std::map<std::string, std::string> user() const;
    std::map<std::string, std::string> tags() const;

    // Waits until the records of earlier runs have been sent (or given up on).
    void waitForSending();

private:
    void writeScope();
    void sendPendingRecords();

    mutable std::mutex m_mutex;
    bool m_started = false;
    CrashReporterOptions m_options;
    std::map<std::string, std::string> m_user;
    std::map<std::string, std::string> m_tags;
    std::thread m_sender;
};

// The process's reporter.
NativeCrashReporter &nativeCrashReporter();

// Where a DSN's envelopes go ("<scheme>://<host>[:<port>]/api/<project>/envelope/") and its
// public key; empty when the DSN is malformed.
struct DsnParts
{
    std::string envelopeUrl;
    std::string publicKey;
};

DsnParts parseDsn(const std::string &dsn);

} // namespace dazz::crash
