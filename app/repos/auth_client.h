#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "sync/auth_token_source.h"
#include "utils/error.h"
#include "utils/subscription.h"

namespace dazz {

// The signed-in account as the authentication service reports it.
struct AuthUser
{
    QString uid;
    std::optional<QString> email;
    bool isAnonymous = false;
    // Linked sign-in providers, e.g. "password".
    QStringList providerIds;
    bool operator==(const AuthUser &) const = default;
};

// A guest: anonymous, or with neither an e-mail address nor a linked provider.
bool isGuest(const AuthUser &user);

// A failure of the authentication service, told apart by its text code ("user-not-found",
// "wrong-password", "invalid-credential", "invalid-login-credentials", "email-already-in-use",
// "invalid-email", "weak-password", "network-request-failed", "too-many-requests", …) and an
// optional message from the service.
class AuthException : public Error
{
public:
    explicit AuthException(QString code, std::optional<QString> serviceMessage = std::nullopt);
    QString typeName() const override;

    const QString &code() const { return m_code; }

    const std::optional<QString> &serviceMessage() const { return m_serviceMessage; }

private:
    QString m_code;
    std::optional<QString> m_serviceMessage;
};

// The authentication service as the app uses it: e-mail and password accounts, the current
// user kept across runs, and auth-state change notifications. UI thread; failures of the
// service throw AuthException.
class AuthClient : public AuthTokenSource
{
public:
    using AuthStateListener = std::function<void(const std::optional<AuthUser> &)>;

    virtual std::optional<AuthUser> currentUser() const = 0;
    // Called on every change of the signed-in user (sign-in, sign-out, a session that was
    // dropped), after the change; not for the state at the time of listening.
    virtual Subscription listenAuthState(AuthStateListener listener) = 0;

    // The signed-in user; none when the service gave a credential without one.
    virtual QCoro::Task<std::optional<AuthUser>> signInWithEmailAndPassword(QString email,
                                                                            QString password) = 0;
    virtual QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email,
                                                                 QString password) = 0;
    virtual QCoro::Task<> sendPasswordResetEmail(QString email) = 0;
    virtual QCoro::Task<> signOut() = 0;
    // Proves the current user's password again; "user-mismatch" when the e-mail address
    // belongs to another account.
    virtual QCoro::Task<> reauthenticateWithPassword(QString email, QString password) = 0;
    virtual QCoro::Task<> updatePassword(QString newPassword) = 0;
    // Reads the current user anew from the service.
    virtual QCoro::Task<> reload() = 0;

    std::optional<QString> signedInUserId() const override;
};

} // namespace dazz
