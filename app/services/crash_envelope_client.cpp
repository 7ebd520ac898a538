/*
 * Turns a crash event into JSON, frames it as an envelope and posts it to an address derived from
 * the DSN. The DSN is parsed once, in the constructor; a failed parse leaves m_dsn empty, and send
 * then returns before it touches the network. For a report on its way, send keeps the m_inFlight
 * count, and a refused status or a caught exception ends there in a log line. Building the JSON
 * and framing it use no client state, so both work without a client.
 */
#include "services/crash_envelope_client.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include "utils/error.h"
#include "utils/http_client.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

QString isoTimestamp(Instant instant)
{
    // Floors instead of rounding, so 1.9996 s after the epoch becomes 1999 ms and prints as
    // 1970-01-01T00:00:01.999Z.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

std::string text(const QString &value)
{
    return value.toStdString();
}

} // namespace

// Works from the end of the path: for "/a/b/42" the project is "42" and the ingest path becomes
// "/a/b/api/42/envelope/". For "/42" the prefix is empty, which gives "/api/42/envelope/".
std::optional<CrashDsn> CrashDsn::parse(const QString &dsn)
{
    const QUrl url(dsn.trimmed(), QUrl::StrictMode);
    static const QRegularExpression publicKey(u"^[0-9a-f]{32}$"_s);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)
        || url.host().isEmpty() || !publicKey.match(url.userName()).hasMatch())
        return std::nullopt;
    QString path = url.path();
    // Without this, "/42/" would give an empty project and be refused.
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString project = path.mid(slash + 1);
    static const QRegularExpression digits(u"^[0-9]+$"_s);
    if (slash < 0 || !digits.match(project).hasMatch())
        return std::nullopt;
    // Assembled from single parts, so the key in the user info and any query of the DSN stay out
    // of the request address. A DSN without a port gives -1 here, which QUrl takes as no port.
    QUrl ingest;
    ingest.setScheme(url.scheme());
    ingest.setHost(url.host());
    ingest.setPort(url.port());
    ingest.setPath(path.left(slash) + u"/api/"_s + project + u"/envelope/"_s);
    return CrashDsn{url.userName(), project, ingest};
}

// Optional parts that are not set leave their key out instead of writing null. The ordered JSON
// type keeps the keys in the order they are added here.
nlohmann::ordered_json crashEventJson(const CrashEvent &event)
{
    nlohmann::ordered_json exception{{"type", text(event.errorType)},
                                     {"value", text(event.errorValue)}};
    if (event.mechanism) {
        exception["mechanism"] = {{"type", text(event.mechanism->type)},
                                  {"handled", event.mechanism->handled}};
    }
    if (!event.stackTrace.isEmpty()) {
        // the service wants the outermost frame first
        auto frames = nlohmann::ordered_json::array();
        const QStringList lines = event.stackTrace.split(u'\n', Qt::SkipEmptyParts);
        // Walks backwards because the event lists the innermost frame first: "inner\nouter"
        // becomes the frames outer, inner.
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            frames.push_back({{"function", text(line->trimmed())}});
        exception["stacktrace"] = {{"frames", std::move(frames)}};
    }
    nlohmann::ordered_json json{{"event_id", text(event.eventId)},
                                {"timestamp", text(isoTimestamp(event.timestamp))},
                                {"platform", "native"},
                                {"level", text(event.level)},
                                {"release", text(event.release)}};
    if (event.message)
        json["message"] = {{"formatted", text(*event.message)}};
    json["exception"] = {{"values", nlohmann::ordered_json::array({std::move(exception)})}};
    if (event.userId)
        json["user"] = {{"id", text(*event.userId)}};
    if (!event.tags.empty()) {
        auto tags = nlohmann::ordered_json::object();
        for (const auto &[key, value] : event.tags)
            tags[text(key)] = text(value);
        json["tags"] = std::move(tags);
    }
    if (event.context)
        json["contexts"] = {{text(event.context->first), event.context->second}};
    return json;
}

CrashEnvelopeClient::CrashEnvelopeClient(HttpClient &http, const QString &dsn, QString clientName)
    : m_http(http)
    , m_dsn(CrashDsn::parse(dsn))
    , m_dsnText(dsn.trimmed())
    , m_clientName(std::move(clientName))
{
    // An empty DSN turns reporting off silently; only text that fails to parse is logged, and the
    // log line leaves the text out.
    if (!m_dsn && !m_dsnText.isEmpty())
        logger().warning(u"crash reporting is off: the crash DSN setting is malformed"_s);
}

QByteArray CrashEnvelopeClient::envelope(const CrashEvent &event, const QString &dsnText)
{
    // Serialised first because the item header needs its size, counted in UTF-8 bytes without the
    // closing newline. An unindented dump escapes newlines inside strings, so the payload stays on
    // one line and the newline framing holds.
    const QByteArray payload = QByteArray::fromStdString(crashEventJson(event).dump());
    // The sending time is the event's own timestamp; no clock is read here.
    const nlohmann::ordered_json header{{"event_id", text(event.eventId)},
                                        {"dsn", text(dsnText)},
                                        {"sent_at", text(isoTimestamp(event.timestamp))}};
    const nlohmann::ordered_json item{{"type", "event"}, {"length", payload.size()}};
    QByteArray body = QByteArray::fromStdString(header.dump());
    body += '\n';
    body += QByteArray::fromStdString(item.dump());
    body += '\n';
    body += payload;
    body += '\n';
    return body;
}

// Takes the event by value, so the coroutine frame owns it across the wait.
QCoro::Task<> CrashEnvelopeClient::send(CrashEvent event)
{
    if (!m_dsn)
        co_return;
    // Raised after the early return and lowered below the try block, so a delivered, refused or
    // failed report each leaves the count as it found it.
    ++m_inFlight;
    try {
        HttpRequest request = HttpRequest::post(m_dsn->envelopeUrl);
        request.withBody(envelope(event, m_dsnText), "application/x-sentry-envelope")
            .withHeader("X-Sentry-Auth",
                        "Sentry sentry_version=7, sentry_client=" + m_clientName.toUtf8()
                            + ", sentry_key=" + m_dsn->publicKey.toUtf8());
        auto pending = m_http.send(std::move(request));
        const HttpResponse response = co_await std::move(pending);
        if (!response.isSuccess())
            logger().warning(u"crash report not accepted: http=%1"_s.arg(response.status));
    } catch (const std::exception &e) {
        logger().warning(u"crash report not sent: "_s + describeException(e));
    }
    --m_inFlight;
}

} // namespace dazz
