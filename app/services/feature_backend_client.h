#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringView>

#include "services/backend_call_failure.h"
#include "utils/bounded_json.h"
#include "utils/http_client.h"

namespace dazz {

class Clock;

// What one feature's client makes of a call that gave no answer to read.
template <typename Failure>
struct BackendCallKinds
{
    Failure offline; // no answer; not logged
    Failure server;  // anything else; logged
    // The kind an answer's status stands for: `server` where it means nothing more.
    Failure (*forStatus)(int status, const QByteArray &body);
};

// The picture upload's kinds: 400, 413 and 415 refuse the picture, 429 is the limit.
template <typename Failure, Failure kBadImage, Failure kLimit, Failure kServer>
Failure pictureUploadKind(int status, const QByteArray &)
{
    switch (status) {
    case 400:
    case 413:
    case 415:
        return kBadImage;
    case 429:
        return kLimit;
    default:
        return kServer;
    }
}

// A query parameter's value, percent-encoded.
QByteArray queryValue(const QString &value);

// How one feature's client names itself: `log` starts the logs ("Kit check"), `deadline`
// names the deadline ("kit-check").
struct FeatureCallNames
{
    QStringView log;
    QStringView deadline;
};

// The part the clients of the feature endpoints (legend scan, kit check, autofill) share: the
// token and the version, the total deadline, the failure kinds with the logs that go with them,
// and the outcome report. Keeps no state between calls. UI thread.
class FeatureBackendClient
{
public:
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;
    using VersionProvider = std::function<QCoro::Task<QString>()>;
    // The request of one call, from the signed-in user's token and the app's version.
    using RequestBuilder = std::function<HttpRequest(const QString &token, const QString &version)>;

    // `http` and `clock` outlive the client. `backendUrl` is the base ("https://host").
    FeatureBackendClient(HttpClient &http,
                         Clock &clock,
                         QString backendUrl,
                         TokenProvider token,
                         VersionProvider version,
                         FeatureCallNames names);

    const QString &backendUrl() const { return m_backendUrl; }

    // What `read` makes of the JSON of a 200 answer (at most `maxAnswerBytes`), token, version
    // and answer all within `timeout`. Throws `Exception(kind)` only; nobody signed in is
    // `server`, with nothing sent and nothing logged.
    // Both run on a copy of the client: a report may outlive the feature's api.
    template <typename Exception, typename Answer, typename Failure>
    QCoro::Task<Answer> call(RequestBuilder build,
                             std::chrono::milliseconds timeout,
                             std::size_t maxAnswerBytes,
                             Answer (*read)(const nlohmann::ordered_json &),
                             BackendCallKinds<Failure> kinds) const
    {
        return callOn<Exception>(*this, std::move(build), timeout, maxAnswerBytes, read, kinds);
    }

    // POSTs `body` to "<collection>/<id>/outcome", the id one path segment whatever it holds.
    // Never throws; logs a warning when the report is not delivered. Nobody signed in: nothing
    // is sent.
    QCoro::Task<> reportOutcome(QString collection,
                                QString id,
                                nlohmann::ordered_json body,
                                std::chrono::milliseconds timeout) const;

private:
    template <typename Exception, typename Answer, typename Failure>
    static QCoro::Task<Answer> callOn(FeatureBackendClient self,
                                      RequestBuilder build,
                                      std::chrono::milliseconds timeout,
                                      std::size_t maxAnswerBytes,
                                      Answer (*read)(const nlohmann::ordered_json &),
                                      BackendCallKinds<Failure> kinds);
    static QCoro::Task<> reportOn(FeatureBackendClient self,
                                  QString path,
                                  QByteArray body,
                                  std::chrono::milliseconds timeout);
    QCoro::Task<QByteArray> answerBody(RequestBuilder build, std::chrono::milliseconds timeout);
    // Their own copies too: past the deadline they run on, unawaited, until the answer comes.
    static QCoro::Task<QByteArray> sendCall(FeatureBackendClient self, RequestBuilder build);
    static QCoro::Task<> sendOutcome(FeatureBackendClient self,
                                     QString path,
                                     QByteArray body,
                                     std::chrono::milliseconds timeout);
    // What went wrong while asking: the call's own failures first, then the exception's cause.
    static BackendCallFailure failureOf(const std::exception &error);
    void logStatus(int status) const;
    void logFailure(const BackendCallFailure &failure) const;

    template <typename Failure>
    Failure kindOf(const BackendCallFailure &failure, const BackendCallKinds<Failure> &kinds) const
    {
        switch (failure.cause) {
        case BackendCallCause::NotSignedIn:
            return kinds.server;
        case BackendCallCause::Transport:
            return kinds.offline;
        case BackendCallCause::Status: {
            const Failure kind = kinds.forStatus(failure.status, failure.body);
            if (kind == kinds.server)
                logStatus(failure.status);
            return kind;
        }
        case BackendCallCause::Token:
        case BackendCallCause::Unreadable:
        case BackendCallCause::Unexpected:
            break;
        }
        logFailure(failure);
        return kinds.server;
    }

    HttpClient &m_http;
    Clock &m_clock;
    QString m_backendUrl;
    TokenProvider m_token;
    VersionProvider m_version;
    QString m_name;
    QString m_deadlineName;
};

template <typename Exception, typename Answer, typename Failure>
QCoro::Task<Answer> FeatureBackendClient::callOn(FeatureBackendClient self,
                                                 RequestBuilder build,
                                                 std::chrono::milliseconds timeout,
                                                 std::size_t maxAnswerBytes,
                                                 Answer (*read)(const nlohmann::ordered_json &),
                                                 BackendCallKinds<Failure> kinds)
{
    std::optional<BackendCallFailure> failed;
    QByteArray body;
    try {
        auto answering = self.answerBody(std::move(build), timeout);
        body = co_await std::move(answering);
    } catch (const std::exception &error) {
        failed = failureOf(error);
    }
    if (!failed) {
        try {
            const std::string what = self.m_name.toLower().toStdString() + " answer";
            co_return read(parseBoundedJson(body, maxAnswerBytes, what));
        } catch (const std::exception &error) {
            failed = BackendCallFailure{
                BackendCallCause::Unreadable, 0, QString::fromUtf8(error.what())};
        }
    }
    throw Exception(self.kindOf(*failed, kinds));
}

} // namespace dazz
