#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "repos/auth_client.h"
#include "utils/error.h"
#include "utils/owner_guard.h"
#include "utils/subject.h"

namespace dazz {

class Clock;
class HttpClient;

// Account deletion at the backend failed; prints as "AccountDeletionException: <message>".
class AccountDeletionException : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// An operation that needs a signed-in e-mail account found none.
class AccountStateError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// What the repository reports besides its logs: analytics events and the crash reporter's
// user. The analytics and crash-reporting layers implement it.
class AccountEventSink
{
public:
    virtual ~AccountEventSink() = default;
    virtual void loginSuccess() = 0;
    virtual void signupSuccess(const QString &method) = 0;
    virtual void sendResetPasswordEmail() = 0;
    virtual void passwordChanged() = 0;
    virtual void setUserIdentifier(const QString &uid) = 0;
};

// The app's one view of the signed-in account over the authentication client: sign-in,
// account creation, password reset and change, re-authentication, sign-out and deletion of
// the account at the backend. One per run; UI thread. Authentication failures reach callers
// as the client's AuthException, unchanged.
class UserRepository
{
public:
    static constexpr std::chrono::seconds kDeleteTimeout{90};

    // `backendUrl` is the base of "/api/account".
    UserRepository(AuthClient &auth,
                   HttpClient &http,
                   QString backendUrl,
                   AccountEventSink &events);
    UserRepository(const UserRepository &) = delete;
    UserRepository &operator=(const UserRepository &) = delete;

    // The signed-in user as last reported; none when nobody is signed in.
    const std::optional<AuthUser> &currentUser() const { return m_currentUser; }

    // One event per auth-state change with the new current user; no replay of the present one.
    Subscription listenUserStream(Subject<std::optional<AuthUser>>::Listener listener);

    QCoro::Task<std::optional<AuthUser>> signIn(QString email, QString password);
    QCoro::Task<AuthUser> createAccount(QString email, QString password);
    QCoro::Task<> sendResetPasswordEmail(QString email);
    QCoro::Task<> signOut();
    // Throws AccountStateError when no e-mail user is signed in.
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<> reauthenticateWithPassword(QString password);
    // Only a 200 answer counts; anything else throws AccountDeletionException with the status
    // and the body. Network failures and the 90-second limit reach the caller as they are.
    QCoro::Task<> deleteAccount();
    std::optional<AuthUser> fetchLoggedInUser() const;
    // Reloads the user; signs out when the service no longer knows it. Never throws.
    QCoro::Task<> validateUserExistsRemoteAndLogoutIfNot();
    void dispose();

private:
    void handleAuthStateChanged(const std::optional<AuthUser> &user);

    AuthClient &m_auth;
    HttpClient &m_http;
    QString m_backendUrl;
    AccountEventSink &m_events;
    std::optional<AuthUser> m_currentUser;
    Subject<std::optional<AuthUser>> m_userStream;
    Subscription m_authSubscription;
    LifeToken m_life;
};

// "a***@example.com": enough to tell accounts apart in a log without the address itself.
QString maskedEmail(const std::optional<QString> &email);

} // namespace dazz
