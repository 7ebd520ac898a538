/*
 * Drives the desktop settings page through clicks and keys, then checks what reaches the stored
 * preferences, the analytics events, the URL launcher and the screen. The fixture puts the
 * account, projects, stock and flag services into one user scope and fills a services struct with
 * fakes. A test seeds its data, builds the page, acts on a control, lets pending work run with
 * settle() or pumpUntil(), and then looks up widgets by object name. The flag answer and the
 * package information are held back until a test releases them, so states before and after their
 * arrival can both be checked.
 */
#include "desktop/settings/desktop_settings_page.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "blocs/theme_cubit.h"
#include "desktop/settings/currency_picker.h"
#include "desktop/settings/older_kits_dialog.h"
#include "desktop/settings/segmented_control.h"
#include "desktop/settings/settings_controls.h"
#include "desktop/settings/settings_options.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop/shell/desktop_sidebar.h"
#include "desktop/shell/sidebar_item.h"
#include "l10n/app_localizations.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository_powersync.h"
#include "services/feature_flags.h"
#include "settings_test_support.h"
#include "styles/theme_applier.h"
#include "utils/url_launcher.h"
#include "utils/user_scope.h"

using namespace dazz;
using namespace dazz::test;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Stands in for the browser: it keeps every URL it is asked to open and can be told to fail.
class OpenedUrls final : public UrlLauncher
{
public:
    bool canLaunch(const QUrl &) const override { return true; }

    QCoro::Task<> openExternally(QUrl url) override
    {
        // Noted before the failure check, so a failed try counts as well. The test for a social
        // page that does not open relies on this to see exactly one try.
        opened.append(url);
        // Thrown inside a coroutine, so the error travels in the returned task and surfaces where
        // the caller awaits it, not at the call.
        if (fails)
            throw UrlLaunchError(u"no browser"_s);
        co_return;
    }

    QList<QUrl> opened;
    bool fails = false;
};

// The texts of every visible label and button under `root`, in widget order.
QStringList visibleTexts(const QWidget &root)
{
    QStringList texts;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        // Visibility is judged relative to `root`, so the result does not depend on whether `root`
        // itself or its window is on screen.
        if (!widget->isVisibleTo(&root))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget);
            label && !label->text().isEmpty())
            texts.append(label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
                 button && !button->text().isEmpty())
            texts.append(button->text());
    }
    return texts;
}

