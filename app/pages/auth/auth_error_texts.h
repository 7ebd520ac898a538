#pragma once

#include <QString>

#include "pages/auth/desktop_auth_mode.h"

namespace dazz {
class AppLocalizations;
class AuthException;

// The sign-in page's text for an authentication failure: a known code's own text, else the
// service's message, else the error's text form.
QString
signInErrorText(const AuthException &error, DesktopAuthMode mode, const AppLocalizations &l10n);

// Codes that mean the password given was not the account's.
bool isWrongPasswordCode(const QString &code);

// The service's message, else `fallback`.
QString serviceMessageOr(const AuthException &error, const QString &fallback);

} // namespace dazz
