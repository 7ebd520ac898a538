#pragma once

#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "utils/clock.h"

namespace dazz {

class HttpClient;

// The parts of a crash-report DSN "<scheme>://<public key>@<host>[:port][/<path>]/<project>".
struct CrashDsn
{
    QString publicKey;
    QString projectId;
    QUrl envelopeUrl; // <scheme>://<host>[:port][/<path>]/api/<project>/envelope/

    // None for an empty or malformed DSN.
    static std::optional<CrashDsn> parse(const QString &dsn);
};

// How an automatically captured error was caught.
struct CrashMechanism
{
    QString type;
    bool handled = true;
};

// One crash report.
struct CrashEvent
{
    QString eventId; // 32 hexadecimal digits
    Instant timestamp;
    QString level = QStringLiteral("error"); // "warning" for Qt's warnings
    QString release;
    QString errorType;
    QString errorValue;
    QString stackTrace; // may be empty; one frame per line, innermost first
    std::optional<QString> message;
    std::optional<CrashMechanism> mechanism;
    std::optional<QString> userId;
    std::map<QString, QString> tags;
    // Extra data under a named context, for this one report.
    std::optional<std::pair<QString, nlohmann::ordered_json>> context;
};

// The event as the crash service reads it.
nlohmann::ordered_json crashEventJson(const CrashEvent &event);

// Posts crash reports as envelopes to the ingest address of a DSN. An empty or malformed DSN
// turns it off: nothing is sent. UI thread; the HTTP client must outlive it.
class CrashEnvelopeClient final
{
public:
    CrashEnvelopeClient(HttpClient &http, const QString &dsn, QString clientName);

    bool isEnabled() const { return m_dsn.has_value(); }

    // Reports on their way; the client must outlive them.
    int inFlight() const { return m_inFlight; }

    // Never throws: a report that cannot be delivered is dropped with a log line, since
    // reporting that failure would only make another report.
    QCoro::Task<> send(CrashEvent event);

    // The envelope body: its header, the event's item header and the event.
    static QByteArray envelope(const CrashEvent &event, const QString &dsnText);

private:
    HttpClient &m_http;
    std::optional<CrashDsn> m_dsn;
    QString m_dsnText;
    QString m_clientName;
    int m_inFlight = 0;
};

} // namespace dazz