// Holds the page together with everything it refers to. m_page is a plain pointer to a widget that
// Qt also owns through its parent, so a test that lets something else destroy the page has to set
// m_page to null first, or TearDown() deletes it twice.
class DesktopSettingsPageTest : public SettingsTestBase
{
protected:
    void SetUp() override
    {
        SettingsTestBase::SetUp();
        // The address given here is the one the account row shows as its title.
        m_auth.user = AuthUser{u"ada-uid"_s, u"ada@example.com"_s, false, {u"password"_s}};
        runTask(m_users.signIn(u"ada@example.com"_s, u"secret"_s));
        // Taken now because the factory below moves m_account into the scope. The pointer is good
        // only as long as the scope keeps the preferences alive.
        m_accountView = m_account.get();
        // Can deliver only once: the first call moves m_account away, and a second one would hand
        // out an empty pointer.
        m_scope.registerFactory<AccountPreferences>(
            [this](UserScope &) { return std::move(m_account); },
            [](AccountPreferences &preferences) { preferences.dispose(); });
        m_scope.registerFactory<ProjectsRepository>(
            [this](UserScope &) { return std::make_unique<PowerSyncProjectsRepository>(m_db); },
            [](ProjectsRepository &repository) { repository.dispose(); });
        m_scope.registerFactory<DrillsStockRepository>(
            [this](UserScope &) { return std::make_unique<PowerSyncDrillsStockRepository>(m_db); },
            [](DrillsStockRepository &repository) { repository.dispose(); });
        m_scope.registerFactory<FeatureFlags>(
            [this](UserScope &s) {
                FeatureFlagsEnvironment environment;
                // This client has its own script, apart from m_http, so answering the flag request
                // leaves the account requests alone.
                environment.http = &m_flagsHttp;
                environment.apiHost = u"http://127.0.0.1:1"_s;
                return FeatureFlags::start(false, s.userId(), environment);
            },
            [](FeatureFlags &flags) { flags.dispose(); });
        m_services.theme = &m_theme;
        m_services.preferences = &m_preferences;
        m_services.analytics = &m_analytics;
        m_services.users = &m_users;
        m_services.actions = &m_actions;
        m_services.urlLauncher = &m_launcher;
        m_services.supportEmail = u"support@example.com"_s;
        m_services.socialPageAppUrl = u"fb://page/1"_s;
        m_services.socialPageUrl = u"https://www.example.com/page"_s;
        m_services.packageInfo = [this]() -> QCoro::Task<std::optional<PackageInfo>> {
            // Holds the version back until the gate opens, which lets a test look at the page
            // while the version is still unknown.
            co_await m_versionGate.wait();
            co_return PackageInfo{u"1.9.1"_s, u"125"_s};
        };
        m_services.exportOpenerFor =
            [this](UserScope &scope, QWidget *, const QString &source) -> SettingsOpener {
            // An empty opener means that no export is on offer. The flag is read at each call, so
            // asking again after the flags have arrived can give another answer.
            if (!scope.get<FeatureFlags>().isOn(kCollectionExportFlag))
                return {};
            // Only notes the source it was opened from; no export page is built in these tests.
            return [this, source](QWidget *) { m_exportOpened.append(source); };
        };
    }

    // The order matters. The page goes first, so the late answers no longer meet a live page; then
    // both held answers are released and settle() lets the waiting tasks finish while the scope
    // and the fakes still exist. Only after that do the scope, the theme and the base fixture end.
    void TearDown() override
    {
        delete m_page;
        m_page = nullptr;
        // Runs after every test, including those where answerFlags() has already answered.
        m_flagsHttp.release(HttpResponse{503, {}, {}, {}});
        m_versionGate.open();
        settle();
        m_scope.end();
        m_theme.close();
        SettingsTestBase::TearDown();
    }

    // Anything the page should find at its start, such as stored values or kits, has to be in
    // place before this call. The page is shown too, because several checks need laid-out, visible
    // widgets.
    DesktopSettingsPage &makePage()
    {
        m_page = new DesktopSettingsPage(m_scope, m_locale, m_services);
        m_layout->addWidget(m_page);
        showWindow();
        // Drops the events from setting up and showing the page, so the exact event lists in the
        // tests hold only what their own actions caused.
        m_events.events.clear();
        return *m_page;
    }

    // Answers the held flag request with success. The tests call it after makePage(), so the page
    // first appears without its flags and then has to react to them.
    void answerFlags(bool exportOn)
    {
        const QByteArray body =
            exportOn ? R"({"features":{"dazzloom-collection-export":{"defaultValue":true}}})"
                     : R"({"features":{}})";
        m_flagsHttp.release(HttpResponse{200, {}, body, {}});
        settle();
    }

    // Looks below m_page, so it needs a page that exists.
    template <typename T>
    T *find(const QString &name) const
    {
        return child<T>(*m_page, name);
    }

    SettingRow *row(const QString &name) const { return find<SettingRow>(name); }

    // Gives the rows in the order they appear on screen. findChildren() follows the order of the
    // child lists, which need not match the layout, so the rows are filtered by visibility and
    // sorted by their y position.
    QList<SettingRow *> accountRows() const
    {
        QList<SettingRow *> rows;
        for (SettingRow *each :
             find<SettingsCard>(u"accountCard"_s)->findChildren<SettingRow *>()) {
            if (each->isVisibleTo(m_page))
                rows.append(each);
        }
        std::sort(rows.begin(), rows.end(), [](const QWidget *a, const QWidget *b) {
            return a->y() < b->y();
        });
        return rows;
    }

