/*
 * Exercises the theme cubit, the tab shell and the deep link handling against in-memory fakes. The
 * fixture joins one shell and one links cubit to a fake clock and a recording analytics sink. A
 * test brings a link in through the fake source or hands it straight to the cubit, then passes the
 * cubit's state to the shell itself and checks the selected tab, the recorded events and the state
 * left behind. Nothing here connects the cubit to the shell, so without the handleDeepLinkState
 * call no tab changes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrl>

#include "blocs/app_tabs_shell.h"
#include "blocs/deep_links_cubit.h"
#include "blocs/theme_cubit.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "run_task.h"
#include "services/analytics_manager.h"
#include "start_up_fakes.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace dazz::test {
namespace {

TEST(ThemeCubitTest, ReadsAndStoresTheMode)
{
    struct Case
    {
        QString stored;
        ThemeMode mode;
    };

    // An unknown stored value falls back to the system mode: "sepia" gives ThemeMode::System, just
    // as "system" does.
    for (const Case &c : {Case{u"light"_s, ThemeMode::Light},
                          Case{u"dark"_s, ThemeMode::Dark},
                          Case{u"system"_s, ThemeMode::System},
                          Case{u"sepia"_s, ThemeMode::System}}) {
        SCOPED_TRACE(c.stored.toStdString());
        FakeClock clock;
        InMemoryPreferences store;
        // The value has to be in the store before the cubit is built, because the first
        // expectation reads the state its constructor leaves.
        store.seed(u"theme_mode"_s, c.stored);
        DazzSharedPreferences preferences(store, clock);
        runTask(preferences.initialize());
        ThemeCubit cubit(preferences);
        EXPECT_EQ(cubit.state(), c.mode);

        cubit.setThemeMode(ThemeMode::Dark);
        EXPECT_EQ(cubit.state(), ThemeMode::Dark);
        // The new mode must also reach the preferences in its stored spelling, or the choice would
        // be lost with the cubit.
        EXPECT_EQ(preferences.themeMode(), u"dark"_s);
    }
}

// Looks at the first parameter only and gives a null string for an event without parameters.
// std::get throws std::bad_variant_access when that value is not a QString, which fails the test.
QString valueOf(const AnalyticsParameters &parameters)
{
    return parameters.empty() ? QString() : std::get<QString>(parameters.front().second);
}

QStringList tabNames(const AppTabsShell &shell)
{
    QStringList names;
    for (const AppTab &tab : shell.tabs())
        names.append(tab.name);
    return names;
}

// A link source driven by the test: initial has to be set before initialize(), and calling onLink
// delivers a link. onLink is empty while nobody listens, and calling an empty std::function
// throws.
class FakeLinks final : public DeepLinkSource
{
public:
    std::optional<QString> initial;
    std::function<void(const QString &)> onLink;

    QCoro::Task<std::optional<QString>> initialLink() override { co_return initial; }

    // The second callback is dropped, so this fake cannot report a failing link stream.
    Subscription listenLinks(std::function<void(const QString &)> link,
                             std::function<void(const QString &)>) override
    {
        onLink = std::move(link);
        // The callback captures this, so the fake must outlive the subscription. Clearing onLink
        // is what makes the end of a subscription visible to a test.
        return Subscription([this] { onLink = nullptr; });
    }
};

// Accepts every address, so a link missing from launched was held back by the cubit and not by the
// launcher.
class RecordingLauncher final : public UrlLauncher
{
public:
    QStringList launched;

    bool canLaunch(const QUrl &) const override { return true; }

    QCoro::Task<> openExternally(QUrl url) override
    {
        launched.append(url.toString());
        co_return;
    }
};

// Members are declared in order of dependency: each object is built from ones above it.
// Destruction runs in reverse, so m_links goes before the source and launcher it was given.
class ShellStateTest : public ::testing::Test
{
protected:
    FakeClock m_clock;
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    AppTabsShell m_shell{m_analytics};
    FakeLinks m_source;
    RecordingLauncher m_launcher;
    DeepLinksCubit m_links{m_source, m_launcher};
};

TEST_F(ShellStateTest, StatsFlagKeepsTheSelectedTabByName)
{
    EXPECT_THAT(tabNames(m_shell),
                ElementsAre(u"projects"_s, u"colors"_s, u"wishlist"_s, u"settings"_s));
    m_shell.selectTab(3);
    m_sink.events.clear();

    EXPECT_TRUE(m_shell.setStatsEnabled(true));
    EXPECT_THAT(tabNames(m_shell),
                ElementsAre(u"projects"_s, u"colors"_s, u"wishlist"_s, u"stats"_s, u"settings"_s));
    // The stats tab is inserted at index 3, in front of settings, so the selected index has to
    // move from 3 to 4 to stay on the same tab.
    EXPECT_EQ(m_shell.selectedTab().name, u"settings"_s);

    // Index 3 now means stats, the tab that is about to disappear.
    m_shell.selectTab(3);
    m_sink.events.clear();
    EXPECT_TRUE(m_shell.setStatsEnabled(false));
    EXPECT_EQ(m_shell.selectedIndex(), 0); // stats went: the first tab, without an event
    EXPECT_THAT(m_sink.names(), IsEmpty());
    // The result tells whether the tabs changed, so repeating the same value gives false.
    EXPECT_FALSE(m_shell.setStatsEnabled(false));
    EXPECT_FALSE(m_shell.updateFlags(nullptr));
}

TEST_F(ShellStateTest, SelectingSendsSwitchTabOnlyOnChange)
{
    m_shell.setStatsEnabled(true);
    // The first tab is selected from the start, so this is no change and sends nothing.
    m_shell.selectTab(0);
    EXPECT_THAT(m_sink.names(), IsEmpty());

    m_shell.selectTab(3);
    EXPECT_THAT(m_sink.names(), ElementsAre(u"switch_tab"_s, u"stats_opened"_s));
    EXPECT_EQ(m_sink.events.front().second.front().first, u"tabId"_s);
}

TEST(ArgumentDeepLinksTest, StartLinkIsTheFirstAddressWithAScheme)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        std::optional<QString> link;
    };

    const Case cases[] = {
        {"no arguments", {}, std::nullopt},
        {"options only", {u"--verbose"_s, u"-x"_s}, std::nullopt},
        {"app link after an option",
         {u"--verbose"_s, u"dazzloom://open/tab_open/stats_tab"_s},
         u"dazzloom://open/tab_open/stats_tab"_s},
        {"first of two links",
         {u"https://dazzloom.app/promotion_id/7"_s, u"dazzloom://x/cart_open"_s},
         u"https://dazzloom.app/promotion_id/7"_s},
        {"a Windows path is no link", {u"C://Users/ada/kit.png"_s}, std::nullopt},
        {"no slashes after the scheme", {u"mailto:ada@example.com"_s}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ArgumentDeepLinks links(c.arguments);
        EXPECT_EQ(runTask(links.initialLink()), c.link);
    }
}

TEST(DeepLinkParsingTest, RecognisesTheAppForms)
{
    struct Case
    {
        QString link;
        std::optional<DeepLinkKind> kind;
        std::optional<QString> tab;
    };

    // The first form in the link decides the kind, and a later tab_open only replaces the tab:
    // cart_open alone leads to shop_tab, cart_open/tab_open/stats to stats. The form's name must
    // end at a slash or at the end of the link, so cart_openx and cart_open?x=1 are not
    // recognised.
    const Case cases[] = {
        {u"https://dazzloom.app/tab_open/colors"_s, DeepLinkKind::Tab, u"colors"_s},
        {u"https://dazzloom.app/cart_open"_s, DeepLinkKind::CartOpen, u"shop_tab"_s},
        {u"https://dazzloom.app/cart_open/x"_s, DeepLinkKind::CartOpen, u"shop_tab"_s},
        {u"https://dazzloom.app/cart_openx"_s, std::nullopt, std::nullopt},
        {u"https://dazzloom.app/cart_open?x=1"_s, std::nullopt, std::nullopt},
        {u"https://dazzloom.app/product_handle/kit-1"_s, DeepLinkKind::Product, u"shop_tab"_s},
        {u"https://dazzloom.app/cart_open/tab_open/stats"_s, DeepLinkKind::CartOpen, u"stats"_s},
        {u"https://dazzloom.app/product_handle/kit/tab_open/stats"_s,
         DeepLinkKind::Product,
         u"stats"_s},
        {u"dazzloom://promotion_id/spring"_s, DeepLinkKind::Promotion, std::nullopt},
        {u"https://example.com/about"_s, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        const DeepLink link = generateFromLink(c.link);
        // This has to be an assertion that stops the test: a link parsed where none is expected
        // would otherwise reach *c.kind on an empty optional.
        ASSERT_EQ(link != nullptr, c.kind.has_value());
        if (!link)
            continue;
        EXPECT_EQ(link->kind, *c.kind);
        EXPECT_EQ(link->tab, c.tab);
    }
}

TEST_F(ShellStateTest, TabLinkSelectsTheTabAndReturnsToIdle)
{
    fireAndForget(m_links.initialize(), u"links"_s);
    // Stops the test before the next line could call an empty std::function.
    ASSERT_TRUE(m_source.onLink);
    m_source.onLink(u"https://dazzloom.app/tab_open/settings"_s);
    m_shell.handleDeepLinkState(m_links.state(), m_links);

    EXPECT_EQ(m_shell.selectedTab().name, u"settings"_s);
    EXPECT_THAT(m_sink.names(), ElementsAre(u"switch_tab"_s));
    EXPECT_TRUE(std::holds_alternative<DeepLinksIdle>(m_links.state()));

    // the same link again is a new state; the tab is already selected, so no event
    m_source.onLink(u"https://dazzloom.app/tab_open/settings"_s);
    EXPECT_TRUE(std::holds_alternative<LinkAvailableNotOpened>(m_links.state()));
    m_shell.handleDeepLinkState(m_links.state(), m_links);
    EXPECT_THAT(m_sink.names(), ElementsAre(u"switch_tab"_s));
}

TEST_F(ShellStateTest, LinksNamingAbsentTabsAreStillProcessed)
{
    // Neither tab exists yet: cart_open leads to shop_tab, which the shell does not list, and
    // stats is missing while its flag is off.
    for (const QString &link : {u"https://dazzloom.app/cart_open"_s,
                                u"https://dazzloom.app/cart_open/tab_open/stats"_s}) {
        SCOPED_TRACE(link.toStdString());
        // The second pass starts from the LinkAvailableTabOpened state left by the first, so a new
        // link must be accepted there as well.
        m_links.onNewLinkReceived(link);
        m_shell.handleDeepLinkState(m_links.state(), m_links);
        EXPECT_EQ(m_shell.selectedIndex(), 0);
        EXPECT_TRUE(std::holds_alternative<LinkAvailableTabOpened>(m_links.state()));
    }
    m_shell.setStatsEnabled(true);
    m_links.onNewLinkReceived(u"https://dazzloom.app/cart_open/tab_open/stats"_s);
    m_shell.handleDeepLinkState(m_links.state(), m_links);
    EXPECT_EQ(m_shell.selectedTab().name, u"stats"_s);
    // Opened through a link, the stats event carries recap_link as its first parameter.
    EXPECT_EQ(valueOf(m_sink.only(u"stats_opened"_s)), u"recap_link"_s);
}

TEST_F(ShellStateTest, OnlyWebAddressesGoToTheSystem)
{
    m_links.onNewLinkReceived(u"https://example.com/about"_s);
    m_links.onNewLinkReceived(u"file:///etc/passwd"_s);
    m_links.onNewLinkReceived(u"ms-settings:privacy"_s);
    m_links.onNewLinkReceived(u"not a link at all"_s);

    // Of the four, only the https address is launched. None is an app link, so the state ends
    // idle.
    EXPECT_THAT(m_launcher.launched, ElementsAre(u"https://example.com/about"_s));
    EXPECT_TRUE(std::holds_alternative<DeepLinksIdle>(m_links.state()));
}

TEST_F(ShellStateTest, StartingLinkIsHandled)
{
    m_source.initial = u"https://dazzloom.app/tab_open/wishlist"_s;
    fireAndForget(m_links.initialize(), u"links"_s);
    EXPECT_TRUE(std::holds_alternative<LinkAvailableNotOpened>(m_links.state()));
    m_links.close();
    // Closing the cubit has to end its subscription, which the fake shows by an empty onLink.
    EXPECT_FALSE(m_source.onLink);
}

} // namespace
} // namespace dazz::test
