/*
 * Exercises the pages for changing a password and deleting an account by typing into fields,
 * clicking buttons and reading labels back. Widgets are found by object name: a field has an edit
 * named with the suffix Edit and an error label with the suffix Error. The fakes behind the pages
 * record their calls as text, so tests can check what was sent and in which order. Scripting an
 * action to hold until the gate opens lets a test look at the page while a deletion is running.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "auth_page_fixture.h"
#include "desktop/auth/change_password_page.h"
#include "desktop/auth/delete_account_page.h"
#include "widget_helpers.h"
#include "widgets/busy_button.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::child;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A hidden label counts as no error, whatever text it still carries. isVisible() also needs the
// ancestors to be shown, so a page must be shown before its errors can be read.
QString shownError(const QWidget &page, const QString &field)
{
    const auto *label = child<QLabel>(page, field + u"Error"_s);
    return label->isVisible() ? label->text() : QString();
}

QLineEdit *edit(const QWidget &page, const QString &field)
{
    return child<QLineEdit>(page, field + u"Edit"_s);
}

class ChangePasswordPageTest : public dazz::test::AuthPageTest
{
protected:
    ChangePasswordPageTest()
    {
        m_page.resize(600, 520);
        m_page.show();
    }

    // keyClicks() adds to what a field already holds, so a second call on the same page would
    // extend the passwords rather than replace them.
    void type(const QString &current, const QString &next, const QString &confirmation)
    {
        QTest::keyClicks(edit(m_page, u"currentPassword"_s), current);
        QTest::keyClicks(edit(m_page, u"newPassword"_s), next);
        QTest::keyClicks(edit(m_page, u"confirmPassword"_s), confirmation);
    }

    void save() { dazz::test::clickButton(child<QPushButton>(m_page, u"saveButton"_s)); }

    // Built from m_users of the base fixture, which is constructed before this member.
    ChangePasswordPage m_page{m_users};
};

TEST_F(ChangePasswordPageTest, ValidatorsGuardTheSubmit)
{
    struct Case
    {
        const char *name;
        QString current, next, confirmation;
        // An empty string means that the label must be hidden; a null QString from {} compares
        // equal to an empty one.
        QString currentError, newError, confirmationError;
    };

    // Each row breaks one rule and expects a message under one field only. "abcde" is one short of
    // the minimum of six, while " abcdef" has seven characters, so only the rule about blanks can
    // reject it.
    const std::vector<Case> cases{
        {"empty current", u""_s, u"abcdef"_s, u"abcdef"_s, u"Password can't be empty"_s, {}, {}},
        {"five characters",
         u"old-pw"_s,
         u"abcde"_s,
         u"abcde"_s,
         {},
         u"Password must be at least 6 characters"_s,
         {}},
        {"case differs",
         u"old-pw"_s,
         u"abcdef"_s,
         u"ABCDEF"_s,
         {},
         {},
         u"Passwords do not match"_s},
        {"leading blank",
         u"old-pw"_s,
         u" abcdef"_s,
         u" abcdef"_s,
         {},
         u"Password can't start or end with a space"_s,
         {}},
        {"trailing blank",
         u"old-pw"_s,
         u"abcdef "_s,
         u"abcdef "_s,
         {},
         u"Password can't start or end with a space"_s,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh page for each row, since typed text and shown errors would carry over.
        ChangePasswordPage page(m_users);
        page.show();
        QTest::keyClicks(edit(page, u"currentPassword"_s), c.current);
        QTest::keyClicks(edit(page, u"newPassword"_s), c.next);
        QTest::keyClicks(edit(page, u"confirmPassword"_s), c.confirmation);
        dazz::test::clickButton(child<QPushButton>(page, u"saveButton"_s));
        EXPECT_EQ(shownError(page, u"currentPassword"_s), c.currentError);
        EXPECT_EQ(shownError(page, u"newPassword"_s), c.newError);
        EXPECT_EQ(shownError(page, u"confirmPassword"_s), c.confirmationError);
        // The fake is shared by all rows, so a single submit that slips past the validators would
        // show up here and in the rows after it.
        EXPECT_THAT(m_auth.calls, IsEmpty());
    }
}

TEST_F(ChangePasswordPageTest, SixCharactersPassAndGoAsTypedThenThePageCloses)
{
    int closeRequests = 0;
    QObject::connect(
        &m_page, &ChangePasswordPage::closeRequested, &m_page, [&] { ++closeRequests; });
    // Six characters is the shortest new password that passes. The rule about blanks does not
    // apply to the current password, which must reach the backend untrimmed.
    type(u" old pw "_s, u"abc123"_s, u"abc123"_s);
    // Return in the last field has to submit just like the save button.
    QTest::keyClick(edit(m_page, u"confirmPassword"_s), Qt::Key_Return);
    // The two blanks in the first entry are the separator and the leading blank of the typed
    // password. Reauthentication must come before the update.
    EXPECT_THAT(
        m_auth.calls,
        ElementsAre(u"reauthenticate ada@example.com  old pw "_s, u"updatePassword abc123"_s));
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(child<QLabel>(m_page, u"snackBar"_s)->text(), u"Password changed"_s);
}

TEST_F(ChangePasswordPageTest, WrongCurrentPasswordShowsUnderItAndClearsOnTheNextSave)
{
    m_auth.failNext = AuthException(u"invalid-credential"_s);
    type(u"wrong1"_s, u"abc123"_s, u"abc123"_s);
    save();
    EXPECT_EQ(shownError(m_page, u"currentPassword"_s), u"Incorrect password. Please try again."_s);
    // After a failure the page has to be usable again, or the user could not correct the password.
    EXPECT_FALSE(m_page.isBusy());
    EXPECT_TRUE(edit(m_page, u"currentPassword"_s)->isEnabled());
    // No new failure is set for this save and the text is the same, so the old message must not
    // survive it.
    save();
    EXPECT_EQ(shownError(m_page, u"currentPassword"_s), QString());
}

TEST_F(ChangePasswordPageTest, OtherFailuresShowUnderTheNewPassword)
{
    struct Case
    {
        const char *name;
        // Kept as a function so that each failure is set up inside the loop, just before the row
        // that needs it.
        std::function<void()> arrange;
        QString newError;
    };

    // A message in the exception is shown as it is. Without one, weak-password becomes the length
    // hint and another code is shown itself. Removing the user leads to a failure that is no
    // AuthException and gets the general text.
    const std::vector<Case> cases{
        {"weak without message",
         [this] { m_auth.failNext = AuthException(u"weak-password"_s); },
         u"Password must be at least 6 characters"_s},
        {"weak with message",
         [this] { m_auth.failNext = AuthException(u"weak-password"_s, u"Too simple"_s); },
         u"Too simple"_s},
        {"other code",
         [this] { m_auth.failNext = AuthException(u"requires-recent-login"_s); },
         u"requires-recent-login"_s},
        {"not an auth error",
         [this] { m_auth.user.reset(); },
         u"Could not change the password. Please try again."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChangePasswordPage page(m_users);
        page.show();
        // Runs after the page is built, so a missing user affects the submit and not the
        // construction.
        c.arrange();
        QTest::keyClicks(edit(page, u"currentPassword"_s), u"old-pw"_s);
        QTest::keyClicks(edit(page, u"newPassword"_s), u"abc123"_s);
        QTest::keyClicks(edit(page, u"confirmPassword"_s), u"abc123"_s);
        dazz::test::clickButton(child<QPushButton>(page, u"saveButton"_s));
        EXPECT_EQ(shownError(page, u"newPassword"_s), c.newError);
        EXPECT_EQ(shownError(page, u"currentPassword"_s), QString());
        // Puts back the user that the last row removes, so that every row starts signed in.
        m_auth.user = AuthUser{u"ada-uid"_s, u"ada@example.com"_s, false, {u"password"_s}};
    }
}

class DeleteAccountPageTest : public dazz::test::AuthPageTest
{
protected:
    // Returned as a unique_ptr so that a test can destroy the page while a deletion is still
    // running.
    std::unique_ptr<DeleteAccountPage> makePage(DeletionCounts counts = {})
    {
        auto page = std::make_unique<DeleteAccountPage>(m_actions, m_users, counts);
        page->resize(600, 700);
        page->show();
        return page;
    }

    static QPushButton *deleteButton(const QWidget &page)
    {
        return child<QPushButton>(page, u"deleteButton"_s);
    }

    // Looks among the top-level windows first and then among all widgets, because a dialog may
    // also live inside another window. Closed dialogs that still exist are skipped by the
    // visibility check, and null means that none is open.
    static QDialog *openDialog(const QString &name)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible())
                return qobject_cast<QDialog *>(widget);
        }
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->objectName() == name && widget->isVisible())
                return qobject_cast<QDialog *>(widget);
        }
        return nullptr;
    }
};

TEST_F(DeleteAccountPageTest, ShowsTheCountsInTheirPluralForms)
{
    struct Case
    {
        DeletionCounts counts;
        QStringList rows;
    };

    // Zero takes the plural and one the singular. The last row uses four different numbers, so
    // swapped counts would be noticed: 40 has to end up in lossRow2 as drill stock entries.
    const std::vector<Case> cases{
        {{0, 0, 0, 0},
         {u"0 projects"_s,
          u"0 wishlist items"_s,
          u"0 drill stock entries"_s,
          u"0 progress photos"_s}},
        {{1, 1, 1, 1},
         {u"1 project"_s, u"1 wishlist item"_s, u"1 drill stock entry"_s, u"1 progress photo"_s}},
        {{12, 3, 40, 7},
         {u"12 projects"_s,
          u"3 wishlist items"_s,
          u"40 drill stock entries"_s,
          u"7 progress photos"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows.join(u", "_s).toStdString());
        const auto page = makePage(c.counts);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(child<QLabel>(*page, u"lossRow%1"_s.arg(i))->text(), c.rows[i]);
    }
}

TEST_F(DeleteAccountPageTest, TheButtonNeedsAPasswordAndTheLanguagesConfirmWord)
{
    struct Case
    {
        const char *language;
        QString typed;
        bool enables;
    };

    // Case and surrounding blanks do not matter, but each language accepts its own word only:
    // DELETE is refused in German.
    const std::vector<Case> cases{
        {"en", u"DELETE"_s, true},
        {"en", u"delete"_s, true},
        {"en", u"  DELETE  "_s, true},
        {"en", u"DELET"_s, false},
        {"de", u"LÖSCHEN"_s, true},
        {"de", u"löschen"_s, true},
        {"de", u"DELETE"_s, false},
        {"uk", u"видалити"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.typed.toStdString());
        // Set before makePage(), so the page is built in the language under test.
        setLanguage(QString::fromLatin1(c.language));
        const auto page = makePage();
        // QTest types ASCII only; insert() edits the same way for the other letters
        edit(*page, u"confirmation"_s)->insert(c.typed);
        // The password is still empty, so even the right word must not enable the button.
        EXPECT_FALSE(deleteButton(*page)->isEnabled());
        QTest::keyClicks(edit(*page, u"password"_s), u"pw"_s);
        EXPECT_EQ(deleteButton(*page)->isEnabled(), c.enables);
    }
    // The typed text comes first and the expected word second; these calls check the comparison
    // without a page.
    EXPECT_TRUE(confirmationMatches(u" löschen "_s, u"LÖSCHEN"_s));
    EXPECT_FALSE(confirmationMatches(u"DELETE"_s, u"LÖSCHEN"_s));
}

TEST_F(DeleteAccountPageTest, AWrongPasswordStopsBeforeTheBackendAndClearsOnTyping)
{
    // The first count, 2, is looked for again in lossRow0 below to show that the page kept its
    // numbers.
    const auto page = makePage({2, 1, 0, 3});
    m_auth.failNext = AuthException(u"wrong-password"_s);
    QTest::keyClicks(edit(*page, u"password"_s), u"bad-pw"_s);
    QTest::keyClicks(edit(*page, u"confirmation"_s), u"DELETE"_s);
    dazz::test::clickButton(deleteButton(*page));

    EXPECT_EQ(shownError(*page, u"password"_s), u"Incorrect password. Please try again."_s);
    EXPECT_EQ(page->progressDialog(), nullptr);
    // Reauthentication failed, so deleteAccount must not have been called, and the word typed for
    // confirmation stays for another try.
    EXPECT_THAT(m_actions.calls, IsEmpty());
    EXPECT_EQ(edit(*page, u"confirmation"_s)->text(), u"DELETE"_s);
    EXPECT_EQ(child<QLabel>(*page, u"lossRow0"_s)->text(), u"2 projects"_s);

    // Typing in the confirmation field is enough to clear the error under the password.
    QTest::keyClicks(edit(*page, u"confirmation"_s), u" "_s);
    EXPECT_EQ(shownError(*page, u"password"_s), QString());
}

TEST_F(DeleteAccountPageTest, DeletionShowsTheProgressDialogUntilItEnds)
{
    const auto page = makePage();
    // Keeps deleteAccount pending so that the progress dialog can be examined before the end.
    m_actions.script[u"deleteAccount"_s].hold = true;
    QTest::keyClicks(edit(*page, u"password"_s), u"my pw "_s);
    QTest::keyClicks(edit(*page, u"confirmation"_s), u"delete"_s);
    dazz::test::clickButton(deleteButton(*page));

    // The trailing blank shows that the password is passed on as typed.
    EXPECT_THAT(m_auth.calls, ElementsAre(u"reauthenticate ada@example.com my pw "_s));
    EXPECT_THAT(m_actions.calls, ElementsAre(u"deleteAccount"_s));
    QDialog *progress = page->progressDialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(child<QLabel>(*progress, u"deletingText"_s)->text(),
              u"Deleting your account.\nPlease wait..."_s);
    // the user cannot dismiss it
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_TRUE(progress->isVisible());

    // Lets the held deletion finish. Success must close the progress dialog and leave no message
    // dialog behind.
    m_actions.gate.open();
    EXPECT_EQ(page->progressDialog(), nullptr);
    EXPECT_EQ(openDialog(u"messageDialog"_s), nullptr);
}

TEST_F(DeleteAccountPageTest, ABackendFailureKeepsThePageAndExplains)
{
    const auto page = makePage();
    // With an error and no hold, the deletion has already failed when the click returns.
    m_actions.script[u"deleteAccount"_s].error =
        std::make_exception_ptr(AccountDeletionException(u"api/account responded 503: busy"_s));
    QTest::keyClicks(edit(*page, u"password"_s), u"pw"_s);
    QTest::keyClicks(edit(*page, u"confirmation"_s), u"DELETE"_s);
    dazz::test::clickButton(deleteButton(*page));

    EXPECT_EQ(page->progressDialog(), nullptr);
    QDialog *failure = openDialog(u"messageDialog"_s);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(child<QLabel>(*failure, u"messageDialogTitle"_s)->text(),
              u"Account deletion failed"_s);
    // The user gets general advice without the status text of the exception.
    EXPECT_EQ(
        child<QLabel>(*failure, u"messageDialogMessage"_s)->text(),
        u"Your account was not deleted. Please check your internet connection and try again."_s);
    // Matched only as far as the exception type, so the wording after it may change.
    EXPECT_THAT(m_logs.errors().join(u'\n').toStdString(),
                testing::HasSubstr("Account deletion failed: AccountDeletionException"));
    dazz::test::clickButton(child<QPushButton>(*failure, u"messageDialogOk"_s));
    EXPECT_TRUE(page->isVisible());
    // The typed word survives the failure, so the user can try again without entering it anew.
    EXPECT_EQ(edit(*page, u"confirmation"_s)->text(), u"DELETE"_s);
}

TEST_F(DeleteAccountPageTest, APageRemovedDuringDeletionTakesItsDialogAlong)
{
    auto page = makePage();
    m_actions.script[u"deleteAccount"_s].hold = true;
    QTest::keyClicks(edit(*page, u"password"_s), u"pw"_s);
    QTest::keyClicks(edit(*page, u"confirmation"_s), u"DELETE"_s);
    dazz::test::clickButton(deleteButton(*page));
    ASSERT_NE(page->progressDialog(), nullptr);
    // Destroys the page while deleteAccount is pending. What resumes once the gate opens must no
    // longer touch the page, and the dialog has to be gone with it.
    page.reset();
    m_actions.gate.open();
    EXPECT_EQ(openDialog(u"deletingDialog"_s), nullptr);
}

} // namespace