    // Picks by the text the menu shows at that moment, so the system choice needs its label in the
    // current language, while the languages keep their own names. It returns void because
    // ASSERT_NE and FAIL need that; a failure here ends this helper, not the calling test.
    void chooseLanguage(const QString &label)
    {
        auto *control = find<MenuControl>(u"languageControl"_s);
        control->click();
        QMenu *menu = control->menu();
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions()) {
            if (action->text() == label) {
                // trigger() runs the choice without closing the open menu, so the menu is closed
                // by hand before the language change settles.
                action->trigger();
                menu->close();
                settle();
                return;
            }
        }
        FAIL() << "no menu item " << label.toStdString();
    }

    // True when the window's overlay layer holds nothing at all, not just no currency popover. The
    // layer is used unchecked, so the tests ask only after they have opened a popover.
    bool popoverClosed() const { return m_window->findChild<OverlayLayer *>()->isEmpty(); }

    // Gives null when no popover came up, so callers assert on the result before they use it.
    CurrencyPickerList *openCurrencyPicker()
    {
        find<QAbstractButton>(u"currencyControl"_s)->click();
        settle();
        return m_window->findChild<CurrencyPickerList *>();
    }

    ThemeCubit m_theme{m_preferences};
    FakeAuthClient m_auth;
    ScriptedHttpClient m_http;
    NoEvents m_accountEvents;
    // Built from references to the three members above, which therefore have to be declared before
    // it.
    UserRepository m_users{m_auth, m_http, u"http://127.0.0.1:1"_s, m_accountEvents};
    FakeStartUpActions m_actions;
    OpenedUrls m_launcher;
    ScriptedHttpClient m_flagsHttp;
    Gate m_versionGate;
    QStringList m_exportOpened;
    // The id is also part of the key of the preferences row: the test for a synced default updates
    // 'abc:preferences' in the database.
    UserScope m_scope{u"abc"_s};
    SettingsServices m_services;
    // The same object as the scope's AccountPreferences, kept for reading the default currency
    // without asking the scope.
    AccountPreferences *m_accountView = nullptr;
    DesktopSettingsPage *m_page = nullptr;
};

// The segments stand for system, light and dark at 0, 1 and 2, and the row's icon follows the
// choice.
TEST_F(DesktopSettingsPageTest, ThemeSegmentsWriteOnlyRealChanges)
{
    m_theme.setThemeMode(ThemeMode::Light);
    makePage();
    auto *control = find<SegmentedControl>(u"themeControl"_s);
    EXPECT_EQ(control->selected(), 1);
    EXPECT_EQ(row(u"themeRow"_s)->iconLabel()->iconName(), u"light_mode"_s);
    // A marker put into the store behind the theme's back. If clicking the current segment wrote
    // anything, even the same mode, the marker would be replaced by "light".
    m_store.seed(u"theme_mode"_s, u"untouched"_s);

    control->segment(1)->click(); // the current one
    EXPECT_THAT(m_events.named(u"theme_changed"_s), IsEmpty());
    EXPECT_EQ(m_preferences.themeMode(), u"untouched"_s);
    EXPECT_EQ(control->selected(), 1);

    control->segment(0)->click();
    EXPECT_EQ(m_theme.state(), ThemeMode::System);
    EXPECT_EQ(m_preferences.themeMode(), u"system"_s);
    EXPECT_THAT(m_events.named(u"theme_changed"_s), ElementsAre(u"theme_changed theme=system"_s));
    EXPECT_EQ(row(u"themeRow"_s)->iconLabel()->iconName(), u"brightness_auto"_s);
    control->segment(2)->click();
    EXPECT_EQ(row(u"themeRow"_s)->iconLabel()->iconName(), u"dark_mode"_s);
    EXPECT_EQ(control->selected(), 2);
}

