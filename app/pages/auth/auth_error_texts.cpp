/*
 * Turns an AuthException into the text the sign-in page shows by comparing its code with fixed
 * strings in turn; a code that matches none falls through to serviceMessageOr.
 */
#include "pages/auth/auth_error_texts.h"

#include "l10n/app_localizations.h"
#include "services/auth_client.h"

using namespace Qt::StringLiterals;

namespace dazz {

bool isWrongPasswordCode(const QString &code)
{
    return code == u"wrong-password"_s || code == u"invalid-credential"_s
           || code == u"invalid-login-credentials"_s;
}

QString serviceMessageOr(const AuthException &error, const QString &fallback)
{
    return error.serviceMessage().value_or(fallback);
}

QString
signInErrorText(const AuthException &error, DesktopAuthMode mode, const AppLocalizations &l10n)
{
    const QString &code = error.code();
    // Outside a password reset an unknown address gets the same text as a wrong password, so the
    // message does not reveal which of the two was wrong.
    if (code == u"user-not-found"_s)
        return mode == DesktopAuthMode::ResetPassword ? l10n.emailNotFound()
                                                      : l10n.invalidCredentials();
    if (isWrongPasswordCode(code))
        return l10n.invalidCredentials();
    if (code == u"email-already-in-use"_s)
        return l10n.emailAlreadyInUse();
    if (code == u"invalid-email"_s)
        return l10n.invalidEmail();
    if (code == u"weak-password"_s)
        return l10n.passwordTooShort();
    return serviceMessageOr(error, error.toString());
}

} // namespace dazz
