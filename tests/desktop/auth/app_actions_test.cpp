/*
 * Checks the logout question, the support mail and the opening of the social page, with fakes that
 * record requests instead of acting on them. Logout tests take the dialog from confirmLogout(),
 * click a button and compare m_actions.calls. The mail and social page tests finish their
 * coroutine through runTask() and then compare the addresses the launcher was given with the
 * analytics events. Making the launcher fail for chosen schemes brings out the fallback and error
 * paths.
 */
#include "desktop/auth/app_actions.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include "auth_page_fixture.h"
#include "l10n/app_localizations.h"
#include "overlays/overlay_layer.h"
#include "run_task.h"
#include "widget_helpers.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::child;
using dazz::test::runTask;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Opens what the test allows and records every address it was asked for.
class FakeUrlLauncher final : public UrlLauncher
{
public:
    // Holds schemes such as "mailto", not whole addresses.
    QStringList failing;
    QStringList opened;

    // Says yes even for schemes listed in failing, so a failure appears only as the exception from
    // openExternally().
    bool canLaunch(const QUrl &) const override { return true; }

    QCoro::Task<> openExternally(QUrl url) override
    {
        // Recorded before the check, so opened also counts attempts that throw.
        opened.append(url.toString(QUrl::FullyEncoded));
        if (failing.contains(url.scheme()))
            throw UrlLaunchError(u"nothing opens "_s + url.scheme());
        co_return;
    }
};

class AppActionsTest : public dazz::test::AuthPageTest
{
protected:
    AppActionsTest() { m_window.show(); }

    // Searches all widgets, since a dialog may be a child of a window rather than a window itself.
    static QDialog *openDialog(const QString &name)
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (widget->objectName() == name && widget->isVisible())
                return qobject_cast<QDialog *>(widget);
        }
        return nullptr;
    }

    QWidget m_window;
    FakeUrlLauncher m_launcher;
};

TEST_F(AppActionsTest, CancelLeavesTheUserSignedIn)
{
    QDialog *dialog = confirmLogout(&m_window, m_actions);
    EXPECT_EQ(child<QLabel>(*dialog, u"confirmLogoutTitle"_s)->text(),
              u"Are you sure you want to logout?"_s);
    dazz::test::clickButton(child<QPushButton>(*dialog, u"cancelButton"_s));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_THAT(m_actions.calls, IsEmpty());
}

TEST_F(AppActionsTest, YesClosesAtOnceWhileTheLogoutRuns)
{
    m_actions.script[u"logout"_s].hold = true;
    // A QPointer because the dialog may be deleted once it closes; the check below accepts both a
    // deleted and a hidden one.
    QPointer<QDialog> dialog = confirmLogout(&m_window, m_actions);
    dazz::test::clickButton(child<QPushButton>(*dialog, u"yesButton"_s));
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_THAT(m_actions.calls, ElementsAre(u"logout"_s));
    // Lets the held logout finish before the fixture is torn down.
    m_actions.gate.open();
}

TEST_F(AppActionsTest, ALogoutFailingAtOnceKeepsTheQuestionAndExplains)
{
    // Unlike the held logout above, this one has already failed when the click returns, so the
    // question is expected to stay open under the error.
    m_actions.script[u"logout"_s] = {
        false, std::make_exception_ptr(Error(u"store locked"_s)), true};
    QDialog *dialog = confirmLogout(&m_window, m_actions);
    dazz::test::clickButton(child<QPushButton>(*dialog, u"yesButton"_s));
    EXPECT_TRUE(dialog->isVisible());
    QDialog *error = openDialog(u"messageDialog"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(child<QLabel>(*error, u"messageDialogTitle"_s)->text(), u"Logout Error"_s);
    EXPECT_EQ(child<QLabel>(*error, u"messageDialogMessage"_s)->text(), u"Error: store locked"_s);
}

TEST_F(AppActionsTest, AWindowWithOverlaysAsksInsideItself)
{
    // Owned by m_window, its Qt parent, which deletes it.
    auto *layer = new OverlayLayer(&m_window);
    m_window.resize(900, 640);
    // processEvents() alone does not carry out deleteLater() here, so the deferred deletions are
    // sent explicitly.
    const auto flush = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Esc" : "Cancel");
        QPointer<QDialog> dialog = confirmLogout(&m_window, m_actions);
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->isWindow()) << "no window of its own, with its own title bar";
        EXPECT_TRUE(dialog->isVisible());
        // Exactly one route proves that the dialog of the previous round has left the layer.
        ASSERT_EQ(layer->routes().size(), 1);
        // Both ways of dismissing the question must empty the layer and leave the user signed in.
        if (byEscape)
            QTest::keyClick(child<QPushButton>(*dialog, u"cancelButton"_s), Qt::Key_Escape);
        else
            dazz::test::clickButton(child<QPushButton>(*dialog, u"cancelButton"_s));
        flush();
        EXPECT_TRUE(layer->isEmpty());
        EXPECT_THAT(m_actions.calls, IsEmpty());
    }
    QPointer<QDialog> dialog = confirmLogout(&m_window, m_actions);
    dazz::test::clickButton(child<QPushButton>(*dialog, u"yesButton"_s));
    flush();
    EXPECT_TRUE(layer->isEmpty());
    // The single entry comes from this click; the two dismissed rounds added none.
    EXPECT_THAT(m_actions.calls, ElementsAre(u"logout"_s));
}