// "Unchanged" is judged against the stored choice, and an empty store counts as the system
// default. Choosing that must not create a stored value.
TEST_F(DesktopSettingsPageTest, LanguageUnchangedChoicesDoNothing)
{
    makePage();
    chooseLanguage(u"System Default"_s); // nothing stored: the same
    EXPECT_THAT(m_events.named(u"language_changed"_s), IsEmpty());
    EXPECT_FALSE(m_store.value(u"selected_language"_s).has_value());

    chooseLanguage(u"Français"_s);
    EXPECT_EQ(m_preferences.selectedLanguage(), u"fr"_s);
    EXPECT_EQ(m_locale.languageCode(), u"fr"_s);
    // Forgets the event of the first, real change, so the next check sees only the repeated
    // choice.
    m_events.events.clear();
    chooseLanguage(u"Français"_s);
    EXPECT_THAT(m_events.named(u"language_changed"_s), IsEmpty());
}

// The unknown code "xx" is shown as the system default but is still stored. Choosing the system
// default therefore counts as a change: it removes the stored value and sends an event, unlike the
// same choice with an empty store.
TEST_F(DesktopSettingsPageTest, UnknownStoredLanguageShowsSystemDefaultAndCanBeCleared)
{
    m_store.seed(u"selected_language"_s, u"xx"_s);
    makePage();
    EXPECT_EQ(find<MenuControl>(u"languageControl"_s)->label(), u"System Default"_s);
    chooseLanguage(u"System Default"_s);
    EXPECT_EQ(m_preferences.selectedLanguage(), std::nullopt);
    EXPECT_THAT(m_events.named(u"language_changed"_s),
                ElementsAre(u"language_changed language=system"_s));
}

TEST_F(DesktopSettingsPageTest, GermanAtOnceWithTheFixedTextsKept)
{
    makePage();
    // Read before the switch to German, so the later comparison shows whether the names survived
    // it. Entry 0 is the row title and the menu labels follow.
    const QStringList fixed = [] {
        QStringList labels{languageRowTitle()};
        for (const LanguageOption &option : LanguageOption::options())
            labels.append(option.label);
        return labels;
    }();
    chooseLanguage(u"Deutsch"_s);
    EXPECT_THAT(m_events.named(u"language_changed"_s),
                ElementsAre(u"language_changed language=de"_s));
    EXPECT_EQ(m_locale.languageCode(), u"de"_s);
    EXPECT_EQ(row(u"languageRow"_s)->titleLabel()->text(), u"Language"_s);
    EXPECT_EQ(find<MenuControl>(u"languageControl"_s)->label(), u"Deutsch"_s);
    auto *control = find<MenuControl>(u"languageControl"_s);
    // Opened so that the menu's present entries can be read; it is closed again without a choice.
    control->click();
    QStringList menuLabels;
    for (QAction *action : control->menu()->actions())
        menuLabels.append(action->text());
    control->menu()->close();
    // each language keeps its own name; the system choice reads in German
    QStringList expected = fixed.mid(1);
    // The first menu entry is the system choice, the only one expected to be translated.
    expected.first() = u"Systemstandard"_s;
    EXPECT_EQ(menuLabels, expected);

    // the live page shows exactly what a page built in German shows
    const QStringList live = visibleTexts(*m_page);
    // Built after the switch, so all its texts come from German from the start. Any label the live
    // page forgot to update shows up as a difference between the two lists.
    auto *fresh = new DesktopSettingsPage(m_scope, m_locale, m_services);
    m_layout->addWidget(fresh);
    settle();
    EXPECT_EQ(live, visibleTexts(*fresh));
    // m_page still points at the first page, so TearDown() would not delete this one.
    delete fresh;
    // The comparison above would also pass if both pages had stayed English, so a few texts are
    // checked on their own.
    EXPECT_TRUE(live.contains(m_locale.localizations().defaultCurrency()));
    EXPECT_FALSE(live.contains(u"Default currency"_s));
    EXPECT_FALSE(live.contains(u"Change Password"_s));
}

