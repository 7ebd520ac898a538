/*
 * Asks the backend whether an account may use the desktop app, files requests for access, and
 * decides who is admitted. Both backend calls go through send, which attaches the ID token, and
 * both replies are read by parseAnswer. They differ in how they fail: fetchAccess gives an empty
 * optional, requestAccess throws DesktopAccessException. The gate relies on that empty optional to
 * tell a missing answer from a refusal, and consults the stored allowance only when the answer is
 * missing.
 */
#include "services/desktop_access_service.h"

#include <nlohmann/json.hpp>

#include <QSysInfo>

#include "utils/http_client.h"
#include "utils/logger.h"
#include "utils/with_timeout.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The answer read from a status-200 body: none for a missing or unknown status value.
// Throws InvalidResponseError when the body is not a JSON object.
std::optional<DesktopAccess> parseAnswer(const HttpResponse &response)
{
    const auto body = response.json();
    if (!body.is_object())
        throw InvalidResponseError(u"desktop-access answered something other than an object"_s);
    const auto status = body.find("status");
    // A status word this code does not know ends the same way as a missing one, so the gate treats
    // it as no answer, not as a refusal.
    if (status == body.end() || !status->is_string())
        return std::nullopt;
    return desktopAccessFromWireName(QString::fromStdString(status->get<std::string>()));
}

} // namespace

QString wireName(DesktopAccess access)
{
    switch (access) {
    case DesktopAccess::Allowed:
        return u"allowed"_s;
    case DesktopAccess::Requested:
        return u"requested"_s;
    case DesktopAccess::None:
        return u"none"_s;
    }
    return u"none"_s;
}

std::optional<DesktopAccess> desktopAccessFromWireName(const QString &name)
{
    // Searches through wireName, so the texts are spelled in one place. A new enumerator must be
    // added to this list too, or its name is never recognised. The match is exact: "Allowed" gives
    // none.
    for (const auto access :
         {DesktopAccess::Allowed, DesktopAccess::Requested, DesktopAccess::None}) {
        if (wireName(access) == name)
            return access;
    }
    return std::nullopt;
}

QString DesktopAccessException::typeName() const
{
    return u"DesktopAccessException"_s;
}

DesktopAccessService::DesktopAccessService(HttpClient &http,
                                           Clock &clock,
                                           QString backendUrl,
                                           AuthTokenSource &tokens)
    : m_http(http)
    , m_clock(clock)
    , m_backendUrl(std::move(backendUrl))
    , m_tokens(tokens)
{}

// The user check has to follow the token wait, because the account can change while this coroutine
// is suspended. On a mismatch nothing is sent, and the exception reaches the caller's catch block
// as an ordinary failure.
QCoro::Task<HttpResponse> DesktopAccessService::send(AuthUser user, HttpRequest request)
{
    const IdTokenResult token = co_await m_tokens.idToken(false);
    // a token of whoever signed in meanwhile must not speak for this user
    if (m_tokens.signedInUserId() != user.uid)
        throw AuthException(u"user-mismatch"_s, u"the signed-in user changed"_s);
    request.withBearer(token.token);
    co_return co_await m_http.send(std::move(request));
}

QCoro::Task<std::optional<DesktopAccess>> DesktopAccessService::fetchAccess(AuthUser user)
{
    try {
        HttpRequest request = HttpRequest::get(QUrl(m_backendUrl + u"/api/desktop-access"_s));
        // The limit spans the token and the HTTP exchange together: if the token takes 3 of the 5
        // seconds, 2 remain for the answer.
        const HttpResponse response = co_await withTimeout(
            send(std::move(user), std::move(request)), kTimeout, m_clock, u"desktop-access"_s);
        if (response.status != 200) {
            logger().error(u"desktop-access responded %1"_s.arg(response.status));
            co_return std::nullopt;
        }
        co_return parseAnswer(response);
    } catch (const std::exception &error) {
        logger().warning(u"desktop-access fetch failed: "_s + describeException(error));
        co_return std::nullopt;
    }
}

QCoro::Task<DesktopAccess>
DesktopAccessService::requestAccess(AuthUser user, QString appVersion, QString osVersion)
{
    HttpRequest request = HttpRequest::post(QUrl(m_backendUrl + u"/api/desktop-access/request"_s));
    request.withJson(nlohmann::ordered_json{{"platform", "windows"},
                                            {"osVersion", osVersion.toStdString()},
                                            {"appVersion", appVersion.toStdString()}});
    // Declared outside the try block so that the checks below run outside it too; inside, their
    // DesktopAccessException would be caught and wrapped a second time.
    HttpResponse response;
    try {
        response = co_await withTimeout(send(std::move(user), std::move(request)),
                                        kTimeout,
                                        m_clock,
                                        u"desktop-access/request"_s);
    } catch (const std::exception &error) {
        throw DesktopAccessException(describeException(error));
    }
    // Shared by both refusals below, so a status-200 reply without a readable answer is reported
    // as "responded 200".
    const QString refused = u"desktop-access/request responded %1"_s.arg(response.status);
    if (response.status != 200)
        throw DesktopAccessException(refused);
    // a body that is not JSON is a failed request like any other, not an escaping parse error
    std::optional<DesktopAccess> access;
    try {
        // On a throw, access stays empty and the check below raises the exception.
        access = parseAnswer(response);
    } catch (const InvalidResponseError &) {
    }
    if (!access)
        throw DesktopAccessException(refused);
    co_return *access;
}

// A user admitted from the stored allowance also has no answer and yields "unreachable", so this
// text alone does not show that someone was blocked.
QString DesktopAccessDecision::blockedStatus() const
{
    return access ? wireName(*access) : u"unreachable"_s;
}

DesktopAccessGate::DesktopAccessGate(DesktopAccessService &service,
                                     DesktopAccessAllowances &allowances)
    : m_service(service)
    , m_allowances(allowances)
{}

QCoro::Task<DesktopAccessDecision> DesktopAccessGate::decide(AuthUser user)
{
    // Copied before user is moved into the fetch, since the allowance calls below still need it.
    const QString uid = user.uid;
    const std::optional<DesktopAccess> access = co_await m_service.fetchAccess(std::move(user));
    if (access == DesktopAccess::Allowed) {
        co_await m_allowances.setDesktopAccessAllowedForUser(uid, true);
        co_return DesktopAccessDecision{true, access};
    }
    // Without an answer the stored value is read but left unchanged, so an outage neither grants
    // nor revokes access.
    if (!access && m_allowances.desktopAccessAllowedForUser(uid))
        co_return DesktopAccessDecision{true, std::nullopt};
    // A definite Requested or None replaces an earlier allowance, so the next start without an
    // answer no longer admits this user.
    if (access)
        co_await m_allowances.setDesktopAccessAllowedForUser(uid, false);
    co_return DesktopAccessDecision{false, access};
}

QString operatingSystemVersion()
{
    return QSysInfo::prettyProductName() + u" ("_s + QSysInfo::kernelVersion() + u')';
}

} // namespace dazz
