/*
 * Drives the desktop sign-in page with typed keys and clicked buttons, then checks its mode, its
 * visible texts and the calls that reach the fakes. Login and account creation are recorded in
 * m_actions, reset mails in m_auth and phone answers in m_sink. A failure or a held request has to
 * be scripted before the click that starts it. Unless held, a request is finished when the click
 * returns, so the tests check results straight away without waiting.
 */
#include "pages/auth/desktop_sign_in_page.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "auth_page_fixture.h"
#include "l10n/app_localizations.h"
#include "widget_helpers.h"
#include "widgets/busy_button.h"
#include "widgets/desktop_button_spinner.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::child;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class DesktopSignInPageTest : public dazz::test::AuthPageTest
{
protected:
    // The page is shown because isVisible() is false for children of a hidden window, and
    // shownText and the link checks rely on it.
    std::unique_ptr<DesktopSignInPage> makePage(std::optional<QString> email = std::nullopt)
    {
        auto page = std::make_unique<DesktopSignInPage>(m_actions, m_users, m_analytics, email);
        page->resize(900, 760);
        page->show();
        return page;
    }

    static QLineEdit *emailEdit(const QWidget &page)
    {
        return child<QLineEdit>(page, u"emailEdit"_s);
    }

    static QLineEdit *passwordEdit(const QWidget &page)
    {
        return child<QLineEdit>(page, u"passwordEdit"_s);
    }

    static BusyButton *mainButton(const QWidget &page)
    {
        return child<BusyButton>(page, u"mainButton"_s);
    }

    // A hidden or absent label gives an empty string, so comparing with QString() means the user
    // sees no text there, even if the label still holds an old one.
    static QString shownText(const QWidget &page, const QString &name)
    {
        const auto *label = child<QLabel>(page, name);
        return label && label->isVisible() ? label->text() : QString();
    }

    static void click(const QWidget &page, const QString &name)
    {
        dazz::test::clickButton(child<QPushButton>(page, name));
    }

    // Clears first so that prefilled or earlier text doesn't mix with the new, then types key by
    // key, as a user would, instead of setting the text.
    static void fill(const QWidget &page, const QString &email, const QString &password)
    {
        emailEdit(page)->clear();
        QTest::keyClicks(emailEdit(page), email);
        passwordEdit(page)->clear();
        QTest::keyClicks(passwordEdit(page), password);
    }
};

TEST_F(DesktopSignInPageTest, FocusStartsInPasswordOnlyWhenTheEmailIsPrefilled)
{
    const auto prefilled = makePage(u"ada@example.com"_s);
    EXPECT_EQ(emailEdit(*prefilled)->text(), u"ada@example.com"_s);
    // focusWidget() names the child that holds focus within the page even when the window isn't
    // active, so this doesn't depend on the window system giving it focus.
    EXPECT_EQ(prefilled->focusWidget(), passwordEdit(*prefilled));
    const auto empty = makePage();
    EXPECT_EQ(empty->focusWidget(), emailEdit(*empty));
}

TEST_F(DesktopSignInPageTest, LoginSendsTrimmedEmailAndPassword)
{
    const auto page = makePage();
    fill(*page, u"  ada@example.com "_s, u"  s3cret pw  "_s);
    click(*page, u"mainButton"_s);
    // Blanks around both values are gone, while the one inside "s3cret pw" stays.
    EXPECT_THAT(m_actions.calls, ElementsAre(u"login ada@example.com s3cret pw"_s));
    EXPECT_FALSE(page->isBusy());
    EXPECT_TRUE(mainButton(*page)->isEnabled());
}

TEST_F(DesktopSignInPageTest, EnterInEmailMovesOnAndEnterInPasswordSubmits)
{
    const auto page = makePage();
    QTest::keyClicks(emailEdit(*page), u"ada@example.com"_s);
    QTest::keyClick(emailEdit(*page), Qt::Key_Return);
    // Return in the email field must not submit; it just hands focus to the password field.
    EXPECT_THAT(m_actions.calls, IsEmpty());
    EXPECT_EQ(page->focusWidget(), passwordEdit(*page));
    QTest::keyClicks(passwordEdit(*page), u"pw1234"_s);
    QTest::keyClick(passwordEdit(*page), Qt::Key_Return);
    EXPECT_THAT(m_actions.calls, ElementsAre(u"login ada@example.com pw1234"_s));
}