// Runs the page inside the real shell to see that a language chosen on the page reaches the
// sidebar around it. Only one page is registered, so the sidebar has a single label to compare.
TEST_F(DesktopSettingsPageTest, EveryLanguageShowsItsOwnSettingsLabelInTheSidebar)
{
    DesktopShellServices shellServices;
    shellServices.analytics = &m_analytics;
    shellServices.pages.append({u"settings"_s,
                                [this](DesktopPageContext &) -> QWidget * {
                                    // Kept in m_page so that find() and chooseLanguage() work on a
                                    // page that the shell creates.
                                    m_page = new DesktopSettingsPage(m_scope, m_locale, m_services);
                                    return m_page;
                                },
                                {}});
    auto *shell = new DesktopShell(m_scope, std::move(shellServices), m_locale);
    m_layout->addWidget(shell);
    showWindow();
    ASSERT_NE(m_page, nullptr);
    // Neighbouring entries differ, so each step is a real switch. The names can be looked up in
    // any language because they are never translated.
    for (const QString &label : {u"Deutsch"_s,
                                 u"Français"_s,
                                 u"Nederlands"_s,
                                 u"Español"_s,
                                 u"Українська"_s,
                                 u"English"_s}) {
        SCOPED_TRACE(label.toStdString());
        chooseLanguage(label);
        QStringList sidebar;
        for (const SidebarItem *item : shell->sidebar().tabItems())
            sidebar.append(item->label());
        EXPECT_THAT(sidebar, ElementsAre(m_locale.localizations().settings()));
        // A widget without a parent is its own window, so this shows that the page still sits in
        // the test window after the switch.
        EXPECT_EQ(find<QLabel>(u"rowTitle"_s)->window(), m_window.get());
    }
    m_page = nullptr; // the shell owns it
    delete shell;
}

// Follows the popover from its opening state, through a search without a match, to a choice made
// with Enter.
TEST_F(DesktopSettingsPageTest, CurrencyPopoverMarksTheDefaultAndPicksOnEnter)
{
    makePage();
    EXPECT_EQ(find<ControlFace>(u"currencyControl"_s)->label(), u"$ US Dollar"_s);
    CurrencyPickerList *picker = openCurrencyPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->searchField()->hasFocus());
    EXPECT_EQ(picker->searchField()->maxLength(), 40);
    const QList<CurrencyRow *> rows = picker->rows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first()->currency().code(), u"USD"_s);
    EXPECT_TRUE(rows.first()->isChecked());
    EXPECT_TRUE(rows.first()->isDefault());
    EXPECT_TRUE(rows.first()->autoExclusive());
    // Exactly one row is marked, and the checks above show that it is the first one, US Dollar.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto *r) { return r->isChecked(); }), 1);
    // Climbs from the list to the card around it. The loop ends with null if no parent has that
    // name, which the assertion catches.
    QWidget *card = picker->parentWidget();
    while (card && card->objectName() != u"currencyPopover"_s)
        card = card->parentWidget();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->width(), 320);

    QTest::keyClicks(picker->searchField(), u"zzzz"_s);
    EXPECT_TRUE(picker->emptyNotice()->isVisible());
    EXPECT_EQ(picker->emptyNotice()->text(), u"No currency found"_s);
    // With no row left, Enter has nothing to pick and must leave the popover open.
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(popoverClosed()) << "Enter picked nothing";

    // Without this the new keys would be added to the old text and search for "zzzzeur".
    picker->searchField()->clear();
    QTest::keyClicks(picker->searchField(), u"eur"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    // The new default arrives some time after the key press, so the test waits for the value
    // itself; settle() then lets the row's label follow.
    pumpUntil([this] { return m_accountView->defaultCurrency().code() == u"EUR"_s; });
    settle();
    EXPECT_TRUE(popoverClosed());
    EXPECT_EQ(find<ControlFace>(u"currencyControl"_s)->label(), u"€ Euro"_s);
    // There are no kits, so no question about older ones comes up and the event reports "none" and
    // 0.
    EXPECT_THAT(m_events.named(u"currency_changed"_s),
                ElementsAre(u"currency_changed currency=EUR from=USD older_kits=none count=0"_s));
}

