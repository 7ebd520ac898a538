#pragma once

#include "sync/auth_user_source.h"

namespace dazz::test {

// A signed-in user whose every token request gives a new token "token-<uid>-<n>".
class FakeAuth final : public AuthUserSource
{
public:
    explicit FakeAuth(QString userId)
        : user(std::move(userId))
    {}

    std::optional<QString> currentUserId() const override { return user; }

    QCoro::Task<std::optional<IdToken>> idToken(bool) override
    {
        ++tokenCalls;
        if (!user)
            co_return std::nullopt;
        co_return IdToken{QStringLiteral("token-%1-%2").arg(*user).arg(tokenCalls),
                          Instant(std::chrono::seconds(1'800'000'000))};
    }

    std::optional<QString> user;
    int tokenCalls = 0;
};

} // namespace dazz::test