TEST_F(DesktopSignInPageTest, BlankFieldsShowTheirErrorsAndSendNothing)
{
    const auto page = makePage();
    // Fields holding nothing but blanks count as empty.
    fill(*page, u"   "_s, u"  "_s);
    click(*page, u"mainButton"_s);
    EXPECT_EQ(shownText(*page, u"emailError"_s), u"Email can't be empty"_s);
    EXPECT_EQ(shownText(*page, u"passwordError"_s), u"Password can't be empty"_s);
    EXPECT_THAT(m_actions.calls, IsEmpty());

    QTest::keyClicks(emailEdit(*page), u"ada@example.com"_s);
    // Errors are judged anew on each submit: the email error goes once an address is there, while
    // the password error stays.
    click(*page, u"mainButton"_s);
    EXPECT_EQ(shownText(*page, u"emailError"_s), QString());
    EXPECT_EQ(shownText(*page, u"passwordError"_s), u"Password can't be empty"_s);
}

TEST_F(DesktopSignInPageTest, ResetAsksForTheEmailOnlyAndConfirmsTheMail)
{
    const auto page = makePage();
    click(*page, u"forgotPasswordLink"_s);
    ASSERT_EQ(page->mode(), DesktopAuthMode::ResetPassword);
    EXPECT_FALSE(passwordEdit(*page)->isVisible());
    EXPECT_EQ(shownText(*page, u"formTitle"_s), u"Reset Password"_s);
    EXPECT_EQ(mainButton(*page)->text(), u"Send Reset Email"_s);

    click(*page, u"mainButton"_s);
    EXPECT_EQ(shownText(*page, u"emailError"_s), u"Email can't be empty"_s);
    // Reset requests are recorded by m_auth, not m_actions, so this is the log that must stay
    // empty after a rejected submit.
    EXPECT_THAT(m_auth.calls, IsEmpty());

    QTest::keyClicks(emailEdit(*page), u" ada@example.com "_s);
    QTest::keyClick(emailEdit(*page), Qt::Key_Return);
    EXPECT_THAT(m_auth.calls, ElementsAre(u"sendReset ada@example.com"_s));
    EXPECT_EQ(shownText(*page, u"infoNotice"_s),
              u"Instructions for resetting your password have been sent to your email."_s);
    // Success leaves the form where it is, so the mail can be asked for again with the same
    // address.
    EXPECT_EQ(page->mode(), DesktopAuthMode::ResetPassword);

    // the next submit clears the notice first
    m_auth.failNext = AuthException(u"user-not-found"_s);
    // The address is still in the field, so this click sends a second request, which meets the
    // failure just set and swaps the notice for an error.
    click(*page, u"mainButton"_s);
    EXPECT_EQ(shownText(*page, u"infoNotice"_s), QString());
    EXPECT_EQ(shownText(*page, u"errorNotice"_s),
              u"Your email could not be found. Please check it and try again."_s);
}

// One row of the error table: the exception to raise, the mode to raise it in and the text the
// page must then show.
struct ErrorCase
{
    const char *code;
    // Message carried by the exception next to its code; nullopt leaves the code alone.
    std::optional<QString> serviceMessage;
    DesktopAuthMode mode;
    QString text;
};

