#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "repos/auth_client.h"
#include "utils/error.h"

namespace dazz {

class Clock;
class HttpClient;
struct HttpRequest;
struct HttpResponse;

// The backend's early-access answer for an account; wire names equal the names.
enum class DesktopAccess
{
    Allowed,
    Requested,
    None,
};

QString wireName(DesktopAccess access);
// None for any text that is not one of the three wire names.
std::optional<DesktopAccess> desktopAccessFromWireName(const QString &name);

// An access request failed; prints as "DesktopAccessException: <message>".
class DesktopAccessException : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// The client of the backend's early-access list ("/api/desktop-access" and its request), with
// the signed-in account's ID token. Holds no state; UI thread.
class DesktopAccessService
{
public:
    static constexpr std::chrono::seconds kTimeout{5};

    // `backendUrl` is the base of the two paths.
    DesktopAccessService(HttpClient &http,
                         Clock &clock,
                         QString backendUrl,
                         AuthTokenSource &tokens);

    // The answer for `user`, or none when there is no readable one. Never throws.
    QCoro::Task<std::optional<DesktopAccess>> fetchAccess(AuthUser user);
    // Files a request; throws DesktopAccessException for every failure.
    QCoro::Task<DesktopAccess> requestAccess(AuthUser user, QString appVersion, QString osVersion);

private:
    QCoro::Task<HttpResponse> send(AuthUser user, HttpRequest request);

    HttpClient &m_http;
    Clock &m_clock;
    QString m_backendUrl;
    AuthTokenSource &m_tokens;
};

// The last definite early-access answer per account, kept in the preferences.
class DesktopAccessAllowances
{
public:
    virtual ~DesktopAccessAllowances() = default;
    virtual bool desktopAccessAllowedForUser(const QString &uid) const = 0;
    virtual QCoro::Task<> setDesktopAccessAllowedForUser(const QString &uid, bool allowed) = 0;
};

// What the start-up gate decided for an account.
struct DesktopAccessDecision
{
    bool admitted = false;
    // The backend's answer; none when it gave no readable one.
    std::optional<DesktopAccess> access;

    // The answer's wire name, or "unreachable" when there was none.
    QString blockedStatus() const;
    bool operator==(const DesktopAccessDecision &) const = default;
};

// The early-access gate: the backend's answer decides and is stored; without an answer the
// stored one admits a user who was allowed before. UI thread.
class DesktopAccessGate
{
public:
    DesktopAccessGate(DesktopAccessService &service, DesktopAccessAllowances &allowances);

    QCoro::Task<DesktopAccessDecision> decide(AuthUser user);

private:
    DesktopAccessService &m_service;
    DesktopAccessAllowances &m_allowances;
};

// The operating system's version text sent with an access request.
QString operatingSystemVersion();

} // namespace dazz
