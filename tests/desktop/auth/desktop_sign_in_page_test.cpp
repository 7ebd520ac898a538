/*
 * Exercises the sign-in page through its four modes: login, the phone question, sign-up and
 * password reset. Tests type and click as a user would, then compare shown texts, focus, mode and
 * the calls that reached the fakes. Login and account creation go to the scripted actions, while a
 * reset goes through the user repository to the fake auth client, so failures are planted in
 * different places. Requests held at the gate expose the busy state. The last tests measure the
 * card's geometry in several languages and window sizes.
 */
#include "desktop/auth/desktop_sign_in_page.h"

#include <functional>
#include <stdexcept>

#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "auth_page_fixture.h"
#include "desktop/auth/desktop_gate_scaffold.h"
#include "l10n/app_localizations.h"
#include "utils/http_client.h"
#include "widget_helpers.h"
#include "widgets/busy_button.h"
#include "widgets/desktop_button_spinner.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::child;
using dazz::test::focusedName;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class DesktopSignInPageTest : public dazz::test::AuthPageTest
{
protected:
    // Without an email the page opens with both fields empty; with one, the email field is filled
    // in beforehand. The page is shown because visibility, layout and real mouse clicks depend on
    // it.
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

    // Gives an empty string for a label that is absent or hidden as well as for one without text,
    // so comparing with QString() means that the user sees nothing there.
    static QString shownText(const QWidget &page, const QString &name)
    {
        const auto *label = child<QLabel>(page, name);
        return label && label->isVisible() ? label->text() : QString();
    }

    // Goes through a real mouse click on the laid out button, unlike QAbstractButton::click(), so
    // the button has to be where the layout puts it.
    static void click(const QWidget &page, const QString &name)
    {
        dazz::test::clickButton(child<QPushButton>(page, name));
    }

    // Lays out, lets the scroll area set its bars, and lays out what that changed.
    static void settleFully()
    {
        dazz::test::settle();
        QCoreApplication::processEvents();
        dazz::test::settle();
    }

    // Every field at its own height and every shown text with the room its lines need.
    static void expectNothingCut(const QWidget &card,
                                 int fieldHeight,
                                 int cardWidth = DesktopGateScaffold::kMaxWidth)
    {
        // The exact width matters: a card squeezed sideways would wrap its texts differently and
        // could still pass the height checks below.
        EXPECT_EQ(card.width(), cardWidth);
        for (const QLineEdit *edit : card.findChildren<QLineEdit *>()) {
            // Hidden fields have no meaningful height, such as the password field in the reset
            // form.
            if (!edit->isVisible())
                continue;
            EXPECT_EQ(edit->height(), fieldHeight) << edit->objectName().toStdString();
        }
        for (const QLabel *label : card.findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // A wrapped label needs more height the narrower it is, so the need is worked out for
            // its present width. A label of one line needs only its size hint.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                 : label->sizeHint().height();
            // More room than needed is fine, since a layout may stretch a label; less would cut a
            // line off.
            EXPECT_GE(label->height(), needed) << label->objectName().toStdString();
        }
    }

    static void fill(const QWidget &page, const QString &email, const QString &password)
    {
        // Typed keys are added to what is there, so a prefilled or earlier text has to go first.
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
    // focusWidget() is kept for each window, so the two pages of this test do not take the focus
    // from each other.
    EXPECT_EQ(prefilled->focusWidget(), passwordEdit(*prefilled));
    const auto empty = makePage();
    EXPECT_EQ(empty->focusWidget(), emailEdit(*empty));
}

TEST_F(DesktopSignInPageTest, LoginSendsTrimmedEmailAndPassword)
{
    const auto page = makePage();
    // Blanks around both values are dropped but the one inside the password stays: "  s3cret pw  "
    // is sent as "s3cret pw".
    fill(*page, u"  ada@example.com "_s, u"  s3cret pw  "_s);
    click(*page, u"mainButton"_s);
    EXPECT_THAT(m_actions.calls, ElementsAre(u"login ada@example.com s3cret pw"_s));
    // No step is scripted, so the login has already succeeded when click() returns and the page
    // must be usable again.
    EXPECT_FALSE(page->isBusy());
    EXPECT_TRUE(mainButton(*page)->isEnabled());
}

TEST_F(DesktopSignInPageTest, EnterInEmailMovesOnAndEnterInPasswordSubmits)
{
    const auto page = makePage();
    QTest::keyClicks(emailEdit(*page), u"ada@example.com"_s);
    // With the password still empty, Return in the email field only moves the focus; the empty
    // call list shows that it does not submit.
    QTest::keyClick(emailEdit(*page), Qt::Key_Return);
    EXPECT_THAT(m_actions.calls, IsEmpty());
    EXPECT_EQ(page->focusWidget(), passwordEdit(*page));
    QTest::keyClicks(passwordEdit(*page), u"pw1234"_s);
    QTest::keyClick(passwordEdit(*page), Qt::Key_Return);
    EXPECT_THAT(m_actions.calls, ElementsAre(u"login ada@example.com pw1234"_s));
}

TEST_F(DesktopSignInPageTest, BlankFieldsShowTheirErrorsAndSendNothing)
{
    const auto page = makePage();
    // Blanks alone count as empty, because the values are trimmed before they are judged.
    fill(*page, u"   "_s, u"  "_s);
    click(*page, u"mainButton"_s);
    EXPECT_EQ(shownText(*page, u"emailError"_s), u"Email can't be empty"_s);
    EXPECT_EQ(shownText(*page, u"passwordError"_s), u"Password can't be empty"_s);
    EXPECT_THAT(m_actions.calls, IsEmpty());

    QTest::keyClicks(emailEdit(*page), u"ada@example.com"_s);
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

    // The email is missing, so the submit stops in the form and the auth client sees no call.
    click(*page, u"mainButton"_s);
    EXPECT_EQ(shownText(*page, u"emailError"_s), u"Email can't be empty"_s);
    EXPECT_THAT(m_auth.calls, IsEmpty());

    QTest::keyClicks(emailEdit(*page), u" ada@example.com "_s);
    // In this form Return in the email field submits, as there is no password field to move on to.
    QTest::keyClick(emailEdit(*page), Qt::Key_Return);
    // The reset does not pass through the start-up actions, so it is looked for in the auth
    // client's calls. The blanks typed around the address are gone.
    EXPECT_THAT(m_auth.calls, ElementsAre(u"sendReset ada@example.com"_s));
    EXPECT_EQ(shownText(*page, u"infoNotice"_s),
              u"Instructions for resetting your password have been sent to your email."_s);
    EXPECT_EQ(page->mode(), DesktopAuthMode::ResetPassword);

    // the next submit clears the notice first
    m_auth.failNext = AuthException(u"user-not-found"_s);
    // The address is still in the field, so a click is enough to send a second request, which the
    // fake refuses.
    click(*page, u"mainButton"_s);
    EXPECT_EQ(shownText(*page, u"infoNotice"_s), QString());
    EXPECT_EQ(shownText(*page, u"errorNotice"_s),
              u"Your email could not be found. Please check it and try again."_s);
}

// Walks every failure kind the auth client and the network can give, in English and German:
// each shows a text of the page's language, never a code or the service's own words, and the
// focus goes back to the field the text is about.
TEST_F(DesktopSignInPageTest, EachFailureKindShowsItsTextAndFocusesItsField)
{
    struct Case
    {
        const char *name;
        // A function instead of a finished exception, so each run of a case throws an exception
        // object of its own.
        std::function<std::exception_ptr()> error;
        DesktopAuthMode mode;
        // Asks for the expected text only when the case runs, since the same table is walked once
        // for each language.
        std::function<QString(const AppLocalizations &)> text;
        // Object name of the field that must have the focus after the failure.
        const char *field;
    };

    // Builds the factory for an auth error. The code is captured as a bare pointer, so it has to
    // be a string literal or something else that outlives the table. The optional message plays
    // the service's own words, which must not show up on the page.
    const auto auth = [](const char *code, std::optional<QString> message = std::nullopt) {
        return [code, message] {
            return std::make_exception_ptr(AuthException(QString::fromLatin1(code), message));
        };
    };
    using L = AppLocalizations;
    // At login an unknown user and a wrong password give this same text; the unknown user has a
    // text of its own only on reset.
    const auto invalid = [](const L &l) { return l.invalidCredentials(); };
    // Lost connections share one text whether they arrive as an auth error, a NetworkError or a
    // TimeoutError.
    const auto network = [](const L &l) { return l.desktopAccessRequestFailed(); };
    // The fallback for codes and exception types that the user can do nothing about in the form.
    const auto general = [](const L &l) { return l.signInFailed(); };
    const auto login = DesktopAuthMode::Login;
    const auto signUp = DesktopAuthMode::SignUp;
    const auto reset = DesktopAuthMode::ResetPassword;
    const std::vector<Case> cases{
        {"user-not-found", auth("user-not-found"), login, invalid, "passwordEdit"},
        {"user-not-found on reset",
         auth("user-not-found"),
         reset,
         [](const L &l) { return l.emailNotFound(); },
         "emailEdit"},
        {"wrong-password", auth("wrong-password"), login, invalid, "passwordEdit"},
        {"invalid-credential", auth("invalid-credential"), login, invalid, "passwordEdit"},
        {"invalid-login-credentials",
         auth("invalid-login-credentials"),
         login,
         invalid,
         "passwordEdit"},
        {"email-already-in-use",
         auth("email-already-in-use"),
         signUp,
         [](const L &l) { return l.emailAlreadyInUse(); },
         "emailEdit"},
        {"invalid-email",
         auth("invalid-email"),
         signUp,
         [](const L &l) { return l.invalidEmail(); },
         "emailEdit"},
        {"missing-email",
         auth("missing-email"),
         login,
         [](const L &l) { return l.emailCannotBeEmpty(); },
         "emailEdit"},
        {"weak-password",
         auth("weak-password", u"Password should be at least 6 characters"_s),
         signUp,
         [](const L &l) { return l.passwordTooShort(); },
         "passwordEdit"},
        {"missing-password",
         auth("missing-password"),
         login,
         [](const L &l) { return l.passwordCannotBeEmpty(); },
         "passwordEdit"},
        {"user-disabled",
         auth("user-disabled"),
         login,
         [](const L &l) { return l.signInAccountDisabled(); },
         "emailEdit"},
        {"too-many-requests",
         auth("too-many-requests", u"TOO_MANY_ATTEMPTS_TRY_LATER"_s),
         login,
         [](const L &l) { return l.signInTooManyAttempts(); },
         "passwordEdit"},
        {"network-request-failed",
         auth("network-request-failed",
              u"POST 127.0.0.1:1/accounts:signInWithPassword failed: ConnectionRefusedError"_s),
         login,
         network,
         "passwordEdit"},
        {"network-request-failed on reset",
         auth("network-request-failed"),
         reset,
         network,
         "emailEdit"},
        {"internal-error", auth("internal-error", u"HTTP 500"_s), signUp, general, "passwordEdit"},
        {"invalid-api-key",
         auth("invalid-api-key", u"API key not valid"_s),
         login,
         general,
         "passwordEdit"},
        {"operation-not-allowed", auth("operation-not-allowed"), signUp, general, "passwordEdit"},
        {"quota-exceeded",
         auth("quota-exceeded", u"QUOTA_EXCEEDED"_s),
         login,
         general,
         "passwordEdit"},
        {"app-deleted",
         auth("app-deleted", u"the client was closed"_s),
         login,
         general,
         "passwordEdit"},
        {"refused connection",
         [] {
             // Not an AuthException: the page has to recognise this type by itself and still give
             // the network text.
             return std::make_exception_ptr(
                 NetworkError(u"connection refused"_s, QNetworkReply::ConnectionRefusedError));
         },
         login,
         network,
         "passwordEdit"},
        {"unknown host",
         [] {
             return std::make_exception_ptr(
                 NetworkError(u"host not found"_s, QNetworkReply::HostNotFoundError));
         },
         reset,
         network,
         "emailEdit"},
        {"time-out",
         [] {
             // A third exception type for the same text. It is a time-out of the request and has
             // no QNetworkReply error code.
             return std::make_exception_ptr(TimeoutError(u"sign-in"_s, std::chrono::seconds(30)));
         },
         login,
         network,
         "passwordEdit"},
        {"anything else",
         [] { return std::make_exception_ptr(std::runtime_error("database is locked")); },
         signUp,
         general,
         "passwordEdit"},
    };
    for (const QString &language : {u"en"_s, u"de"_s}) {
        setLanguage(language);
        // Read after the switch, so the expected texts come from the language the page is about to
        // be built in.
        const AppLocalizations &l10n = currentLocalizations();
        for (const Case &c : cases) {
            SCOPED_TRACE(language.toStdString() + " " + c.name);
            const auto page = makePage();
            // A reset fails in the auth client and not in the scripted actions, so the error is
            // planted there.
            if (c.mode == DesktopAuthMode::ResetPassword) {
                click(*page, u"forgotPasswordLink"_s);
                // The fake takes an AuthException by value in failNext and other exceptions as a
                // pointer in failNextWith. Rethrowing is how an exception_ptr is sorted by its
                // type.
                try {
                    std::rethrow_exception(c.error());
                } catch (const AuthException &e) {
                    m_auth.failNext = e;
                } catch (...) {
                    m_auth.failNextWith = std::current_exception();
                }
            } else {
                // Sign-up is reached only by way of the phone question, answered with no.
                if (c.mode == DesktopAuthMode::SignUp) {
                    click(*page, u"signUpLink"_s);
                    click(*page, u"phoneNoButton"_s);
                }
                // The two modes call different operations, so the error must stand under the name
                // of the one that this mode will call.
                m_actions
                    .script[c.mode == DesktopAuthMode::SignUp ? u"createAccount"_s : u"login"_s]
                    .error = c.error();
            }
            fill(*page, u"ada@example.com"_s, u"pw1234"_s);
            click(*page, u"mainButton"_s);
            EXPECT_EQ(shownText(*page, u"errorNotice"_s), c.text(l10n));
            // A failure keeps the user in the same form with the email still typed, so that a
            // second try needs no retyping.
            EXPECT_EQ(page->mode(), c.mode);
            EXPECT_EQ(emailEdit(*page)->text(), u"ada@example.com"_s);
            EXPECT_FALSE(page->isBusy());
            // Stops here if nothing has the focus, since the next line would follow a null
            // pointer.
            ASSERT_NE(page->focusWidget(), nullptr);
            EXPECT_EQ(page->focusWidget()->objectName(), QString::fromLatin1(c.field));
            // The script would otherwise carry over, and a later case could fail with the error of
            // an earlier one.
            m_actions.script.clear();
        }
    }
    EXPECT_FALSE(m_logs.errors().isEmpty());
    setLanguage(u"en"_s);
}

TEST_F(DesktopSignInPageTest, BusyDisablesFieldsButtonAndEscapeButNotLinks)
{
    const auto page = makePage();
    click(*page, u"signUpLink"_s);
    click(*page, u"phoneNoButton"_s);
    // Keeps the request at the gate, so everything up to open() looks at the page in the middle of
    // it.
    m_actions.script[u"createAccount"_s].hold = true;
    fill(*page, u"new@example.com"_s, u"pw1234"_s);
    click(*page, u"mainButton"_s);

    ASSERT_TRUE(page->isBusy());
    EXPECT_FALSE(mainButton(*page)->isEnabled());
    // The caption gives way to the spinner while the request runs and comes back afterwards.
    EXPECT_TRUE(mainButton(*page)->text().isEmpty());
    EXPECT_TRUE(mainButton(*page)->spinner()->isVisible());
    EXPECT_FALSE(emailEdit(*page)->isEnabled());
    EXPECT_FALSE(passwordEdit(*page)->isEnabled());
    // Links stay enabled on purpose of the tested design, unlike the fields and the main button.
    EXPECT_TRUE(child<QPushButton>(*page, u"loginLink"_s)->isEnabled());
    // The key is sent to an enabled link, as the fields are disabled. Escape would otherwise lead
    // back to login, so an unchanged mode shows that the busy page ignores it.
    QTest::keyClick(child<QPushButton>(*page, u"loginLink"_s), Qt::Key_Escape);
    EXPECT_EQ(page->mode(), DesktopAuthMode::SignUp);
    QTest::keyClick(passwordEdit(*page), Qt::Key_Return);
    mainButton(*page)->click();
    // One entry, from the first click: neither Return in the password field nor a second press
    // starts another request.
    EXPECT_EQ(m_actions.calls.size(), 1);

    m_actions.gate.open();
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(mainButton(*page)->text(), u"Sign Up"_s);
    EXPECT_FALSE(mainButton(*page)->spinner()->isVisible());
    EXPECT_TRUE(emailEdit(*page)->isEnabled());
}

TEST_F(DesktopSignInPageTest, APageRemovedDuringItsRequestIsLeftAlone)
{
    auto page = makePage();
    m_actions.script[u"login"_s].hold = true;
    fill(*page, u"ada@example.com"_s, u"pw1234"_s);
    click(*page, u"mainButton"_s);
    // Deletes the page while its request is parked at the gate.
    page.reset();
    // Resumes the request without its page. The point is that whatever runs now does not touch the
    // deleted widgets.
    m_actions.gate.open();
    // The call was noted before the wait, so it says only that the request had really begun.
    EXPECT_THAT(m_actions.calls, ElementsAre(u"login ada@example.com pw1234"_s));
}

TEST_F(DesktopSignInPageTest, SignUpGoesThroughThePhoneQuestion)
{
    const auto page = makePage();
    click(*page, u"signUpLink"_s);
    ASSERT_EQ(page->mode(), DesktopAuthMode::PhoneQuestion);
    EXPECT_FALSE(emailEdit(*page)->isVisible());
    EXPECT_EQ(page->focusWidget(), child<QPushButton>(*page, u"phoneYesButton"_s));

    // Yes leads back to login instead of on to sign-up, so the link has to be clicked again before
    // the other answer can be given.
    click(*page, u"phoneYesButton"_s);
    EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    click(*page, u"signUpLink"_s);
    click(*page, u"phoneNoButton"_s);
    EXPECT_EQ(page->mode(), DesktopAuthMode::SignUp);
    EXPECT_EQ(mainButton(*page)->text(), u"Sign Up"_s);
    // Each answer is tracked once and in order, whichever way it leads.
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
    // The question puts the focus on the yes button, so Return without any Tab presses that one.
    QTest::keyClick(page->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    EXPECT_THAT(m_sink.events, ElementsAre(u"desktop_sign_up_phone_answered uses_phone=yes"_s));
}

TEST_F(DesktopSignInPageTest, EachModeShowsItsLinksAndCaptions)
{
    struct ModeCase
    {
        const char *name;
        // Buttons clicked one after the other, starting from login; an empty list stays there.
        QStringList steps;
        QStringList links;
        // How many of the two field captions are shown: two with a password field, one in the
        // reset form.
        int captions;
    };

    const std::vector<ModeCase> cases{
        {"login", {}, {u"forgotPasswordLink"_s, u"signUpLink"_s}, 2},
        {"signUp", {u"signUpLink"_s, u"phoneNoButton"_s}, {u"loginLink"_s}, 2},
        {"reset", {u"forgotPasswordLink"_s}, {u"backToLoginLink"_s}, 1},
    };
    const QStringList allLinks{
        u"forgotPasswordLink"_s, u"signUpLink"_s, u"loginLink"_s, u"backToLoginLink"_s};
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = makePage();
        for (const QString &step : c.steps)
            click(*page, step);
        // Goes through all four links and not just the expected ones, so a link left over from
        // another mode fails too.
        for (const QString &link : allLinks)
            EXPECT_EQ(child<QPushButton>(*page, link)->isVisible(), c.links.contains(link))
                << link.toStdString();
        // Each visible caption counts as 1, so the reset form gives 1 + 0 = 1.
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
    // The scripted error belongs to login, so this reset succeeds and brings up the sent notice.
    click(*page, u"mainButton"_s);
    emailEdit(*page)->clear();
    // With the field emptied the same button now produces a field error, which gives the way back
    // to login something to clear.
    click(*page, u"mainButton"_s);
    ASSERT_FALSE(shownText(*page, u"emailError"_s).isEmpty());
    click(*page, u"backToLoginLink"_s);
    EXPECT_EQ(shownText(*page, u"emailError"_s), QString());
    EXPECT_EQ(shownText(*page, u"infoNotice"_s), QString());
    // Going to the reset form and back leaves the password alone; the change to sign-up, tested
    // further down, drops it.
    EXPECT_EQ(passwordEdit(*page)->text(), u"pw1234"_s);
}

TEST_F(DesktopSignInPageTest, EscapeReturnsToLoginFromEveryOtherMode)
{
    const auto page = makePage();
    // In login itself Escape has nowhere to go back to and must leave the mode as it is.
    QTest::keyClick(emailEdit(*page), Qt::Key_Escape);
    EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    // One page serves all three rounds: the Escape of a round puts it back in login, where the
    // next round's steps begin.
    for (const QStringList &steps : {QStringList{u"forgotPasswordLink"_s},
                                     QStringList{u"signUpLink"_s},
                                     QStringList{u"signUpLink"_s, u"phoneNoButton"_s}}) {
        SCOPED_TRACE(steps.join(u' ').toStdString());
        for (const QString &step : steps)
            click(*page, step);
        // Makes sure that the steps did leave login, or the check after Escape would pass without
        // proving anything.
        ASSERT_NE(page->mode(), DesktopAuthMode::Login);
        // The key goes to the page itself if none of its children has the focus.
        QTest::keyClick(page->focusWidget() ? page->focusWidget() : page.get(), Qt::Key_Escape);
        EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    }
}

// The widget of the page's window that has, or gets, the keyboard focus.
TEST_F(DesktopSignInPageTest, FocusGoesToTheFirstEmptyFieldAfterEachModeChange)
{
    struct Case
    {
        const char *name;
        std::optional<QString> prefilled;
        QStringList steps;
        QString focused;
    };

    // An email that is already filled in sends the focus on to the password. The prefilled reset
    // form is the exception: it has no second field, so the focus stays in the email. The phone
    // question has no fields and starts at its yes button.
    const std::vector<Case> cases{
        {"reset", std::nullopt, {u"forgotPasswordLink"_s}, u"emailEdit"_s},
        {"reset, prefilled", u"ada@example.com"_s, {u"forgotPasswordLink"_s}, u"emailEdit"_s},
        {"phone question", std::nullopt, {u"signUpLink"_s}, u"phoneYesButton"_s},
        {"sign up", std::nullopt, {u"signUpLink"_s, u"phoneNoButton"_s}, u"emailEdit"_s},
        {"sign up, prefilled",
         u"ada@example.com"_s,
         {u"signUpLink"_s, u"phoneNoButton"_s},
         u"passwordEdit"_s},
        {"back to login",
         std::nullopt,
         {u"forgotPasswordLink"_s, u"backToLoginLink"_s},
         u"emailEdit"_s},
        {"yes, back to login",
         u"ada@example.com"_s,
         {u"signUpLink"_s, u"phoneYesButton"_s},
         u"passwordEdit"_s},
        {"login link",
         std::nullopt,
         {u"signUpLink"_s, u"phoneNoButton"_s, u"loginLink"_s},
         u"emailEdit"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = makePage(c.prefilled);
        for (const QString &step : c.steps)
            click(*page, step);
        // Only the last step counts; focus changes in the modes on the way there are not looked
        // at.
        EXPECT_EQ(focusedName(*page), c.focused);
    }

    // Escape back to login from the reset form, with the e-mail typed there
    const auto page = makePage();
    click(*page, u"forgotPasswordLink"_s);
    QTest::keyClicks(emailEdit(*page), u"ada@example.com"_s);
    QTest::keyClick(emailEdit(*page), Qt::Key_Escape);
    EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    // The address typed in the reset form is kept, so the first empty field in login is the
    // password.
    EXPECT_EQ(focusedName(*page), u"passwordEdit"_s);
}

TEST_F(DesktopSignInPageTest, FocusReturnsToTheFormAfterARequestNeverToALink)
{
    const auto page = makePage(u"ada@example.com"_s);
    // The login stays at the gate until it is opened below, which separates the focus during the
    // request from the focus after it.
    m_actions.script[u"login"_s].hold = true;
    QTest::keyClicks(passwordEdit(*page), u"pw1234"_s);
    QTest::keyClick(passwordEdit(*page), Qt::Key_Return);
    ASSERT_TRUE(page->isBusy());
    // while busy no link holds the focus, so typed keys and Space do nothing
    EXPECT_EQ(page->focusWidget(), page.get());
    // Space would press a button or link that had the focus; here it reaches the page itself, so
    // the mode stays.
    QTest::keyClick(page->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(page->mode(), DesktopAuthMode::Login);
    // a credential without a user leaves the page as it was
    m_actions.gate.open();
    EXPECT_EQ(focusedName(*page), u"passwordEdit"_s);

    // a finished reset request leaves the focus in the e-mail field
    click(*page, u"forgotPasswordLink"_s);
    // The email was prefilled, so Return can submit the reset at once.
    QTest::keyClick(emailEdit(*page), Qt::Key_Return);
    ASSERT_FALSE(shownText(*page, u"infoNotice"_s).isEmpty());
    EXPECT_EQ(focusedName(*page), u"emailEdit"_s);

    // an empty field that stops the submit takes the focus
    click(*page, u"backToLoginLink"_s);
    passwordEdit(*page)->clear();
    // Puts the focus on the filled field first, so that finding it in the password afterwards must
    // come from the stopped submit.
    emailEdit(*page)->setFocus();
    click(*page, u"mainButton"_s);
    EXPECT_EQ(focusedName(*page), u"passwordEdit"_s);
}

TEST_F(DesktopSignInPageTest, EnterPressesTheFocusedButtonOrLink)
{
    struct Case
    {
        // Clicks that bring up the mode in which the button can be seen.
        QStringList steps;
        QString button;
        DesktopAuthMode mode;
        // Empty for links and answers: they may change the mode but must not send a request.
        QStringList calls;
    };

    // Only the main button makes a call. Its login succeeds without changing the page's mode, so
    // login is expected there too.
    const std::vector<Case> cases{
        {{}, u"mainButton"_s, DesktopAuthMode::Login, {u"login ada@example.com pw1234"_s}},
        {{}, u"forgotPasswordLink"_s, DesktopAuthMode::ResetPassword, {}},
        {{}, u"signUpLink"_s, DesktopAuthMode::PhoneQuestion, {}},
        {{u"signUpLink"_s}, u"phoneNoButton"_s, DesktopAuthMode::SignUp, {}},
        {{u"signUpLink"_s, u"phoneNoButton"_s}, u"loginLink"_s, DesktopAuthMode::Login, {}},
        {{u"forgotPasswordLink"_s}, u"backToLoginLink"_s, DesktopAuthMode::Login, {}},
    };
    // Qt tells the main Return key and the keypad's Enter apart, so a handler for one of them
    // would miss the other.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.button.toStdString() + (key == Qt::Key_Enter ? " Enter" : " Return"));
            const auto page = makePage();
            // Both fields are filled while the login form is up, so an unwanted submit would get
            // past the empty field checks and show up in the calls.
            fill(*page, u"ada@example.com"_s, u"pw1234"_s);
            for (const QString &step : c.steps)
                click(*page, step);
            auto *button = child<QPushButton>(*page, c.button);
            // The focus is set directly, so this test does not depend on the Tab order.
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, key);
            EXPECT_EQ(page->mode(), c.mode);
            EXPECT_EQ(m_actions.calls, c.calls);
            // The fake outlives the page of each round, so its calls would add up over the table.
            m_actions.calls.clear();
        }
    }
}

TEST_F(DesktopSignInPageTest, TabVisitsTheVisibleControlsInReadingOrder)
{
    struct Case
    {
        const char *name;
        QStringList steps;
        // Object names in the order expected; the first is also where the walk begins.
        QStringList order;
    };

    const std::vector<Case> cases{
        {"login",
         {},
         {u"emailEdit"_s,
          u"passwordEdit"_s,
          u"mainButton"_s,
          u"forgotPasswordLink"_s,
          u"signUpLink"_s}},
        {"phone question", {u"signUpLink"_s}, {u"phoneYesButton"_s, u"phoneNoButton"_s}},
        {"sign up",
         {u"signUpLink"_s, u"phoneNoButton"_s},
         {u"emailEdit"_s, u"passwordEdit"_s, u"mainButton"_s, u"loginLink"_s}},
        {"reset",
         {u"forgotPasswordLink"_s},
         {u"emailEdit"_s, u"mainButton"_s, u"backToLoginLink"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = makePage();
        for (const QString &step : c.steps)
            click(*page, step);
        // Starts at the first control whatever the mode change focused, so the list begins at a
        // known place.
        page->findChild<QWidget *>(c.order.first())->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // One stop more than there are controls: the login form has 5, so 6 are noted and the
        // sixth must be the email field again.
        for (qsizetype i = 0; i <= c.order.size(); ++i) {
            QWidget *focused = page->focusWidget();
            ASSERT_NE(focused, nullptr);
            // A hidden control that kept its place in the Tab order would be caught here by name.
            EXPECT_TRUE(focused->isVisible()) << focused->objectName().toStdString();
            visited.append(focused->objectName());
            // Sent to the control that has the focus now, so each round moves one step on from the
            // last.
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        // around once and back to the first control
        EXPECT_EQ(visited, c.order + QStringList{c.order.first()});
    }
}

TEST_F(DesktopSignInPageTest, SignUpDoesNotTakeThePasswordTypedToLogIn)
{
    const auto page = makePage();
    fill(*page, u"ada@example.com"_s, u"old secret"_s);
    // Entering sign-up empties the password but keeps the email, so a password meant for an
    // existing account is not used for a new one by accident.
    click(*page, u"signUpLink"_s);
    click(*page, u"phoneNoButton"_s);
    EXPECT_EQ(emailEdit(*page)->text(), u"ada@example.com"_s);
    EXPECT_EQ(passwordEdit(*page)->text(), QString());
    // The emptied field is treated as blank, so the submit stops in the form.
    click(*page, u"mainButton"_s);
    EXPECT_EQ(shownText(*page, u"passwordError"_s), u"Password can't be empty"_s);
    EXPECT_THAT(m_actions.calls, IsEmpty());
}

// A two-line notice, and the longest languages, never squeeze the fields or cut a text; the
// card keeps its place while the notice comes and goes.
// Qt's warnings while it lives (the test binary does not route them to our logger).
class QtWarnings
{
public:
    QtWarnings()
        : m_previous(qInstallMessageHandler(&QtWarnings::handle))
    {
        // The list is shared by all objects of this class, so messages from an earlier one are
        // dropped.
        seen().clear();
    }

    // Puts the former handler back; without this, messages would keep going to the list after the
    // test.
    ~QtWarnings() { qInstallMessageHandler(m_previous); }

    // A copy would restore the handler a second time, and too early if it died first.
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;

    // Static because Qt's message handler is a plain function pointer and cannot carry an object
    // to write to.
    static QStringList &seen()
    {
        static QStringList messages;
        return messages;
    }

private:
    // Keeps warnings only. Messages of other kinds are dropped and not passed on to the former
    // handler.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            seen().append(message);
    }

    QtMessageHandler m_previous;
};

TEST_F(DesktopSignInPageTest, NoticesGrowTheCardWithoutSqueezingOrMovingIt)
{
    // Lives through all three languages, so warnings from building, laying out and deleting each
    // page are collected.
    const QtWarnings warnings;
    for (const QString &language : {u"en"_s, u"de"_s, u"uk"_s}) {
        SCOPED_TRACE(language.toStdString());
        setLanguage(language);
        const auto page = makePage(u"ada@example.com"_s);
        settleFully();
        auto *card = child<QWidget>(*page, u"gateCard"_s);
        // The height a field asks for, taken before any notice is shown; a layout short of room
        // would go below it.
        const int fieldHeight = emailEdit(*page)->sizeHint().height();
        // Measured against the page, so a move of the card inside its scroll area is noticed too.
        const QPoint cardTop = card->mapTo(page.get(), QPoint(0, 0));

        m_actions.script[u"login"_s].error =
            std::make_exception_ptr(AuthException(u"wrong-password"_s));
        QTest::keyClicks(passwordEdit(*page), u"pw1234"_s);
        click(*page, u"mainButton"_s);
        settleFully();

        auto *notice = child<QLabel>(*page, u"errorNotice"_s);
        ASSERT_TRUE(notice->isVisible());
        // At least two lines high: the text has wrapped, which is the case that puts the most
        // pressure on the layout.
        EXPECT_GE(notice->height(), 2 * notice->fontMetrics().lineSpacing());
        // The card may grow downwards only; its top left corner has to stay where it was without
        // the notice.
        EXPECT_EQ(card->mapTo(page.get(), QPoint(0, 0)), cardTop);
        expectNothingCut(*card, fieldHeight);

        // the reset form with its subtitle and the sent notice
        click(*page, u"forgotPasswordLink"_s);
        // The script holds an error for login alone, so the reset goes through and its notice is
        // shown.
        QTest::keyClick(emailEdit(*page), Qt::Key_Return);
        settleFully();
        ASSERT_FALSE(shownText(*page, u"infoNotice"_s).isEmpty());
        expectNothingCut(*card, fieldHeight);
        m_actions.script.clear();
    }
    setLanguage(u"en"_s);
    // Qt warns with this word when a widget is given a negative size, a sign that the layout ran
    // out of room.
    EXPECT_THAT(QtWarnings::seen().filter(u"Negative"_s), IsEmpty());
}

TEST_F(DesktopSignInPageTest, ASmallWindowScrollsToTheWholeCard)
{
    const auto page = makePage();
    page->resize(480, 400);
    settleFully();
    auto *scroll = child<QScrollArea>(*page, u"gateScroll"_s);
    auto *card = child<QWidget>(*page, u"gateCard"_s);
    // At 480 by 400 the card still fits in width but not in height, so only the vertical bar may
    // appear.
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    expectNothingCut(*card, emailEdit(*page)->sizeHint().height());
    // narrower than the card: the card narrows to what the margins leave (a phone's width)
    page->resize(360, 400);
    settleFully();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    // The margin is 12 on each side of the viewport, which is itself narrower than the window by
    // the vertical bar. A viewport of 350 would leave 350 - 24 = 326 for the card.
    expectNothingCut(
        *card, emailEdit(*page)->sizeHint().height(), scroll->viewport()->width() - 2 * 12);
    // narrower still: it scrolls sideways too instead of cutting it
    page->resize(300, 400);
    settleFully();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    // 320 is where the card stops narrowing: in a window of 300 it keeps that width and the
    // horizontal bar makes up for the rest.
    expectNothingCut(*card, emailEdit(*page)->sizeHint().height(), 320);
    scroll->ensureWidgetVisible(child<QPushButton>(*page, u"signUpLink"_s));
    // The link was below the visible part, so bringing it into view must have moved the bar away
    // from 0.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(DesktopSignInPageTest, TextsFollowTheLanguage)
{
    const auto page = makePage();
    // The page already exists in English when the language changes, so it has to replace its texts
    // itself.
    setLanguage(u"de"_s);
    EXPECT_EQ(mainButton(*page)->text(), currentLocalizations().login());
    // Compares with the English sentence, so this only shows that the old text is gone, not which
    // one took its place.
    EXPECT_NE(shownText(*page, u"formExplanation"_s),
              u"Log in with your DazzLoom account to open your collection."_s);
}

} // namespace