TEST_F(AppActionsTest, SupportMailHasSubjectAndBodyEncoded)
{
    const QUrl url = supportMailUrl(u"help@example.com"_s, u"1.9.1"_s, currentLocalizations());
    const QString encoded = url.toString(QUrl::FullyEncoded);
    // Blanks must become %20 and line breaks %0A; a plus sign for a blank would show up literally
    // in many mail programs.
    EXPECT_EQ(encoded,
              u"mailto:help@example.com?subject=DazzLoom%20Desktop%20Support"
              u"&body=%0A%0A%0ADazzLoom%0AVersion%3A%201.9.1"_s);
    // Decoding the body again shows that the line breaks and the version survive the encoding.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(u"body"_s, QUrl::FullyDecoded),
              u"\n\n\nDazzLoom\nVersion: 1.9.1"_s);
}

TEST_F(AppActionsTest, ContactSupportOpensTheMailAndCountsIt)
{
    runTask(contactSupport(&m_window, u"1.9.1"_s, u"help@example.com"_s, m_analytics, m_launcher));
    ASSERT_EQ(m_launcher.opened.size(), 1);
    EXPECT_THAT(m_launcher.opened.front().toStdString(), testing::StartsWith("mailto:help@"));
    // The second event stands for a successful launch; the next test, where the launch fails,
    // expects only the first.
    EXPECT_THAT(m_sink.events, ElementsAre(u"support_tapped"_s, u"support_email_sent"_s));
    EXPECT_EQ(openDialog(u"messageDialog"_s), nullptr);
}

TEST_F(AppActionsTest, WithoutAMailProgramTheUserIsToldTheAddress)
{
    m_launcher.failing = {u"mailto"_s};
    runTask(contactSupport(&m_window, u"1.9.1"_s, u"help@example.com"_s, m_analytics, m_launcher));
    EXPECT_THAT(m_sink.events, ElementsAre(u"support_tapped"_s));
    QDialog *error = openDialog(u"messageDialog"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(child<QLabel>(*error, u"messageDialogTitle"_s)->text(), u"Email Error"_s);
    EXPECT_EQ(child<QLabel>(*error, u"messageDialogMessage"_s)->text(),
              currentLocalizations().emailErrorMessage());
}

TEST_F(AppActionsTest, TheSocialPageFallsBackToTheBrowser)
{
    const QUrl app(u"fb://page/123"_s);
    const QUrl web(u"https://social.example.com/dazzloom"_s);
    runTask(openFacebookPage(app, web, m_analytics, m_launcher));
    // When the app address opens, the web address must not be tried as well.
    EXPECT_THAT(m_launcher.opened, ElementsAre(u"fb://page/123"_s));

    m_launcher.opened.clear();
    m_launcher.failing = {u"fb"_s};
    runTask(openFacebookPage(app, web, m_analytics, m_launcher));
    // The failed app address is listed too, because the launcher records before it throws.
    EXPECT_THAT(m_launcher.opened,
                ElementsAre(u"fb://page/123"_s, u"https://social.example.com/dazzloom"_s));
    // One event per successful call, whichever of the two addresses opened.
    EXPECT_THAT(m_sink.events, ElementsAre(u"open_facebook_page"_s, u"open_facebook_page"_s));

    m_launcher.opened.clear();
    m_launcher.failing = {u"fb"_s, u"https"_s};
    EXPECT_THROW(runTask(openFacebookPage(app, web, m_analytics, m_launcher)), UrlLaunchError);
    // The list was cleared, so this counts the current call alone: three attempts for two
    // addresses, with the failure still reaching the caller.
    EXPECT_EQ(m_launcher.opened.size(), 3);
    // Still the two events from the earlier calls; a call that ends in an exception is not
    // counted.
    EXPECT_EQ(m_sink.events.size(), 2);
}

} // namespace