// The text depends on the mode as well as the code: user-not-found blames email and/or password at
// login but names the email in reset mode.
TEST_F(DesktopSignInPageTest, AuthenticationErrorsShowTheirTexts)
{
    const QString invalid =
        u"Your email address and/or password could not be validated. Please check them and try again."_s;
    // The rows cover three sources of text. Most codes have wording of the page's own, which wins
    // over the service message: weak-password turns "should be" into "must be". For
    // too-many-requests the service message is shown as it came. With network-request-failed there
    // is no message to pass on, so the exception's text form appears.
    const std::vector<ErrorCase> cases{
        {"user-not-found", std::nullopt, DesktopAuthMode::Login, invalid},
        {"user-not-found",
         std::nullopt,
         DesktopAuthMode::ResetPassword,
         u"Your email could not be found. Please check it and try again."_s},
        {"wrong-password", std::nullopt, DesktopAuthMode::Login, invalid},
        {"invalid-credential", std::nullopt, DesktopAuthMode::Login, invalid},
        {"invalid-login-credentials", std::nullopt, DesktopAuthMode::Login, invalid},
        {"email-already-in-use",
         std::nullopt,
         DesktopAuthMode::SignUp,
         u"This email address is already in use."_s},
        {"invalid-email",
         std::nullopt,
         DesktopAuthMode::SignUp,
         u"Please enter a valid email address"_s},
        {"weak-password",
         u"Password should be at least 6 characters"_s,
         DesktopAuthMode::SignUp,
         u"Password must be at least 6 characters"_s},
        {"too-many-requests", u"Try again later."_s, DesktopAuthMode::Login, u"Try again later."_s},
        {"network-request-failed",
         std::nullopt,
         DesktopAuthMode::Login,
         u"AuthException: [network-request-failed]"_s},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.code);
        // A new page for each row starts in login mode with no notice left from the row before.
        const auto page = makePage();
        const AuthException error(QString::fromLatin1(c.code), c.serviceMessage);
        // Failures are planted where the mode's request goes: m_auth for a reset, otherwise the
        // script entry named after the action.
        if (c.mode == DesktopAuthMode::ResetPassword) {
            click(*page, u"forgotPasswordLink"_s);
            m_auth.failNext = error;
        } else {
            // The sign-up form can't be opened directly; the phone question comes first and has to
            // be answered with no.
            if (c.mode == DesktopAuthMode::SignUp) {
                click(*page, u"signUpLink"_s);
                click(*page, u"phoneNoButton"_s);
            }
            m_actions.script[c.mode == DesktopAuthMode::SignUp ? u"createAccount"_s : u"login"_s]
                .error = std::make_exception_ptr(error);
        }
        fill(*page, u"ada@example.com"_s, u"pw1234"_s);
        click(*page, u"mainButton"_s);
        EXPECT_EQ(shownText(*page, u"errorNotice"_s), c.text);
        EXPECT_EQ(page->mode(), c.mode);
        // A failed request keeps both the mode and the typed address, so the user can correct and
        // retry.
        EXPECT_EQ(emailEdit(*page)->text(), u"ada@example.com"_s);
        EXPECT_FALSE(page->isBusy());
        // The fake is shared by all rows, so a scripted failure must not outlive its own.
        m_actions.script.clear();
    }
    EXPECT_FALSE(m_logs.errors().isEmpty());
}

// An exception that isn't an AuthException has no code to map, so its own text is shown; matching
// just the prefix leaves the rest of the wording free.
TEST_F(DesktopSignInPageTest, OtherFailuresShowTheirTextForm)
{
    const auto page = makePage();
    m_actions.script[u"login"_s].error =
        std::make_exception_ptr(TimeoutError(u"sign-in"_s, std::chrono::seconds(30)));
    fill(*page, u"ada@example.com"_s, u"pw1234"_s);
    click(*page, u"mainButton"_s);
    EXPECT_THAT(shownText(*page, u"errorNotice"_s).toStdString(),
                testing::StartsWith("TimeoutError: "));
}