// Changes the language twice while something is open: once with the currency list up, once with
// the question about older kits. One kit is added first, because the question needs an older kit
// to ask about.
TEST_F(DesktopSettingsPageTest, OpenPopoverAndQuestionFollowTheLanguage)
{
    addKit(u"k1"_s, true);
    makePage();
    CurrencyPickerList *picker = openCurrencyPicker();
    ASSERT_NE(picker, nullptr);
    QTest::keyClicks(picker->searchField(), u"eur"_s);
    m_locale.setLocale(u"de"_s);
    settle();
    // The typed search is the user's own text and must outlive the change, while the placeholder
    // and headings are translated around it.
    EXPECT_EQ(picker->searchField()->text(), u"eur"_s);
    EXPECT_EQ(picker->searchField()->placeholderText(), m_locale.localizations().search());
    ASSERT_FALSE(picker->headings().isEmpty());
    EXPECT_EQ(picker->headings().first()->text(), m_locale.localizations().currencyCommon());
    // Guards against a German text that is merely the English one.
    EXPECT_NE(picker->headings().first()->text(), u"Common"_s);

    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    // With an older kit present, the choice leads to a question before the default changes.
    pumpUntil([this] { return m_window->findChild<OlderKitsDialog *>() != nullptr; });
    auto *question = m_window->findChild<OlderKitsDialog *>();
    m_locale.setLocale(u"fr"_s);
    settle();
    EXPECT_EQ(child<QLabel>(*question, u"olderKitsTitle"_s)->text(),
              m_locale.localizations().olderKitsTitle(1));
    EXPECT_EQ(question->cancelButton()->text(), m_locale.localizations().cancel());
    question->cancelButton()->click();
    settle();
    // Cancelling the question drops the whole choice, not just the part about older kits.
    EXPECT_EQ(m_accountView->defaultCurrency().code(), u"USD"_s);
}

TEST_F(DesktopSettingsPageTest, ChoosingTheCurrentDefaultClosesWithoutAChange)
{
    makePage();
    CurrencyPickerList *picker = openCurrencyPicker();
    ASSERT_NE(picker, nullptr);
    // The first row is the current default, US Dollar.
    picker->rows().first()->click();
    settle();
    EXPECT_TRUE(popoverClosed());
    EXPECT_THAT(m_events.named(u"currency_changed"_s), IsEmpty());
}

// The row is changed directly in the database, past the page and the preferences, so the label can
// be right only if both follow changes to the stored data.
TEST_F(DesktopSettingsPageTest, SyncedDefaultUpdatesTheRow)
{
    makePage();
    // what a download from another device writes
    exec(
        u"UPDATE configuration SET data = '{\"currency\":\"GBP\"}' WHERE id = 'abc:preferences'"_s);
    settle();
    EXPECT_EQ(m_accountView->defaultCurrency().code(), u"GBP"_s);
    EXPECT_EQ(find<ControlFace>(u"currencyControl"_s)->label(), u"£ British Pound"_s);
}

