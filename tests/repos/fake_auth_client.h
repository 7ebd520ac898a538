#pragma once

#include <exception>
#include <optional>

#include <QStringList>

#include "repos/auth_client.h"
#include "utils/subject.h"

namespace dazz::test {

// An AuthClient whose answers the test sets; it records the calls it gets.
class FakeAuthClient final : public AuthClient
{
public:
    std::optional<AuthUser> user;
    // The next operation throws this instead of answering.
    std::optional<AuthException> failNext;
    // The same for a failure that is not the service's (a network error, a time-out).
    std::exception_ptr failNextWith;
    // What signInWithEmailAndPassword gives; the signed-in user when unset.
    std::optional<std::optional<AuthUser>> signInResult;
    AuthUser signUpResult{QStringLiteral("new-uid"),
                          QStringLiteral("new@example.com"),
                          false,
                          {QStringLiteral("password")}};
    IdTokenResult token{QStringLiteral("id-token-1"), Instant(std::chrono::seconds(1'700'003'600))};
    QStringList calls;

    // Reports a change of the signed-in user, as the service does.
    void changeUser(std::optional<AuthUser> next)
    {
        user = std::move(next);
        m_state.add(user);
    }

    std::optional<AuthUser> currentUser() const override { return user; }

    Subscription listenAuthState(AuthStateListener listener) override
    {
        return m_state.listen(std::move(listener));
    }

    QCoro::Task<IdTokenResult> idToken(bool forceRefresh) override
    {
        record(QStringLiteral("idToken %1").arg(forceRefresh));
        co_return IdTokenResult(token); // QCoro moves from what co_return names
    }

    QCoro::Task<std::optional<AuthUser>> signInWithEmailAndPassword(QString email,
                                                                    QString password) override
    {
        record(QStringLiteral("signIn %1 %2").arg(email, password));
        if (signInResult)
            co_return std::optional<AuthUser>(*signInResult);
        co_return std::optional<AuthUser>(user);
    }

    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override
    {
        record(QStringLiteral("createUser %1 %2").arg(email, password));
        co_return AuthUser(signUpResult);
    }

    QCoro::Task<> sendPasswordResetEmail(QString email) override
    {
        record(QStringLiteral("sendReset %1").arg(email));
        co_return;
    }

    QCoro::Task<> signOut() override
    {
        record(QStringLiteral("signOut"));
        changeUser(std::nullopt);
        co_return;
    }

    QCoro::Task<> reauthenticateWithPassword(QString email, QString password) override
    {
        record(QStringLiteral("reauthenticate %1 %2").arg(email, password));
        co_return;
    }

    QCoro::Task<> updatePassword(QString newPassword) override
    {
        record(QStringLiteral("updatePassword %1").arg(newPassword));
        co_return;
    }

    QCoro::Task<> reload() override
    {
        record(QStringLiteral("reload"));
        co_return;
    }

private:
    void record(const QString &call)
    {
        calls.append(call);
        if (auto error = std::exchange(failNext, std::nullopt))
            throw *error;
        if (auto error = std::exchange(failNextWith, nullptr))
            std::rethrow_exception(error);
    }

    Subject<std::optional<AuthUser>> m_state;
};

} // namespace dazz::test
