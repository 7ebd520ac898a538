/*
 * Drives the page that tells an account whether it may use the desktop app, with scripted actions
 * behind its buttons. Each test builds a shown page for one access answer, presses buttons by
 * click or key, and reads back texts, visibility, focus and the recorded calls. For the busy state
 * a request is held at the gate, the new answer is handed in through setAccess, and opening the
 * gate then ends the request. Tests that hold a request open the gate while their page still
 * exists.
 */
#include "desktop/auth/desktop_access_page.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "auth_page_fixture.h"
#include "widget_helpers.h"
#include "widgets/busy_button.h"
#include "widgets/desktop_button_spinner.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::child;
using dazz::test::focusedName;
using testing::ElementsAre;

namespace {

class DesktopAccessPageTest : public dazz::test::AuthPageTest
{
protected:
    // The page is shown because isVisible() is false for every child of a hidden window, which
    // would defeat the visibility checks. An empty access stands for a check that got no answer.
    std::unique_ptr<DesktopAccessPage> makePage(std::optional<DesktopAccess> access,
                                                QString email = u"ada@example.com"_s)
    {
        auto page = std::make_unique<DesktopAccessPage>(m_actions, std::move(email), access);
        page->resize(900, 700);
        page->show();
        return page;
    }

    static QString explanation(const QWidget &page)
    {
        return child<QLabel>(page, u"gateExplanation"_s)->text();
    }

    // A hidden label reads as an empty string, so one comparison covers both the text and whether
    // it is shown.
    static QString notice(const QWidget &page)
    {
        const auto *label = child<QLabel>(page, u"accessNotice"_s);
        return label->isVisible() ? label->text() : QString();
    }