TEST_F(DesktopSignInPageTest, BusyDisablesFieldsButtonAndEscapeButNotLinks)
{
    const auto page = makePage();
    click(*page, u"signUpLink"_s);
    click(*page, u"phoneNoButton"_s);
    // Holding the request keeps the page busy after the click returns; otherwise it would be over
    // before the checks below.
    m_actions.script[u"createAccount"_s].hold = true;
    fill(*page, u"new@example.com"_s, u"pw1234"_s);
    click(*page, u"mainButton"_s);

    ASSERT_TRUE(page->isBusy());
    EXPECT_FALSE(mainButton(*page)->isEnabled());
    EXPECT_TRUE(mainButton(*page)->text().isEmpty());
    EXPECT_TRUE(mainButton(*page)->spinner()->isVisible());
    EXPECT_FALSE(emailEdit(*page)->isEnabled());
    EXPECT_FALSE(passwordEdit(*page)->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*page, u"loginLink"_s)->isEnabled());
    // Escape goes to the link because the text fields are disabled now. It must not leave the form
    // while the request is pending.
    QTest::keyClick(child<QPushButton>(*page, u"loginLink"_s), Qt::Key_Escape);
    EXPECT_EQ(page->mode(), DesktopAuthMode::SignUp);
    // Tries both ways of submitting again, Return and the button; the count of 1 shows that
    // neither started a second request.
    QTest::keyClick(passwordEdit(*page), Qt::Key_Return);
    mainButton(*page)->click();
    EXPECT_EQ(m_actions.calls.size(), 1);

    // Opening the gate finishes the held request before open() returns, so the page must be usable
    // again on the next line.
    m_actions.gate.open();
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(mainButton(*page)->text(), u"Sign Up"_s);
    EXPECT_FALSE(mainButton(*page)->spinner()->isVisible());
    EXPECT_TRUE(emailEdit(*page)->isEnabled());
}

// The page dies while its request is pending, and the request then completes. Code that resumes
// there must not touch the page; the real check is that opening the gate does no harm, and the
// call list just confirms that the login had started.
TEST_F(DesktopSignInPageTest, APageRemovedDuringItsRequestIsLeftAlone)
{
    auto page = makePage();
    m_actions.script[u"login"_s].hold = true;
    fill(*page, u"ada@example.com"_s, u"pw1234"_s);
    click(*page, u"mainButton"_s);
    page.reset();
    m_actions.gate.open();
    EXPECT_THAT(m_actions.calls, ElementsAre(u"login ada@example.com pw1234"_s));
}

TEST_F(DesktopSignInPageTest, SignUpGoesThroughThePhoneQuestion)
{
    const auto page = makePage();
    click(*page, u"signUpLink"_s);
    ASSERT_EQ(page->mode(), DesktopAuthMode::PhoneQuestion);
    EXPECT_FALSE(emailEdit(*page)->isVisible());
    // Focus on the yes button is what lets Enter answer the question with yes.
    EXPECT_EQ(page->focusWidget(), child<QPushButton>(*page, u"phoneYesButton"_s));

    click(*page, u"phoneYesButton"_s);
    EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    click(*page, u"signUpLink"_s);
    click(*page, u"phoneNoButton"_s);
    EXPECT_EQ(page->mode(), DesktopAuthMode::SignUp);
    EXPECT_EQ(mainButton(*page)->text(), u"Sign Up"_s);
    // Both answers were given on one page, so the log holds two events in the order of the clicks.
    EXPECT_THAT(m_sink.events,
                ElementsAre(u"desktop_sign_up_phone_answered uses_phone=yes"_s,
                            u"desktop_sign_up_phone_answered uses_phone=no"_s));

    fill(*page, u"new@example.com"_s, u"pw1234"_s);
    click(*page, u"mainButton"_s);
    EXPECT_THAT(m_actions.calls, ElementsAre(u"createAccount new@example.com pw1234"_s));
}