// Starts without an answer for the flags, when the export row must be absent, and lets the flag
// arrive while the page is open.
TEST_F(DesktopSettingsPageTest, ExportRowJoinsTheAccountCardWhenItsFlagTurnsOn)
{
    makePage();
    EXPECT_THAT(accountRows(), ElementsAre(row(u"accountRow"_s), row(u"deleteAccountRow"_s)));
    EXPECT_EQ(find<SettingsCard>(u"accountCard"_s)->dividerCount(), 1);
    answerFlags(true);
    EXPECT_THAT(accountRows(),
                ElementsAre(row(u"accountRow"_s), row(u"exportRow"_s), row(u"deleteAccountRow"_s)));
    // Dividers stand between visible rows only: two rows have one, three rows have two.
    EXPECT_EQ(find<SettingsCard>(u"accountCard"_s)->dividerCount(), 2);
    // a click beside the chevron runs it too
    QTest::mouseClick(row(u"exportRow"_s), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_THAT(m_exportOpened, ElementsAre(u"settings"_s));
}

TEST_F(DesktopSettingsPageTest, DeleteRowUsesTheErrorColourButNotOnItsSubtitle)
{
    makePage();
    SettingRow *deleteRow = row(u"deleteAccountRow"_s);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyAppTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()), dark);
        settle();
        // Read anew in each pass, because light and dark may each bring their own error colour.
        const QColor error = appliedTheme().colors.error;
        EXPECT_EQ(deleteRow->iconLabel()->currentColor(), error);
        EXPECT_EQ(deleteRow->titleLabel()->palette().color(QPalette::WindowText), error);
        EXPECT_NE(deleteRow->subtitleLabel()->palette().color(QPalette::WindowText), error);
        // An ordinary row serves as the counter-check that the error colour is not simply used
        // everywhere.
        EXPECT_NE(row(u"contactSupportRow"_s)->iconLabel()->currentColor(), error);
    }
}

TEST_F(DesktopSettingsPageTest, AccountAndHelpRowsRunTheirActions)
{
    makePage();
    EXPECT_EQ(row(u"accountRow"_s)->titleLabel()->text(), u"ada@example.com"_s);
    // The account row itself does nothing when clicked; only its buttons act.
    EXPECT_FALSE(row(u"accountRow"_s)->hasAction());

    find<QPushButton>(u"changePasswordButton"_s)->click();
    settle();
    auto *layer = m_window->findChild<OverlayLayer *>();
    ASSERT_NE(layer->top(), nullptr);
    EXPECT_EQ(layer->top()->name(), u"Change Password Page"_s);
    EXPECT_EQ(layer->top()->content()->size(), QSize(480, 340));
    // Empties the layer, so the next top() can only be the route opened by the next click.
    layer->popAll();
    settle();

    QTest::mouseClick(row(u"deleteAccountRow"_s), Qt::LeftButton, {}, QPoint(80, 12));
    settle();
    ASSERT_NE(layer->top(), nullptr);
    EXPECT_EQ(layer->top()->name(), u"Delete Account Page"_s);
    // The page is 720 high unless the window is too small for it. A window of 640 gives 592, while
    // one of 800 would leave 752 and so keeps 720.
    EXPECT_EQ(layer->top()->content()->height(), std::min(720, m_window->height() - 48));
    layer->popAll();
    settle();

    QTest::mouseClick(row(u"contactSupportRow"_s), Qt::LeftButton, {}, QPoint(80, 12));
    QTest::mouseClick(row(u"facebookRow"_s), Qt::LeftButton, {}, QPoint(80, 12));
    settle();
    ASSERT_EQ(m_launcher.opened.size(), 2);
    EXPECT_EQ(m_launcher.opened.at(0).scheme(), u"mailto"_s);
    // the desktop has no app for the phone's own link: the web address, at once
    EXPECT_EQ(m_launcher.opened.at(1), QUrl(u"https://www.example.com/page"_s));
    EXPECT_THAT(m_events.named(u"open_facebook_page"_s).size(), 1);
    // Enter on a focused row presses it, as Space does
    row(u"facebookRow"_s)->setFocus();
    QTest::keyClick(row(u"facebookRow"_s), Qt::Key_Return);
    settle();
    EXPECT_EQ(m_launcher.opened.size(), 3);

    find<QPushButton>(u"logoutButton"_s)->click();
    settle();
    auto *question = m_window->findChild<QDialog *>(u"confirmLogoutDialog"_s);
    ASSERT_NE(question, nullptr);
    // Logging out waits for this answer; the single recorded call comes after "yes".
    child<QPushButton>(*question, u"yesButton"_s)->click();
    settle();
    EXPECT_THAT(m_actions.calls, ElementsAre(u"logout"_s));
}

