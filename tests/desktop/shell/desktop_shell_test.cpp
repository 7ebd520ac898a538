/*
 * Drives the desktop shell through clicks, keys, links and selection changes, and checks its
 * sidebar, pages and account entry. The fixture registers the feature flags and the selection in a
 * user scope, and makeShell places a shell with fake pages under a navigator in a window. The
 * flags request stays open until answerFlags releases a response, so a test can look at the tabs
 * before and after the stats flag arrives. Widgets are mostly found by object name, which ties
 * these tests to the names the shell sets. The last tests save screenshots of the shell and its
 * overlays in two languages.
 */
#include "desktop/shell/desktop_shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "blocs/deep_links_cubit.h"
#include "blocs/desktop_selection_cubit.h"
#include "blocs/start_up_actions.h"
#include "desktop/shell/desktop_sidebar.h"
#include "desktop/shell/sidebar_item.h"
#include "desktop/start_up/app_navigator.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/snack_bar.h"
#include "scripted_http_client.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "start_up_fakes.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "utils/user_scope.h"
#include "widget_helpers.h"
#include "widgets/desktop_shortcut.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace dazz::test {
namespace {

// A tab page with a search field that Ctrl+F focuses, as the real pages will have.
class FakePage final : public QWidget
{
public:
    explicit FakePage(const QString &title)
        : m_search(new QLineEdit(this))
    {
        auto *layout = new QVBoxLayout(this);
        auto *heading = new QLabel(title, this);
        setTextRole(heading, TextRole::HeadlineSmall);
        // The screenshot tests find their overlay anchor by this name.
        m_search->setObjectName(u"search"_s);
        layout->addWidget(heading);
        layout->addWidget(m_search);
        layout->addStretch();
        // Each page binds the same key, so the counter shows which page a key press reached.
        bindDesktopShortcut(this, Qt::Key_F, [this] {
            ++searches;
            m_search->setFocus();
        });
    }

    int searches = 0;

private:
    QLineEdit *m_search;
};

// Counts logouts; the other actions finish at once without effect. The co_return in an otherwise
// empty body is what makes it a coroutine.
class LogoutActions final : public StartUpActions
{
public:
    int logouts = 0;

    QCoro::Task<> login(QString, QString) override { co_return; }

    QCoro::Task<> createAccount(QString, QString) override { co_return; }

    QCoro::Task<> logout() override
    {
        // A QCoro task starts running when it is called, so the count rises during the click that
        // asks for the logout.
        ++logouts;
        co_return;
    }

    QCoro::Task<> deleteAccount() override { co_return; }

    QCoro::Task<> requestDesktopAccess() override { co_return; }

    QCoro::Task<> checkDesktopAccessAgain() override { co_return; }

    QCoro::Task<> retryToSignInAndContinueInitialization() override { co_return; }
};

// Delivers no link at start and keeps neither callback. Tests that need a link pass it straight to
// the cubit.
class FakeLinkSource final : public DeepLinkSource
{
public:
    QCoro::Task<std::optional<QString>> initialLink() override { co_return std::nullopt; }

    Subscription listenLinks(std::function<void(const QString &)>,
                             std::function<void(const QString &)>) override
    {
        return {};
    }
};

// Refuses every address, so no test can open a browser.
class NoLauncher final : public UrlLauncher
{
public:
    bool canLaunch(const QUrl &) const override { return false; }

