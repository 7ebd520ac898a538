/*
 * Plays the token source in memory: the uid given at construction answers who is signed in and is
 * built into every token.
 */
#pragma once

#include "repos/auth_client.h"
#include "sync/auth_token_source.h"

namespace dazz::test {

// A signed-in user whose every token request gives a new token "token-<uid>-<n>".
class FakeAuth final : public AuthTokenSource
{
public:
    explicit FakeAuth(QString userId)
        : user(std::move(userId))
    {}

    std::optional<QString> signedInUserId() const override { return user; }

    QCoro::Task<IdTokenResult> idToken(bool) override
    {
        // Counted before the user check, so refused requests count too; the first token for u1 is
        // token-u1-1.
        ++tokenCalls;
        if (!user)
            throw AuthException(QStringLiteral("no-current-user"));
        co_return IdTokenResult{QStringLiteral("token-%1-%2").arg(*user).arg(tokenCalls),
                                Instant(std::chrono::seconds(1'800'000'000))};
    }

    std::optional<QString> user;
    int tokenCalls = 0;
};

} // namespace dazz::test
