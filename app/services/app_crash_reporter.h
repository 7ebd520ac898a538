#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "services/crash_envelope_client.h"
#include "utils/crash_reporter.h"

namespace dazz::engine {
class BinaryMessenger;
class MethodChannel;
} // namespace dazz::engine

namespace dazz {

class Clock;
struct PackageInfo;

// The host's crash-reporting channel: the build's channel prefix and "/crash_reporting".
std::string crashReportingChannelName();

// The crash DSN of the host program, asked over the crash-reporting channel so that the module
// reports to the same project as the host's native reporter. Empty without a messenger, when
// the host has none or does not answer the question. Never throws.
QCoro::Task<QString> hostCrashDsn(engine::BinaryMessenger *messenger,
                                  std::string channelName = crashReportingChannelName());

// The release crash reports carry: "dazzloom-windows@<version>", then "+<build>" when the
// build number is known.
QString crashRelease(const PackageInfo &package);

// The module's crash reporter: sends reports of caught errors (recordError), of Qt's warnings
// and critical messages (handled) and of errors that escaped background work (unhandled) to
// the crash DSN, with the user id and the tags of its scope, and passes user and tags on to
// the host over the crash-reporting channel. An empty DSN sends nothing; the channel calls
// still go out. Installed with setCrashReporter; one per process. Lives on the UI thread;
// recordError and Qt messages may come from any thread. Never throws into its callers.
class AppCrashReporter final : public CrashReporter
{
public:
    static constexpr const char *kQtMessageMechanism = "qt_message_handler";
    static constexpr const char *kBackgroundMechanism = "background_task";
    static constexpr const char *kQtMessageContext = "qt_message";

    // `messenger` (the module's side; may be null) and the clients must outlive the reporter.
    AppCrashReporter(HttpClient &http,
                     Clock &clock,
                     const QString &dsn,
                     const PackageInfo &package,
                     engine::BinaryMessenger *messenger,
                     const std::string &channelName = crashReportingChannelName());
    ~AppCrashReporter() override;
    AppCrashReporter(const AppCrashReporter &) = delete;
    AppCrashReporter &operator=(const AppCrashReporter &) = delete;

    // Installs the Qt message handler (which still prints what Qt prints) and the handler of
    // errors escaping fire-and-forget work. Once; the destructor takes both back.
    void start();

    void recordError(QString error, QString stackTrace, QString reason) override;
    void setCustomKey(QString key, QString value) override;
    void setUserIdentifier(QString userId);

    const QString &release() const { return m_release; }

    bool isSending() const { return m_client.isEnabled(); }

    int reportsInFlight() const { return m_client.inFlight(); }

private:
    struct Capture
    {
        QString error;
        QString stackTrace;
        std::optional<QString> reason;
        std::optional<CrashMechanism> mechanism;
        std::optional<std::pair<QString, nlohmann::ordered_json>> context;
        QString level = QStringLiteral("error");
    };

    // On the reporter's thread: now; elsewhere: queued to it.
    void dispatch(Capture capture);
    void capture(const Capture &capture);

    friend void handleQtMessageForReporter(AppCrashReporter *reporter,
                                           int type,
                                           const char *category,
                                           const QString &where,
                                           const QString &message);

    Clock &m_clock;
    CrashEnvelopeClient m_client;
    QString m_release;
    std::unique_ptr<engine::MethodChannel> m_channel;
    std::optional<QString> m_userId;
    std::map<QString, QString> m_tags;
    QObject m_context; // queued captures run in its thread and die with it
    bool m_started = false;
};

} // namespace dazz
