/*
 * Tells guests from account holders, composes the text of authentication failures and derives the
 * user id from currentUser(), which an implementation of the client supplies.
 */
#include "repos/auth_client.h"

using namespace Qt::StringLiterals;

namespace dazz {

bool isGuest(const AuthUser &user)
{
    const bool hasEmail = user.email && !user.email->isEmpty();
    return user.isAnonymous || (!hasEmail && user.providerIds.isEmpty());
}

// The base class is initialised first, so its text is composed before the moves empty the
// parameters.
AuthException::AuthException(QString code, std::optional<QString> serviceMessage)
    : Error(serviceMessage ? u"[%1] %2"_s.arg(code, *serviceMessage) : u"[%1]"_s.arg(code))
    , m_code(std::move(code))
    , m_serviceMessage(std::move(serviceMessage))
{}

QString AuthException::typeName() const
{
    return u"AuthException"_s;
}

std::optional<QString> AuthClient::signedInUserId() const
{
    const auto user = currentUser();
    return user ? std::optional(user->uid) : std::nullopt;
}

} // namespace dazz
