#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "utils/clock.h"

namespace dazz {

// An ID token of the signed-in account and the instant it stops being valid.
struct IdTokenResult
{
    QString token;
    Instant expirationTime;
    bool operator==(const IdTokenResult &) const = default;
};

// The signed-in account as the backend clients need it: its id and a current ID token.
// UI thread.
class AuthTokenSource
{
public:
    virtual ~AuthTokenSource() = default;
    // The signed-in account's id; none when nobody is signed in.
    virtual std::optional<QString> signedInUserId() const = 0;
    // The signed-in account's ID token. Without `forceRefresh` a cached token is returned
    // while it has a few minutes left, else it is refreshed first. Throws AuthException (e.g.
    // "no-current-user", "network-request-failed").
    virtual QCoro::Task<IdTokenResult> idToken(bool forceRefresh) = 0;
};

} // namespace dazz