    QCoro::Task<> openExternally(QUrl) override { co_return; }
};

DesktopPages fakePages(const QStringList &names)
{
    DesktopPages pages;
    for (const QString &name : names) {
        DesktopPage page;
        page.tabName = name;
        // The name is captured by value because the shell calls this factory later, when the loop
        // variable is gone.
        page.page = [name](DesktopPageContext &) { return new FakePage(name); };
        // Just this page brings a sidebar panel, so switching to and from it shows whether the
        // panel follows the page.
        if (name == u"colors"_s) {
            page.sidebarPanel = [](DesktopPageContext &) {
                return new QLabel(u"Colour filters"_s);
            };
        }
        pages.append(page);
    }
    return pages;
}

// The order matters to tests that select by index. While stats is hidden, settings has index 3;
// once stats is shown, it has index 4.
const QStringList kAllTabs{u"projects"_s, u"colors"_s, u"wishlist"_s, u"stats"_s, u"settings"_s};

class DesktopShellTest : public ::testing::Test
{
protected:
    DesktopShellTest()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        // Both factories are registered before any shell exists, because the shell takes its scope
        // and gets these services from there.
        m_scope.registerFactory<FeatureFlags>([this](UserScope &s) {
            FeatureFlagsEnvironment environment;
            environment.http = &m_flagsHttp;
            environment.apiHost = u"http://127.0.0.1:1"_s;
            return FeatureFlags::start(false, s.userId(), environment);
        });
        m_scope.registerFactory<DesktopSelectionCubit>(
            [](UserScope &) { return std::make_unique<DesktopSelectionCubit>(); });
    }

    // The order is fixed: the window goes first and takes the shell with it, while the scope and
    // services it uses are still there. Deleting a null window is harmless.
    ~DesktopShellTest() override
    {
        delete m_window;
        // the flags' request ends before the flags go
        m_flagsHttp.release(HttpResponse{503, {}, {}, {}});
        m_scope.end();
    }

    // The shell as the app holds it: under the navigator, in a window with a root layer.
    DesktopShell &makeShell(const QStringList &pages = kAllTabs, StartUpActions *actions = nullptr)
    {
        DesktopShellServices services;
        services.analytics = &m_analytics;
        services.deepLinks = &m_links;
        services.actions = actions;
        services.accountEmail = [] { return u"ada.lovelace@example.com"_s; };
        services.pages = fakePages(pages);
        m_shell = new DesktopShell(m_scope, std::move(services), m_locale);
        m_window = new QWidget;
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = new AppNavigator(m_shell, m_clock, m_locale, {}, m_window);
        layout->addWidget(m_navigator);
        // Created after the navigator, so the overlays and snack bars stack above it: Qt places a
        // later sibling over the earlier ones.
        new OverlayLayer(m_window);
        new SnackBarHost(m_window);
        m_window->resize(1280, 720);
        m_window->show();
        // Without an active window there would be no focus widget, and the key tests send their
        // keys to it.
        QApplication::setActiveWindow(m_window);
        settle();
        return *m_shell;
    }

    QStringList sidebarLabels() const
    {
        QStringList labels;
        for (const SidebarItem *item : m_shell->sidebar().tabItems())
            labels.append(item->label());
        return labels;
    }

    // The page really on display. Tests compare it with the selected tab, since the two could
    // drift apart.
    QWidget *shownPage() const
    {
        return child<QStackedWidget>(*m_shell, u"shellPages"_s)->currentWidget();
    }

    // Without stats the answer leaves the flag out altogether instead of setting it to false.
    void answerFlags(bool stats)
    {
        const QByteArray body = stats ? R"({"features":{"dazzloom-stats":{"defaultValue":true}}})"
                                      : R"({"features":{}})";
        m_flagsHttp.release(HttpResponse{200, {}, body, {}});
        settle();
    }

    FakeClock m_clock;
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    // Declared above m_scope, so it outlives the flags that send their request through it.
    ScriptedHttpClient m_flagsHttp; // answers when the test says so
    FakeLinkSource m_source;
    NoLauncher m_launcher;
    DeepLinksCubit m_links{m_source, m_launcher};
    UserScope m_scope{u"alice"_s};
    // None of these three is owned on its own: the shell and the navigator go with the window,
    // which the destructor deletes.
    DesktopShell *m_shell = nullptr;
    AppNavigator *m_navigator = nullptr;
    QWidget *m_window = nullptr;
};

