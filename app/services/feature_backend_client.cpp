/*
 * Runs the network half of a feature call and sends outcome reports. For a call, answerBody() puts
 * one deadline around sendCall(), which fetches token and version, sends the built request and
 * returns the body or throws; failureOf() then turns the exception into a failure value that the
 * header's templates map to a feature's own kind. A report goes through reportOutcome(),
 * reportOn() and sendOutcome(), where failures end as log warnings.
 */
#include "services/feature_backend_client.h"

#include <QUrl>

#include "utils/error.h"
#include "utils/logger.h"
#include "utils/with_timeout.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A call that ended before an answer could be read: nobody signed in, or a status other than
// 200. Never leaves this client.
class BackendCallError : public Error
{
public:
    explicit BackendCallError(BackendCallFailure failure)
        : Error(u"backend call failed"_s)
        , m_failure(std::move(failure))
    {}

    QString typeName() const override { return u"BackendCallError"_s; }

    const BackendCallFailure &failure() const { return m_failure; }

private:
    BackendCallFailure m_failure;
};

} // namespace

QByteArray queryValue(const QString &value)
{
    // Encodes the value's UTF-8 bytes, separators included: "a&b c" becomes "a%26b%20c".
    return QUrl::toPercentEncoding(value);
}

FeatureBackendClient::FeatureBackendClient(HttpClient &http,
                                           Clock &clock,
                                           QString backendUrl,
                                           TokenProvider token,
                                           VersionProvider version,
                                           FeatureCallNames names)
    : m_http(http)
    , m_clock(clock)
    , m_backendUrl(std::move(backendUrl))
    , m_token(std::move(token))
    , m_version(std::move(version))
    , m_name(names.log.toString())
    , m_deadlineName(names.deadline.toString())
{}

// Uses members after it starts waiting, so the client must outlive the task; callOn() sees to that
// by awaiting it on the copy in its own frame.
QCoro::Task<QByteArray> FeatureBackendClient::answerBody(RequestBuilder build,
                                                         std::chrono::milliseconds timeout)
{
    auto sending = sendCall(*this, std::move(build));
    co_return co_await withTimeout(std::move(sending), timeout, m_clock, m_deadlineName);
}

QCoro::Task<QByteArray> FeatureBackendClient::sendCall(FeatureBackendClient self,
                                                       RequestBuilder build)
{
    const std::optional<QString> token = co_await self.m_token();
    if (!token)
        throw BackendCallError({BackendCallCause::NotSignedIn});
    const QString version = co_await self.m_version();
    // The builder runs only now, after two waits, so whatever it captures must still be alive
    // here.
    HttpResponse response = co_await self.m_http.send(build(*token, version));
    if (const auto failure = classifyBackendCallStatus(response.status)) {
        // The classifier sees only the status number. The body is added because a feature's
        // forStatus() may need it to choose the kind.
        BackendCallFailure kept = *failure;
        kept.body = std::move(response.body);
        throw BackendCallError(std::move(kept));
    }
    co_return std::move(response.body);
}

BackendCallFailure FeatureBackendClient::failureOf(const std::exception &error)
{
    // Checked first because the type is private to this file: the shared classifier cannot
    // recognise it, and the status and body it carries would be lost.
    if (const auto *own = dynamic_cast<const BackendCallError *>(&error))
        return own->failure();
    return classifyBackendCallError(error);
}

void FeatureBackendClient::logStatus(int status) const
{
    logger().warning(u"%1 answered %2"_s.arg(m_name).arg(status));
}

void FeatureBackendClient::logFailure(const BackendCallFailure &failure) const
{
    if (failure.cause == BackendCallCause::Unreadable)
        logger().error(m_name + u" answer could not be read: "_s + failure.detail);
    else
        logger().error(m_name + u" failed: "_s + failure.detail);
}

QCoro::Task<> FeatureBackendClient::reportOutcome(QString collection,
                                                  QString id,
                                                  nlohmann::ordered_json body,
                                                  std::chrono::milliseconds timeout) const
{
    // one path segment whatever the id holds: "/" must not open another route
    QString path =
        collection + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id)) + u"/outcome"_s;
    // The path is appended to the base as it stands, so with a base that has no trailing slash the
    // collection must begin with one. An id of "a/b" becomes "a%2Fb".
    return reportOn(*this, std::move(path), QByteArray::fromStdString(body.dump()), timeout);
}

QCoro::Task<> FeatureBackendClient::reportOn(FeatureBackendClient self,
                                             QString path,
                                             QByteArray body,
                                             std::chrono::milliseconds timeout)
{
    try {
        // The same limit applies twice: to the HTTP request and, through withTimeout(), to token
        // and request together. After a timeout is logged the send still runs on, so the report
        // may yet arrive.
        auto sending = sendOutcome(self, std::move(path), std::move(body), timeout);
        co_await withTimeout(
            std::move(sending), timeout, self.m_clock, self.m_deadlineName + u" outcome"_s);
    } catch (const std::exception &error) {
        logger().warning(self.m_name + u" outcome was not sent: "_s + describeException(error));
    }
}

QCoro::Task<> FeatureBackendClient::sendOutcome(FeatureBackendClient self,
                                                QString path,
                                                QByteArray body,
                                                std::chrono::milliseconds timeout)
{
    const std::optional<QString> token = co_await self.m_token();
    if (!token)
        co_return;
    // The id is already percent-encoded; strict parsing rejects a malformed address instead of
    // repairing it.
    const QUrl url(self.m_backendUrl + path, QUrl::StrictMode);
    const HttpResponse response =
        co_await self.m_http.send(jsonPost(url, *token, std::move(body), timeout));
    // Success is exactly 200, so even a 204 is logged, but nothing is thrown or sent again.
    if (response.status != 200)
        logger().warning(u"%1 outcome answered %2"_s.arg(self.m_name).arg(response.status));
}

} // namespace dazz
