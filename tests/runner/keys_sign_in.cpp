// The host program as dazz_loom runs it, against the stand-in backend with the desktop access
// gated, walked with the keyboard alone before an account exists: the sign-in form, its
// errors, the password reset, the phone question and the sign-up form, each in reading order,
// Enter submitting and Esc going back to the login; then the sign-up, the access page with its
// request, check and logout, and the sign-in again. A focus that is not where the user's next
// key belongs is a fault; every fault of the walk is listed at its end.

#include <vector>

#include <QLabel>
#include <QString>
#include <QStringList>

#include "keyboard_steps.h"

using namespace Qt::StringLiterals;
using namespace dazz::test;

namespace {

const QString kEmail = u"keys.sign-in@example.com"_s;
const QString kPassword = u"Secret-12345"_s;

const QStringList kLoginOrder{
    u"emailEdit"_s, u"passwordEdit"_s, u"mainButton"_s, u"forgotPasswordLink"_s, u"signUpLink"_s};
const QStringList kSignUpOrder{u"emailEdit"_s, u"passwordEdit"_s, u"mainButton"_s, u"loginLink"_s};
const QStringList kResetOrder{u"emailEdit"_s, u"mainButton"_s, u"backToLoginLink"_s};
const QStringList kPhoneOrder{u"phoneYesButton"_s, u"phoneNoButton"_s};

QString titleShown()
{
    const auto *title = shown<QLabel>(u"formTitle"_s);
    return title ? title->text() : QString();
}

// The form whose title reads `title` is shown (the mode has changed), the focus in `field`.
std::vector<Step> formShown(const QString &what, const QString &title, const QString &field)
{
    return {{"form shown", [title] { return titleShown() == title; }, [] {}},
            expectFocus(what, field)};
}

// The label `name` shows a text (an error under a field, a notice over the button).
Step noticeShown(const QString &name)
{
    return {"notice shown",
            [name] {
                const auto *label = shown<QLabel>(name);
                return label && !label->text().isEmpty();
            },
            [] {}};
}

// The login form: empty fields refused, a wrong password refused, each with the focus on the
// field to mend; the password reset for an address no account has; Esc back.
std::vector<Step> loginAndReset()
{
    return joined({
        {waitShown(u"desktopSignInPage"_s),
         pause("sign-in page settled", 200),
         expectFocus(u"sign-in page opened"_s, u"emailEdit"_s)},
        tabOrder(u"login form"_s, kLoginOrder),
        // a Tab round ends one past where it began: Shift+Tab goes back
        key(Qt::Key_Backtab),
        {expectFocus(u"login form: Shift+Tab"_s, u"emailEdit"_s)},
        key(Qt::Key_Return),
        {expectFocus(u"login: Enter in the empty e-mail field"_s, u"passwordEdit"_s)},
        tabToAndPress(u"login form"_s, u"mainButton"_s, Qt::Key_Return),
        {noticeShown(u"emailError"_s),
         expectFocus(u"login: an empty form submitted"_s, u"emailEdit"_s),
         typed(kEmail)},
        key(Qt::Key_Return),
        {expectFocus(u"login: Enter in the e-mail field"_s, u"passwordEdit"_s),
         typed(u"not-the-password"_s)},
        key(Qt::Key_Return),
        // no account has the address yet: the credentials are refused
        {noticeShown(u"errorNotice"_s),
         expectFocus(u"login: refused credentials"_s, u"passwordEdit"_s)},
        tabToAndPress(u"login form"_s, u"forgotPasswordLink"_s, Qt::Key_Return),
        formShown(u"reset form opened with Enter"_s, u"Reset Password"_s, u"emailEdit"_s),
        tabOrder(u"reset form"_s, kResetOrder),
        // on the button now
        key(Qt::Key_Return),
        {noticeShown(u"errorNotice"_s),
         expectFocus(u"reset: the address not found"_s, u"emailEdit"_s)},
        key(Qt::Key_Escape),
        formShown(u"reset form left with Esc"_s, u"Login"_s, u"passwordEdit"_s),
        tabToAndPress(u"login form"_s, u"forgotPasswordLink"_s, Qt::Key_Space),
        formShown(u"reset form opened with Space"_s, u"Reset Password"_s, u"emailEdit"_s),
        tabToAndPress(u"reset form"_s, u"backToLoginLink"_s, Qt::Key_Return),
        formShown(u"back to login with Enter"_s, u"Login"_s, u"passwordEdit"_s),
    });
}

// "Sign Up" by `linkKey` and No by `noKey`: the sign-up form, its focus in the password,
// which a new account gets anew.
std::vector<Step> toSignUp(const QString &what, Qt::Key linkKey, Qt::Key noKey)
{
    return joined({tabToAndPress(u"login form"_s, u"signUpLink"_s, linkKey),
                   {waitShown(u"phoneNoButton"_s)},
                   tabToAndPress(u"phone question"_s, u"phoneNoButton"_s, noKey),
                   formShown(what, u"Sign Up"_s, u"passwordEdit"_s)});
}

// The phone question from "Sign Up": Yes by Enter, Esc back, No by Space; the sign-up form in
// reading order, left with Esc and by its link; an account made with Enter in the password.
std::vector<Step> phoneQuestionAndSignUp()
{
    return joined({
        tabToAndPress(u"login form"_s, u"signUpLink"_s, Qt::Key_Return),
        {waitShown(u"phoneYesButton"_s),
         expectFocus(u"phone question opened with Enter"_s, u"phoneYesButton"_s)},
        tabOrder(u"phone question"_s, kPhoneOrder),
        key(Qt::Key_Escape),
        formShown(u"phone question left with Esc"_s, u"Login"_s, u"passwordEdit"_s),
        tabToAndPress(u"login form"_s, u"signUpLink"_s, Qt::Key_Space),
        {waitShown(u"phoneYesButton"_s),
         expectFocus(u"phone question opened with Space"_s, u"phoneYesButton"_s)},
        // Enter as soon as it shows answers yes: back to log in
        key(Qt::Key_Return),
        formShown(u"phone question answered yes"_s, u"Login"_s, u"passwordEdit"_s),
        toSignUp(u"phone question answered no"_s, Qt::Key_Return, Qt::Key_Space),
        tabOrder(u"sign-up form"_s, kSignUpOrder),
        key(Qt::Key_Escape),
        formShown(u"sign-up form left with Esc"_s, u"Login"_s, u"passwordEdit"_s),
        toSignUp(u"sign-up form again"_s, Qt::Key_Space, Qt::Key_Return),
        tabToAndPress(u"sign-up form"_s, u"loginLink"_s, Qt::Key_Return),
        formShown(u"sign-up form left by its link"_s, u"Login"_s, u"passwordEdit"_s),
        toSignUp(u"sign-up form for the account"_s, Qt::Key_Return, Qt::Key_Return),
        tabToAndPress(u"sign-up form"_s, u"emailEdit"_s, Qt::Key_Return),
        {expectFocus(u"sign-up: Enter in the e-mail field"_s, u"passwordEdit"_s), typed(kPassword)},
        key(Qt::Key_Return),
    });
}

// The access page of an account the list does not hold: the request first, then "Check
// again", then Logout, each by its key; signed in again from the empty form.
std::vector<Step> accessPage()
{
    return joined({
        {waitShown(u"desktopAccessPage"_s),
         waitShown(u"requestAccessButton"_s),
         pause("access page settled", 200),
         expectFocus(u"access page opened"_s, u"requestAccessButton"_s)},
        tabOrder(u"access page"_s,
                 {u"requestAccessButton"_s, u"checkAgainButton"_s, u"logoutButton"_s}),
        key(Qt::Key_Backtab),
        {expectFocus(u"access page: Shift+Tab"_s, u"requestAccessButton"_s)},
        key(Qt::Key_Return),
        {waitGone(u"requestAccessButton"_s),
         expectFocus(u"access requested with Enter"_s, u"checkAgainButton"_s)},
        tabOrder(u"access page, requested"_s, {u"checkAgainButton"_s, u"logoutButton"_s}),
        key(Qt::Key_Backtab),
        {expectFocus(u"access page, requested: Shift+Tab"_s, u"checkAgainButton"_s)},
        key(Qt::Key_Space),
        // the check runs through the start-up and ends on the page again
        {pause("access checked", 300),
         waitShown(u"checkAgainButton"_s),
         expectFocus(u"access checked again with Space"_s, u"checkAgainButton"_s)},
        tabToAndPress(u"access page"_s, u"logoutButton"_s, Qt::Key_Return),
        // a logout forgets the address: the form starts empty
        {waitShown(u"desktopSignInPage"_s),
         pause("sign-in page settled", 200),
         expectFocus(u"sign-in page after the logout"_s, u"emailEdit"_s),
         typed(kEmail)},
        key(Qt::Key_Return),
        {expectFocus(u"sign-in after the logout: Enter in the e-mail field"_s, u"passwordEdit"_s),
         typed(kPassword)},
        key(Qt::Key_Return),
        {waitShown(u"desktopAccessPage"_s),
         waitShown(u"checkAgainButton"_s),
         pause("access page settled", 200),
         expectFocus(u"access page after signing in"_s, u"checkAgainButton"_s)},
    });
}

std::vector<Step> walk(HWND window, const QString &)
{
    mainWindow() = window;
    return joined({loginAndReset(), phoneQuestionAndSignUp(), accessPage(), {walkDone(window)}});
}

} // namespace

int main(int argc, char **argv)
{
    // the stand-in keeps its early-access list: a new account has no access
    qputenv("DAZZ_BACKEND_DESKTOP_GATE", "1");
    return keyboardWalkVerdict("sign-in keys walk",
                               runProgramThrough(argc, argv, "sign-in keys walk", walk));
}