// A failed opening shows a message with the web address and sends no event, so the event counts
// pages that really opened.
TEST_F(DesktopSettingsPageTest, ASocialPageThatDoesNotOpenSaysSo)
{
    makePage();
    m_launcher.fails = true;
    QTest::mouseClick(row(u"facebookRow"_s), Qt::LeftButton, {}, QPoint(80, 12));
    settle();
    ASSERT_EQ(m_launcher.opened.size(), 1) << "no second try at the phone's link";
    auto *message = m_window->findChild<SnackBarHost *>();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isShowingMessage());
    EXPECT_EQ(message->label()->text(), u"Could not open URL \"https://www.example.com/page\""_s);
    EXPECT_TRUE(m_events.named(u"open_facebook_page"_s).empty());
}

// The version arrives while the page is hidden, as when another tab is in front, and must be there
// once the page shows again.
TEST_F(DesktopSettingsPageTest, VersionLineAppearsWhenThePackageInformationArrives)
{
    makePage();
    EXPECT_FALSE(find<QLabel>(u"versionLine"_s)->isVisibleTo(m_page));
    m_page->hide(); // another tab shows
    m_versionGate.open();
    settle();
    // The version "1.9.1" and the build "125" are joined by a dot.
    EXPECT_EQ(m_page->versionText(), u"1.9.1.125"_s);
    m_page->show();
    EXPECT_TRUE(find<QLabel>(u"versionLine"_s)->isVisibleTo(m_page));
    EXPECT_EQ(find<QLabel>(u"versionLine"_s)->text(), u"Version: 1.9.1.125"_s);
}

// Takes pictures of the page, the currency popover and the older kits question.
TEST_F(DesktopSettingsPageTest, WritesScreenshots)
{
    // Three kits give the question a plural count to show.
    for (int i = 0; i < 3; ++i)
        addKit(u"k%1"_s.arg(i), true);
    // Opened before the page is built, so the version line is in the pictures.
    m_versionGate.open();
    makePage();
    answerFlags(true);
    for (const QString &language : {u"en"_s, u"de"_s, u"es"_s, u"fr"_s, u"nl"_s, u"uk"_s}) {
        m_locale.setLocale(language);
        settle();
        writeSettingsScreenshot(*m_window, u"settings_page"_s, language, [this] { settle(); });
    }
    // Needs no settle() of its own, since openCurrencyPicker() ends with one.
    m_locale.setLocale(u"de"_s);
    CurrencyPickerList *picker = openCurrencyPicker();
    ASSERT_NE(picker, nullptr);
    writeSettingsScreenshot(
        *m_window, u"settings_currency_popover"_s, u"de"_s, [this] { settle(); });
    m_locale.setLocale(u"en"_s);
    settle();
    writeSettingsScreenshot(
        *m_window, u"settings_currency_popover"_s, u"en"_s, [this] { settle(); });
    QTest::keyClicks(picker->searchField(), u"eur"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    pumpUntil([this] { return m_window->findChild<OlderKitsDialog *>() != nullptr; });
    settle();
    writeSettingsScreenshot(*m_window, u"settings_older_kits"_s, u"en"_s, [this] { settle(); });
    // Answers the question, so that the currency choice waiting on it is finished before teardown.
    m_window->findChild<OlderKitsDialog *>()->cancelButton()->click();
    settle();
}

} // namespace
