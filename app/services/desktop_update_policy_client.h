#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QString>

namespace dazz {

class Clock;
class HttpClient;

// How urgently the backend wants the running version replaced; the wire and stored form is
// the name ("none", "recommended", "required").
enum class DesktopUpdateUrgency
{
    None,
    Recommended,
    Required,
};

QString wireName(DesktopUpdateUrgency urgency);
// None for any text that is not one of the three names.
std::optional<DesktopUpdateUrgency> desktopUpdateUrgencyFromName(const QString &name);

// The backend's update-policy address: `backendUrl` + "/api/desktop-updates/windows/policy".
QString desktopUpdatePolicyUrl(const QString &backendUrl);

// Asks the backend for the urgency of updating one version. No bearer token: the install id
// and the user id are sent as plain headers. Holds no state; UI thread.
class DesktopUpdatePolicyClient
{
public:
    static constexpr std::chrono::seconds kTimeout{10};

    // `policyUrl` may carry query parameters; they are kept.
    DesktopUpdatePolicyClient(HttpClient &http, Clock &clock, QString policyUrl);

    // The urgency, or none for any failure or unreadable answer (logged). Never throws.
    QCoro::Task<std::optional<DesktopUpdateUrgency>>
    fetch(QString installId, std::optional<QString> userId, QString version);

private:
    HttpClient &m_http;
    Clock &m_clock;
    QString m_policyUrl;
};

} // namespace dazz