TEST_F(DesktopShellTest, StatsJoinsBeforeSettingsAndTheShownPageStays)
{
    makeShell();
    EXPECT_THAT(sidebarLabels(),
                ElementsAre(u"Projects"_s, u"Colors"_s, u"Wishlist"_s, u"Settings"_s));
    EXPECT_EQ(child<QLabel>(*m_shell, u"sidebarTitle"_s)->text(), u"DazzLoom"_s);
    // Settings has index 3 here because stats is not shown yet.
    m_shell->selectTab(3);
    // Kept to prove later that the same widget is still shown, not a rebuilt one.
    QWidget *settings = shownPage();
    ASSERT_EQ(settings, m_shell->page(u"settings"_s));

    answerFlags(true);

    EXPECT_THAT(sidebarLabels(),
                ElementsAre(u"Projects"_s, u"Colors"_s, u"Wishlist"_s, u"Stats"_s, u"Settings"_s));
    // Stats has now taken index 3 and settings has moved to 4. A selection remembered by index
    // alone would have jumped to stats.
    EXPECT_EQ(m_shell->tabs().selectedTab().name, u"settings"_s);
    EXPECT_EQ(shownPage(), settings);
    EXPECT_TRUE(m_shell->sidebar().tabItems().at(4)->isSelected());
    EXPECT_NE(m_shell->page(u"stats"_s), nullptr);
}

TEST_F(DesktopShellTest, TabsWithoutAPageAreLeftOut)
{
    makeShell({u"projects"_s, u"wishlist"_s, u"stats"_s});
    answerFlags(true);
    EXPECT_THAT(sidebarLabels(), ElementsAre(u"Projects"_s, u"Wishlist"_s, u"Stats"_s));
    // a tab link sees only the shown tabs
    m_links.onNewLinkReceived(u"dazzloom://open/tab_open/wishlist"_s);
    // Wishlist is second among the three shown tabs, hence index 1; counted over the full list it
    // would be 2.
    EXPECT_EQ(m_shell->tabs().selectedIndex(), 1);
    EXPECT_EQ(shownPage(), m_shell->page(u"wishlist"_s));
}

TEST_F(DesktopShellTest, SelectedKitPicksItsTabOnceAndClearingKeepsIt)
{
    makeShell();
    auto &selection = m_scope.get<DesktopSelectionCubit>();
    // The flag `true` marks a wishlist entry, so the shell has to leave projects, and that switch
    // is recorded once.
    selection.select(u"kit-1"_s, true);
    EXPECT_EQ(m_shell->tabs().selectedTab().name, u"wishlist"_s);
    EXPECT_THAT(m_sink.names(), ElementsAre(u"switch_tab"_s));
    const AnalyticsParameters switched = m_sink.only(u"switch_tab"_s);
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched.front().first, u"tabId"_s);
    EXPECT_EQ(switched.front().second, AnalyticsValue(u"wishlist"_s));

    selection.select(u"kit-2"_s, true); // already on the wishlist
    selection.clear();
    EXPECT_EQ(m_shell->tabs().selectedTab().name, u"wishlist"_s);
    // Still the one event from the first selection: picking another kit of the shown list and
    // clearing the selection switch no tab.
    EXPECT_EQ(m_sink.events.size(), 1u);

    selection.select(u"kit-3"_s, false);
    EXPECT_EQ(m_shell->tabs().selectedTab().name, u"projects"_s);
    EXPECT_EQ(shownPage(), m_shell->page(u"projects"_s));
}

TEST_F(DesktopShellTest, AfterASidebarClickThePagesShortcutWorks)
{
    makeShell();
    auto *colors = child<SidebarItem>(*m_shell, u"sidebarItem:colors"_s);
    QTest::mouseClick(colors, Qt::LeftButton);
    auto *page = static_cast<FakePage *>(m_shell->page(u"colors"_s));
    ASSERT_EQ(shownPage(), page);
    // The focus may land on the page or on a widget inside it; either way the page's shortcut can
    // be reached.
    EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == page);
    EXPECT_EQ(colors->focusPolicy(), Qt::TabFocus) << "a click does not take the focus";

    // The shortcut has to answer to both modifiers, so the two presses make a count of 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::MetaModifier);
    EXPECT_EQ(page->searches, 2);
    // The hidden projects page binds the same key and must not react to it.
    EXPECT_EQ(static_cast<FakePage *>(m_shell->page(u"projects"_s))->searches, 0);
}

