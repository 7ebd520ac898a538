/*
 * Asks the backend how urgent it is to replace a given version and maps one word of the JSON reply
 * to an enum. fetch builds the request, waits under a time limit and then narrows the reply:
 * status 200, an object, a string field "update", a known name. Failing at any step gives an empty
 * optional, which differs from None, a real answer.
 */
#include "services/desktop_update_policy_client.h"

#include <QUrl>
#include <QUrlQuery>

#include "utils/http_client.h"
#include "utils/logger.h"
#include "utils/with_timeout.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString wireName(DesktopUpdateUrgency urgency)
{
    switch (urgency) {
    case DesktopUpdateUrgency::None:
        return u"none"_s;
    case DesktopUpdateUrgency::Recommended:
        return u"recommended"_s;
    case DesktopUpdateUrgency::Required:
        return u"required"_s;
    }
    return u"none"_s;
}

std::optional<DesktopUpdateUrgency> desktopUpdateUrgencyFromName(const QString &name)
{
    // A new urgency must be listed here as well as in wireName, otherwise its name reads as
    // unknown.
    for (const auto urgency : {DesktopUpdateUrgency::None,
                               DesktopUpdateUrgency::Recommended,
                               DesktopUpdateUrgency::Required}) {
        if (wireName(urgency) == name)
            return urgency;
    }
    return std::nullopt;
}

QString desktopUpdatePolicyUrl(const QString &backendUrl)
{
    return backendUrl + u"/api/desktop-updates/windows/policy"_s;
}

DesktopUpdatePolicyClient::DesktopUpdatePolicyClient(HttpClient &http,
                                                     Clock &clock,
                                                     QString policyUrl)
    : m_http(http)
    , m_clock(clock)
    , m_policyUrl(std::move(policyUrl))
{}

QCoro::Task<std::optional<DesktopUpdateUrgency>>
DesktopUpdatePolicyClient::fetch(QString installId, std::optional<QString> userId, QString version)
{
    try {
        QUrl url(m_policyUrl);
        QUrlQuery query(url);
        // Drops a version already present in the address, so exactly one is sent; the other
        // parameters stay.
        query.removeAllQueryItems(u"version"_s);
        // Encoded by hand because QUrlQuery leaves a plus sign as it is, and servers commonly read
        // that as a space: "1.2.0+5" goes out as "1.2.0%2B5".
        query.addQueryItem(u"version"_s, QString::fromLatin1(QUrl::toPercentEncoding(version)));
        url.setQuery(query);
        HttpRequest request = HttpRequest::get(url);
        request.withHeader("X-DazzLoom-Install", installId.toUtf8());
        // Without a user the header is left out, not sent empty.
        if (userId)
            request.withHeader("X-DazzLoom-Uid", userId->toUtf8());
        // The same limit applies twice: on the request itself, and around the whole wait, where it
        // is given m_clock.
        request.withTimeout(kTimeout);
        const HttpResponse response = co_await withTimeout(
            m_http.send(std::move(request)), kTimeout, m_clock, u"desktop update policy"_s);
        if (response.status != 200) {
            logger().warning(u"Desktop update policy responded %1"_s.arg(response.status));
            co_return std::nullopt;
        }
        const auto body = response.json();
        if (!body.is_object())
            co_return std::nullopt;
        const auto update = body.find("update");
        if (update == body.end() || !update->is_string())
            co_return std::nullopt;
        co_return desktopUpdateUrgencyFromName(QString::fromStdString(update->get<std::string>()));
    } catch (const std::exception &error) {
        logger().warning(u"Desktop update policy fetch failed: "_s + describeException(error));
        co_return std::nullopt;
    }
}

} // namespace dazz