    static QPushButton *button(const QWidget &page, const QString &name)
    {
        return child<QPushButton>(page, name);
    }
};

TEST_F(DesktopAccessPageTest, EachAnswerHasItsExplanationButtonsAndFocus)
{
    struct Case
    {
        const char *name;
        // Empty for the case where the access check itself failed.
        std::optional<DesktopAccess> access;
        QString explanation;
        bool requestShown;
        QString focused;
    };

    const std::vector<Case> cases{
        {"requested",
         DesktopAccess::Requested,
         u"Request received. We'll email ada@example.com when your access is ready."_s,
         false,
         u"checkAgainButton"_s},
        {"no answer",
         std::nullopt,
         u"We couldn't check your access. Check your internet connection and try again."_s,
         false,
         u"checkAgainButton"_s},
        {"none",
         DesktopAccess::None,
         u"DazzLoom for desktop is opening gradually. ada@example.com doesn't have access yet. "
         u"Request access and we'll let you in as soon as we can."_s,
         true,
         u"requestAccessButton"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = makePage(c.access);
        EXPECT_EQ(child<QLabel>(*page, u"gateTitle"_s)->text(), u"Desktop early access"_s);
        EXPECT_EQ(explanation(*page), c.explanation);
        EXPECT_EQ(button(*page, u"requestAccessButton"_s)->isVisible(), c.requestShown);
        EXPECT_TRUE(button(*page, u"checkAgainButton"_s)->isVisible());
        EXPECT_TRUE(button(*page, u"logoutButton"_s)->isVisible());
        // focusWidget() names the child that was last given the focus inside the page, so this
        // works even if the window system has not activated the window.
        EXPECT_EQ(page->focusWidget()->objectName(), c.focused);
    }
}

TEST_F(DesktopAccessPageTest, AnAccountWithoutEmailShowsAnEmptyAddress)
{
    const auto page = makePage(DesktopAccess::Requested, QString());
    // The two blanks in a row are the places around the empty address: the sentence keeps its form
    // and shows no placeholder.
    EXPECT_EQ(explanation(*page), u"Request received. We'll email  when your access is ready."_s);
}

TEST_F(DesktopAccessPageTest, RequestIsBusyUntilAnsweredThenShowsTheNewAnswer)
{
    const auto page = makePage(DesktopAccess::None);
    m_actions.script[u"requestDesktopAccess"_s].hold = true;
    // click() runs the request up to the gate before it returns, so the busy state can be checked
    // at once.
    button(*page, u"requestAccessButton"_s)->click();

    ASSERT_TRUE(page->isBusy());
    for (const QString &name : {u"requestAccessButton"_s, u"checkAgainButton"_s, u"logoutButton"_s})
        EXPECT_FALSE(button(*page, name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(child<BusyButton>(*page, u"requestAccessButton"_s)->spinner()->isVisible());
    // A disabled button ignores click(), so the list of calls still has its single entry.
    button(*page, u"requestAccessButton"_s)->click();
    EXPECT_THAT(m_actions.calls, ElementsAre(u"requestDesktopAccess"_s));

    // the state machine answers with a new state while the request is still running
    page->setAccess(u"ada@example.com"_s, DesktopAccess::Requested);
    // The new answer alone does not end the busy state; the end of the request does.
    EXPECT_TRUE(page->isBusy());
    // The request finishes inside this call, which is why the next lines need no event loop turn.
    m_actions.gate.open();
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(button(*page, u"requestAccessButton"_s)->isVisible());
    EXPECT_TRUE(button(*page, u"checkAgainButton"_s)->isEnabled());
    EXPECT_THAT(explanation(*page).toStdString(), testing::StartsWith("Request received."));
}

TEST_F(DesktopAccessPageTest, AFailedRequestShowsTheNoticeAndTheNextOneClearsIt)
{
    const auto page = makePage(DesktopAccess::None);
    // With an error and no hold the request has already failed when click() returns.
    m_actions.script[u"requestDesktopAccess"_s].error =
        std::make_exception_ptr(DesktopAccessException(u"status 503"_s));
    button(*page, u"requestAccessButton"_s)->click();
    EXPECT_EQ(notice(*page),
              u"The request didn't go through. Check your internet connection and try again."_s);
    EXPECT_FALSE(page->isBusy());
    EXPECT_TRUE(button(*page, u"requestAccessButton"_s)->isEnabled());
    EXPECT_THAT(explanation(*page).toStdString(), testing::StartsWith("DazzLoom for desktop"));
    EXPECT_EQ(m_logs.errors().size(), 1);

    // Hold without an error: the request is still pending at the next check, so the notice must
    // have gone when the request began and not when it succeeded.
    m_actions.script[u"requestDesktopAccess"_s] = {true, nullptr};
    button(*page, u"requestAccessButton"_s)->click();
    EXPECT_EQ(notice(*page), QString());
    // Lets the request end while the page is alive; otherwise the gate's destructor would resume
    // it after the page is gone.
    m_actions.gate.open();
}

TEST_F(DesktopAccessPageTest, CheckAgainAndLogoutGoToTheStartUp)
{
    // With no script both operations finish at once, so the page is no longer busy when the second
    // button is clicked.
    const auto page = makePage(std::nullopt);
    dazz::test::clickButton(button(*page, u"checkAgainButton"_s));
    dazz::test::clickButton(button(*page, u"logoutButton"_s));
    EXPECT_THAT(m_actions.calls, ElementsAre(u"checkDesktopAccessAgain"_s, u"logout"_s));
}

} // namespace

namespace {

// The widget of the page's window that has, or gets, the keyboard focus.
// "Request access" pressed with Enter: the focus stays in the card through the request and
// lands on the button that comes next.
TEST_F(DesktopAccessPageTest, FocusStaysInTheCardThroughARequest)
{
    struct Case
    {
        const char *name;
        // Read only for the case without an error; the failing case leaves it empty.
        std::optional<DesktopAccess> answer;
        std::exception_ptr error;
        QString focused;
    };

    const std::vector<Case> cases{
        {"requested", DesktopAccess::Requested, nullptr, u"checkAgainButton"_s},
        {"failed",
         std::nullopt,
         std::make_exception_ptr(DesktopAccessException(u"status 503"_s)),
         u"requestAccessButton"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = makePage(DesktopAccess::None);
        // the fixture's gate opens once: the failing request fails at once
        m_actions.script[u"requestDesktopAccess"_s] = {!c.error, c.error};
        ASSERT_EQ(focusedName(*page), u"requestAccessButton"_s);
        QTest::keyClick(page->focusWidget(), Qt::Key_Return);
        if (!c.error) {
            ASSERT_TRUE(page->isBusy());
            // The pressed button is disabled during the request, so the focus has to move, but it
            // may go no further than the page itself.
            EXPECT_TRUE(page->isAncestorOf(page->focusWidget())
                        || page->focusWidget() == page.get());
            // The answer arrives before the request ends. "Request access" is then hidden, and the
            // focus has to settle on "check again".
            page->setAccess(u"ada@example.com"_s, *c.answer);
            m_actions.gate.open();
        }
        EXPECT_FALSE(page->isBusy());
        EXPECT_EQ(focusedName(*page), c.focused);
        // The next case starts from an empty script.
        m_actions.script.clear();
    }
}

TEST_F(DesktopAccessPageTest, EnterPressesEachButtonAndTabVisitsOnlyThem)
{
    const auto page = makePage(DesktopAccess::None);
    QStringList visited;
    // Four stops for three buttons: the fourth has to be the first button again, which shows that
    // Tab goes round without stopping anywhere else.
    for (int i = 0; i < 4; ++i) {
        visited.append(focusedName(*page));
        QTest::keyClick(page->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_THAT(visited,
                ElementsAre(u"requestAccessButton"_s,
                            u"checkAgainButton"_s,
                            u"logoutButton"_s,
                            u"requestAccessButton"_s));
    for (const QString &name : {u"checkAgainButton"_s, u"logoutButton"_s}) {
        button(*page, name)->setFocus(Qt::TabFocusReason);
        // Key_Enter is the keypad key; the main Return key is used in the focus test above.
        QTest::keyClick(button(*page, name), Qt::Key_Enter);
    }
    EXPECT_THAT(m_actions.calls, ElementsAre(u"checkDesktopAccessAgain"_s, u"logout"_s));
}

} // namespace
