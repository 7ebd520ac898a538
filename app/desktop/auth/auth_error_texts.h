#pragma once

#include <exception>

#include <QString>

#include "desktop/auth/desktop_auth_mode.h"

namespace dazz {
class AppLocalizations;
class AuthException;

// The sign-in form's field a failure is about; the focus goes back to it.
enum class SignInField
{
    Email,
    Password,
};

// What the sign-in page shows for a failed request: always a text of the page's language,
// never the service's or the network's own wording.
struct SignInFailure
{
    QString text;
    SignInField field = SignInField::Password;
    bool operator==(const SignInFailure &) const = default;
};

// The sign-in page's text for a failure of `mode`'s request: a known code's own text, the
// network text for a request that got no answer, else a general one.
SignInFailure
signInFailure(const std::exception &error, DesktopAuthMode mode, const AppLocalizations &l10n);

// Codes that mean the password given was not the account's.
bool isWrongPasswordCode(const QString &code);

// The service's message, else `fallback`.
QString serviceMessageOr(const AuthException &error, const QString &fallback);

} // namespace dazz