TEST_F(DesktopSignInPageTest, EnterOnThePhoneQuestionAnswersYes)
{
    const auto page = makePage();
    click(*page, u"signUpLink"_s);
    // Outside a dialog a QPushButton doesn't react to Return unless set up for it, so this guards
    // that behaviour as well as the starting focus.
    QTest::keyClick(page->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    EXPECT_THAT(m_sink.events, ElementsAre(u"desktop_sign_up_phone_answered uses_phone=yes"_s));
}

TEST_F(DesktopSignInPageTest, EachModeShowsItsLinksAndCaptions)
{
    // The steps are buttons clicked in order from a fresh page; login needs none because the page
    // starts there.
    struct ModeCase
    {
        const char *name;
        QStringList steps;
        QStringList links;
        int captions;
    };

    const std::vector<ModeCase> cases{
        {"login", {}, {u"forgotPasswordLink"_s, u"signUpLink"_s}, 2},
        {"signUp", {u"signUpLink"_s, u"phoneNoButton"_s}, {u"loginLink"_s}, 2},
        {"reset", {u"forgotPasswordLink"_s}, {u"backToLoginLink"_s}, 1},
    };
    // Each link is checked in each mode, so one that should be hidden but shows fails just like a
    // missing one.
    const QStringList allLinks{
        u"forgotPasswordLink"_s, u"signUpLink"_s, u"loginLink"_s, u"backToLoginLink"_s};
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = makePage();
        for (const QString &step : c.steps)
            click(*page, step);
        for (const QString &link : allLinks)
            EXPECT_EQ(child<QPushButton>(*page, link)->isVisible(), c.links.contains(link))
                << link.toStdString();
        // Each visible caption adds 1: login and sign-up show both and give 2, while reset hides
        // the password caption and gives 1.
        const int captions = int(child<QLabel>(*page, u"emailCaption"_s)->isVisible())
                             + int(child<QLabel>(*page, u"passwordCaption"_s)->isVisible());
        EXPECT_EQ(captions, c.captions);
    }
}

TEST_F(DesktopSignInPageTest, SwitchingModesClearsErrorsAndNoticesButKeepsTheText)
{
    const auto page = makePage();
    m_actions.script[u"login"_s].error =
        std::make_exception_ptr(AuthException(u"wrong-password"_s));
    fill(*page, u"ada@example.com"_s, u"pw1234"_s);
    click(*page, u"mainButton"_s);
    ASSERT_FALSE(shownText(*page, u"errorNotice"_s).isEmpty());
    click(*page, u"forgotPasswordLink"_s);
    EXPECT_EQ(shownText(*page, u"errorNotice"_s), QString());
    // The address kept from the login form lets this submit go through; once the field is emptied,
    // the next one stops at the email error.
    click(*page, u"mainButton"_s);
    emailEdit(*page)->clear();
    click(*page, u"mainButton"_s);
    ASSERT_FALSE(shownText(*page, u"emailError"_s).isEmpty());
    click(*page, u"backToLoginLink"_s);
    EXPECT_EQ(shownText(*page, u"emailError"_s), QString());
    EXPECT_EQ(shownText(*page, u"infoNotice"_s), QString());
    // The password typed at login survives the visit to reset mode, where its field is hidden.
    EXPECT_EQ(passwordEdit(*page)->text(), u"pw1234"_s);
}

TEST_F(DesktopSignInPageTest, EscapeReturnsToLoginFromEveryOtherMode)
{
    const auto page = makePage();
    // Login is where Escape leads, so pressing it there changes nothing.
    QTest::keyClick(emailEdit(*page), Qt::Key_Escape);
    EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    // One page serves all three paths, since each must end in login mode, where the next begins.
    for (const QStringList &steps : {QStringList{u"forgotPasswordLink"_s},
                                     QStringList{u"signUpLink"_s},
                                     QStringList{u"signUpLink"_s, u"phoneNoButton"_s}}) {
        SCOPED_TRACE(steps.join(u' ').toStdString());
        for (const QString &step : steps)
            click(*page, step);
        ASSERT_NE(page->mode(), DesktopAuthMode::Login);
        // The key goes to the focused child, as real typing would, or to the page itself when no
        // child has focus.
        QTest::keyClick(page->focusWidget() ? page->focusWidget() : page.get(), Qt::Key_Escape);
        EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    }
}

TEST_F(DesktopSignInPageTest, TextsFollowTheLanguage)
{
    const auto page = makePage();
    // The language changes after the page is built, so the page has to replace its texts in place.
    setLanguage(u"de"_s);
    // The expected caption is looked up in the current localization, so a reworded translation
    // doesn't break the test.
    EXPECT_EQ(mainButton(*page)->text(), currentLocalizations().login());
    EXPECT_NE(shownText(*page, u"formExplanation"_s),
              u"Log in with your DazzLoom account to open your collection."_s);
}

} // namespace
