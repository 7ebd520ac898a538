#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "utils/clock.h"

namespace dazz {

// An ID token of the signed-in user and when it expires.
struct IdToken
{
    QString token;
    std::optional<Instant> expiresAt;
};

// The signed-in user as the authentication client knows it. UI thread; the auth client
// implements it, tests use a fake.
class AuthUserSource
{
public:
    virtual ~AuthUserSource() = default;
    // The signed-in user's id, or none when nobody is signed in.
    virtual std::optional<QString> currentUserId() const = 0;
    // The current user's ID token; none when it has none. Throws when it cannot be fetched.
    virtual QCoro::Task<std::optional<IdToken>> idToken(bool forceRefresh) = 0;
};

} // namespace dazz
