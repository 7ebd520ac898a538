/*
 * Maps the exception of a failed account request to a localized text and the form field that gets
 * the focus. signInFailure sorts by exception type and hands an AuthException on to a chain of
 * code comparisons; whatever no branch knows ends in the general sign-in text. The wrong-password
 * test and the service-message fallback also serve the password change and account deletion pages,
 * which word their own errors.
 */
#include "desktop/auth/auth_error_texts.h"

#include "l10n/app_localizations.h"
#include "repos/auth_client.h"
#include "utils/error.h"
#include "utils/http_client.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Where typing goes on after a failure about no field in particular: the password, or the
// e-mail in the reset form, which has only that.
SignInField mainField(DesktopAuthMode mode)
{
    return mode == DesktopAuthMode::ResetPassword ? SignInField::Email : SignInField::Password;
}

SignInFailure
authFailure(const AuthException &error, DesktopAuthMode mode, const AppLocalizations &l10n)
{
    const QString &code = error.code();
    if (code == u"user-not-found"_s) {
        // Only the reset form says that the address is unknown. Elsewhere an unknown address reads
        // the same as a wrong password, so the text does not tell which of the two was wrong.
        if (mode == DesktopAuthMode::ResetPassword)
            return {l10n.emailNotFound(), SignInField::Email};
        return {l10n.invalidCredentials(), SignInField::Password};
    }
    if (isWrongPasswordCode(code))
        return {l10n.invalidCredentials(), SignInField::Password};
    if (code == u"email-already-in-use"_s)
        return {l10n.emailAlreadyInUse(), SignInField::Email};
    if (code == u"invalid-email"_s)
        return {l10n.invalidEmail(), SignInField::Email};
    if (code == u"missing-email"_s)
        return {l10n.emailCannotBeEmpty(), SignInField::Email};
    if (code == u"weak-password"_s)
        return {l10n.passwordTooShort(), SignInField::Password};
    if (code == u"missing-password"_s)
        return {l10n.passwordCannotBeEmpty(), SignInField::Password};
    if (code == u"user-disabled"_s)
        return {l10n.signInAccountDisabled(), SignInField::Email};
    if (code == u"too-many-requests"_s)
        return {l10n.signInTooManyAttempts(), mainField(mode)};
    if (code == u"network-request-failed"_s)
        return {l10n.desktopAccessRequestFailed(), mainField(mode)};
    // internal errors, a refused key, a closed client, a quota: nothing the user can mend
    return {l10n.signInFailed(), mainField(mode)};
}

} // namespace

bool isWrongPasswordCode(const QString &code)
{
    // Three codes count as one case, so callers ask here instead of comparing with one of them.
    return code == u"wrong-password"_s || code == u"invalid-credential"_s
           || code == u"invalid-login-credentials"_s;
}

QString serviceMessageOr(const AuthException &error, const QString &fallback)
{
    // The fallback stands in only for an absent message; one that is present but empty is returned
    // as it is.
    return error.serviceMessage().value_or(fallback);
}

SignInFailure
signInFailure(const std::exception &error, DesktopAuthMode mode, const AppLocalizations &l10n)
{
    if (const auto *auth = dynamic_cast<const AuthException *>(&error))
        return authFailure(*auth, mode, l10n);
    // A timeout reads the same to the user as a lost connection, and the same as the
    // network-request-failed code above.
    if (dynamic_cast<const NetworkError *>(&error) || dynamic_cast<const TimeoutError *>(&error))
        return {l10n.desktopAccessRequestFailed(), mainField(mode)};
    return {l10n.signInFailed(), mainField(mode)};
}

} // namespace dazz