TEST_F(DesktopShellTest, TabReachesTheSidebarEntriesAndTheirKeysSwitchThePage)
{
    makeShell();
    // Presses Tab until the named widget has the focus. The limit of 40 ends the loop if the name
    // is never reached, and the return value then is false.
    const auto tabTo = [](const QString &name) {
        for (int i = 0; i < 40 && QApplication::focusWidget()->objectName() != name; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget()->objectName() == name;
    };
    ASSERT_TRUE(tabTo(u"sidebarItem:colors"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QWidget *colors = m_shell->page(u"colors"_s);
    ASSERT_EQ(shownPage(), colors);
    EXPECT_TRUE(colors->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == colors)
        << "the page's keys work at once";

    // The focus is inside the colors page now, so this walk leaves the page and has to come back
    // round to the sidebar.
    ASSERT_TRUE(tabTo(u"accountFooter"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(shownPage(), m_shell->page(u"settings"_s));
}

TEST_F(DesktopShellTest, FiltersPanelShowsOnlyWithItsPage)
{
    makeShell();
    auto *filters = child<QWidget>(*m_shell, u"sidebarFilters"_s);
    EXPECT_FALSE(filters->isVisible());
    m_shell->selectTab(1);
    EXPECT_TRUE(filters->isVisible());
    auto *account = child<SidebarItem>(*m_shell, u"accountFooter"_s);
    // QRect::bottom() is top + height - 1, which explains the extra 1 beside the 8-pixel margin:
    // in a sidebar 720 high the entry's bottom is 711.
    EXPECT_EQ(account->geometry().bottom(), m_shell->sidebar().height() - 8 - 1);
    m_shell->selectTab(2);
    EXPECT_FALSE(filters->isVisible());
    // The account entry must stay in place when the panel above it disappears.
    EXPECT_EQ(account->geometry().bottom(), m_shell->sidebar().height() - 8 - 1);
}

TEST_F(DesktopShellTest, AccountEntryOpensSettingsOrAsksToSignOut)
{
    makeShell();
    QTest::mouseClick(child<SidebarItem>(*m_shell, u"accountFooter"_s), Qt::LeftButton);
    EXPECT_EQ(m_shell->tabs().selectedTab().name, u"settings"_s);

    // without a settings page the entry keeps the sign-out within reach
    delete m_window;
    // Cleared so that the destructor cannot delete the old window a second time if no new one gets
    // built.
    m_window = nullptr;
    LogoutActions actions;
    // With projects as the only page there is no settings tab to open, so the click has to ask
    // about signing out instead.
    makeShell({u"projects"_s}, &actions);
    QTest::mouseClick(child<SidebarItem>(*m_shell, u"accountFooter"_s), Qt::LeftButton);
    // Searching below the window finds the dialog because it is a child there, which isWindow()
    // confirms further down.
    auto *question = m_window->findChild<QDialog *>(u"confirmLogoutDialog"_s);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(child<QLabel>(*question, u"confirmLogoutTitle"_s)->text(),
              u"Are you sure you want to logout?"_s);
    // asked in the window like the other questions, not in a window of its own
    EXPECT_FALSE(question->isWindow());
    EXPECT_TRUE(question->isVisible());
    QTest::mouseClick(child<QPushButton>(*question, u"yesButton"_s), Qt::LeftButton);
    EXPECT_EQ(actions.logouts, 1);
}

TEST_F(DesktopShellTest, NothingOverlapsAtTheSmallestWindow)
{
    makeShell();
    // Colors is chosen because its filters panel makes the sidebar as full as it gets with these
    // pages.
    m_shell->selectTab(1);
    m_window->resize(900, 600);
    settle();
    // The width must come out as exactly the minimum, while the height may be larger if the
    // content needs more.
    EXPECT_EQ(m_window->width(), kDesktopMinimumWindowSize.width()) << "no narrower";
    EXPECT_GE(m_window->height(), kDesktopMinimumWindowSize.height()) << "no lower";
    const QRect sidebar = m_shell->sidebar().geometry();
    const QRect pages = child<QStackedWidget>(*m_shell, u"shellPages"_s)->geometry();
    EXPECT_EQ(sidebar.width(), DesktopSidebar::kWidth);
    // QRect::right() is the last pixel inside the sidebar. If that is x, the divider is x + 1 and
    // the pages start at x + 2.
    EXPECT_EQ(pages.left(), sidebar.right() + 2); // after the 1-px divider
    EXPECT_EQ(pages.right(), kDesktopMinimumWindowSize.width() - 1);
    // Starts as a null rectangle, which intersects nothing, so the first entry passes. After that
    // each entry is compared with the one before it.
    QRect previous;
    for (const SidebarItem *item : m_shell->sidebar().tabItems()) {
        EXPECT_FALSE(item->geometry().intersects(previous));
        previous = item->geometry();
    }
    EXPECT_FALSE(child<QWidget>(*m_shell, u"sidebarFilters"_s)
                     ->geometry()
                     .intersects(child<SidebarItem>(*m_shell, u"accountFooter"_s)->geometry()));
}

class DesktopShellScreenshotTest : public DesktopShellTest
{
protected:
    void shoot(const QString &language)
    {
        // Set before the shell is built, so its texts are in the wanted language from the start.
        m_locale.setLocale(language);
        makeShell();
        // The flag is answered before the pictures are taken, so they include the stats entry.
        answerFlags(true);
        m_shell->selectTab(1);
        writeScreenshot(*m_window, u"desktop_shell"_s, language);

        auto *anchor = m_shell->page(u"colors"_s)->findChild<QLineEdit *>(u"search"_s);
        // The callback clears earlier overlays and creates new widgets each time it runs, so
        // repeated runs do not stack popovers or reuse a deleted label.
        writeScreenshot(*m_window, u"desktop_popover"_s, language, [&] {
            OverlayLayer::root(anchor)->popAll();
            auto *list = new QLabel(u"EUR  Euro\nUSD  US Dollar\nGBP  Pound Sterling"_s);
            list->setContentsMargins(16, 12, 16, 12);
            openDesktopPopover(
                anchor, [list] { return new DesktopPopoverCard(320, list); }, true);
        });
        // The popover is cleared through the root layer, while the sheet and the dialog below are
        // cleared through the layer nearest to the anchor.
        OverlayLayer::root(anchor)->popAll();

        writeScreenshot(*m_window, u"desktop_page_sheet"_s, language, [&] {
            OverlayLayer::nearest(anchor)->popAll();
            auto *page = new FakePage(m_locale.localizations().changePassword());
            openDesktopPageSheet(anchor, QSize(480, 340), page, u"Change Password Page"_s);
        });
        // Closed here so that the sheet does not show up behind the dialog in the next picture.
        OverlayLayer::nearest(anchor)->popAll();

        writeScreenshot(*m_window, u"desktop_page_dialog"_s, language, [&] {
            OverlayLayer::nearest(anchor)->popAll();
            auto *content = new QLabel(m_locale.localizations().appTitle());
            content->setContentsMargins(24, 24, 24, 24);
            // A label alone would be as small as its text; the minimum size gives the dialog a
            // realistic area.
            content->setMinimumSize(420, 300);
            content->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            openDesktopPageDialog(
                anchor, [content] { return content; }, u"Add Leftovers"_s);
            // Shown from inside the dialog, so the picture has a snack bar and a dialog at the
            // same time.
            showSnackBar(content, m_locale.localizations().undo(), SnackBarAction{u"OK"_s, {}});
        });
        OverlayLayer::nearest(anchor)->popAll();
    }
};

TEST_F(DesktopShellScreenshotTest, English)
{
    shoot(u"en"_s);
}

TEST_F(DesktopShellScreenshotTest, German)
{
    shoot(u"de"_s);
}

} // namespace
} // namespace dazz::test
