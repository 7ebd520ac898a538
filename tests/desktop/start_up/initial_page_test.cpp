/*
 * Runs the start-up page, the signed-in tree and the back navigation with real widgets and a real
 * InitialCubit, while the account, the access gate and the network are faked. A page test fills
 * m_account, calls makePage() with either the fake database or the adapter of the real
 * SyncDatabaseService, and starts a cubit coroutine with fireAndForget(). It then pumps events
 * until the awaited state or tree appears, and checks widgets, log lines or files on disk. Delays
 * in the fakes run on m_clock, so a test can hold the page in a passing state.
 */
#include "desktop/start_up/initial_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "blocs/desktop_selection_cubit.h"
#include "blocs/initial_cubit.h"
#include "blocs/projects_bloc.h"
#include "blocs/running_timer_cubit.h"
#include "blocs/start_up_adapters.h"
#include "dazz_build_paths.h"
#include "desktop/start_up/app_navigator.h"
#include "desktop/start_up/signed_in_tree.h"
#include "desktop/start_up/theme_seam.h"
#include "fake_auth_client.h"
#include "fake_clock.h"
#include "fake_connector.h"
#include "in_memory_preferences.h"
#include "l10n/locale_service.h"
#include "log_capture.h"
#include "repos/user_repository.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "services/account_preferences.h"
#include "services/analytics_manager.h"
#include "services/canvas_sizes/canvas_picture.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "services/color_codes_service.h"
#include "services/photos/photo_outbox.h"
#include "start_up_fakes.h"
#include "sync/sync_database_service.h"
#include "sync/sync_errors.h"
#include "sync_test_support.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace dazz::test {
namespace {

// Logs the database calls the state machine makes, in the log the tree's releases go to.
class LoggingDatabase final : public StartUpDatabase
{
public:
    explicit LoggingDatabase(StartUpDatabase &inner)
        : m_inner(inner)
    {}

    bool isOpen() const override { return m_inner.isOpen(); }

    QCoro::Task<> open(QString userId) override { return m_inner.open(std::move(userId)); }

    QCoro::Task<> waitForFirstSync() override { return m_inner.waitForFirstSync(); }

    QCoro::Task<std::int64_t> drainUploadQueue() override { return m_inner.drainUploadQueue(); }

    // The line is written before the call is forwarded, so its place in the log marks when closing
    // begins, not when it ends. Whatever must be gone before the database starts to close has to
    // be logged above it.
    QCoro::Task<> close() override
    {
        logger().info(u"SyncDatabaseService.close"_s);
        return m_inner.close();
    }

    QCoro::Task<> deleteLocalDatabase(QString userId) override
    {
        return m_inner.deleteLocalDatabase(std::move(userId));
    }

private:
    StartUpDatabase &m_inner;
};

class InitialPageTest : public ::testing::Test
{
protected:
    // Preferences and locale are ready before a test builds its page. The locale is fixed to
    // English by m_locale's callback, which the literal texts in the expectations depend on.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        runTask(m_preferences.initialize());
        m_locale.install();
        m_locale.initialize();
    }

    // Order matters here. The page refers to the cubit and goes first; then the cubit is closed.
    // Moving the clock on lets delayed fake calls finish, such as the 10 s open that the loading
    // test leaves pending, and draining runs what they resume. The service closes last, while its
    // folder still exists, and the second drain handles events left by that.
    void TearDown() override
    {
        m_page.reset();
        if (m_cubit)
            m_cubit->close();
        m_clock.advance(1h);
        drainEvents();
        runTask(m_service.close());
        drainEvents();
    }

    // Only the database varies between tests; the rest are pointers to fixture members. Those are
    // declared before m_cubit and so outlive it.
    InitialCubitDependencies dependencies(StartUpDatabase &database)
    {
        InitialCubitDependencies deps;
        deps.account = &m_account;
        deps.database = &database;
        deps.access = &m_gate;
        deps.preferences = &m_preferences;
        deps.analytics = &m_analytics;
        deps.clock = &m_clock;
        return deps;
    }

    SignedInEnvironment signedIn()
    {
        SignedInEnvironment environment;
        // Passed as a callable because no user's database is open yet when the page is built; it
        // is asked for when the tree needs it.
        environment.database = [this] { return m_service.database(); };
        environment.preferences = &m_preferences;
        environment.clock = &m_clock;
        environment.colors = &m_colors;
        environment.canvasSizesAnalytics = &m_analytics;
        environment.featureFlags = [this] {
            FeatureFlagsEnvironment flags;
            flags.http = &m_flagsHttp;
            flags.apiHost = u"http://127.0.0.1:1"_s;
            return flags;
        };
        return environment;
    }

    // Builds and shows the page but does not start the cubit: the test calls init() itself, after
    // setting up the account and any failure or delay. The page is built on *m_cubit, so the cubit
    // comes first.
    void makePage(StartUpDatabase &database)
    {
        m_cubit = std::make_unique<InitialCubit>(dependencies(database));
        m_page = std::make_unique<InitialPage>(
            *m_cubit, m_locale, m_users, signedIn(), [this] { ++m_closeRequests; });
        m_page->resize(720, 480);
        m_page->show();
    }

    // Writes the page as it looks in light and dark to build/screenshots/.
    void screenshot(const QString &name)
    {
        // Saving an image does not create missing folders, so the whole path is made first.
        QDir().mkpath(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
        auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_NE(application, nullptr);
        for (const bool dark : {false, true}) {
            applyAppTheme(*application, dark);
            m_page->update();
            // Pending style and paint events are handled before the grab, so the picture has the
            // theme just applied. The name start_up_error gives start_up_error_light.png and then
            // start_up_error_dark.png.
            drainEvents();
            const QString path = QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u'/' + name
                                 + (dark ? u"_dark.png"_s : u"_light.png"_s);
            EXPECT_TRUE(m_page->grab().save(path)) << path.toStdString();
        }
        // The theme belongs to the application, which later tests share, so the light look is put
        // back after the dark pass.
        applyAppTheme(*application, false);
    }

    // Members are destroyed in reverse order, so the folder, being first, is removed only after
    // the service that keeps its databases there. In the same way m_calls outlives the fakes that
    // are given it.
    QTemporaryDir m_dir;
    FakeClock m_clock;
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    ColorCodesService m_colors;
    QStringList m_calls;
    FakeAccount m_account{m_clock, m_calls, m_preferences};
    FakeDatabase m_fakeDatabase{m_clock, m_calls, m_account};
    FakeAccessGate m_gate{m_clock, m_calls};
    SyncDatabaseService m_service{[this] { return m_dir.path(); },
                                  [](const QString &) { return std::make_shared<FakeConnector>(); },
                                  m_clock};
    // Lets the cubit use the real service through the StartUpDatabase interface. It is given the
    // same folder as m_service, so deleting a user's database looks where the service wrote it.
    SyncDatabaseStartUp m_serviceAdapter{m_service, [this] { return m_dir.path(); }};
    FakeAuthClient m_auth;
    ScriptedHttpClient m_http;
    // the flag service does not answer: every flag stays off
    ScriptedHttpClient m_flagsHttp{[](const HttpRequest &) {
        return std::optional<HttpResponse>(HttpResponse{503, {}, {}, {}});
    }};
    AnalyticsAccountEvents m_accountEvents{m_analytics};
    UserRepository m_users{m_auth, m_http, u"http://127.0.0.1:1"_s, m_accountEvents};
    LogCapture m_logs;
    std::unique_ptr<InitialCubit> m_cubit;
    std::unique_ptr<InitialPage> m_page;
    int m_closeRequests = 0;
};

TEST_F(InitialPageTest, LoadingScreenSaysLoading)
{
    // The test does not advance m_clock, so opening stays pending and the page stays on the
    // loading screen.
    m_fakeDatabase.openDelays[u"alice"_s] = 10s;
    m_account.user = registeredUser(u"alice"_s);
    makePage(m_fakeDatabase);
    // QCoro tasks start at once: init() runs up to its first real suspension before this call
    // returns, which is why the label can be checked without pumping events.
    fireAndForget(m_cubit->init(), u"init"_s);

    EXPECT_EQ(child<QLabel>(*m_page, u"loadingText"_s)->text(), u"Loading..."_s);
    screenshot(u"start_up_loading"_s);
}

TEST_F(InitialPageTest, DeletingScreenShowsTwoLines)
{
    m_account.user = registeredUser(u"alice"_s);
    makePage(m_fakeDatabase);
    fireAndForget(m_cubit->init(), u"init"_s);
    // The cubit is a parameter because a coroutine copies its parameters into its frame, while
    // captures stay in the lambda object.
    const auto deleting = [](InitialCubit *cubit) -> QCoro::Task<> {
        co_await cubit->deleteAccount();
    };
    bool sawDeleting = false;
    // The deletion state can be over by the time fireAndForget() returns, so the page is checked
    // from inside the notification. Other loading types are passed over.
    const Subscription watch = m_cubit->listen([&](const InitialState &state) {
        const auto *loading = std::get_if<InitialLoading>(&state);
        if (!loading || loading->type != LoadingType::AccountDeletion)
            return;
        sawDeleting = true;
        EXPECT_EQ(child<QLabel>(*m_page, u"loadingText"_s)->text(),
                  u"Deleting your account.\nPlease wait..."_s);
        screenshot(u"start_up_deleting"_s);
    });
    fireAndForget(deleting(m_cubit.get()), u"deletion"_s);
    // Without this flag the test would pass even if the state never came, as the checks in the
    // listener would not run.
    EXPECT_TRUE(sawDeleting);
}

TEST_F(InitialPageTest, ErrorScreenShowsDetailsAndRetries)
{
    // The text is followed through to the page: the exception adds "Error: " and the label adds
    // "Error details: " in front of it.
    m_fakeDatabase.failOpen = u"disk I/O error"_s;
    m_account.user = registeredUser(u"alice"_s);
    makePage(m_fakeDatabase);
    fireAndForget(m_cubit->init(), u"init"_s);

    EXPECT_EQ(child<QLabel>(*m_page, u"errorHeading"_s)->text(),
              u"There was an error initializing the application."_s);
    EXPECT_EQ(child<QLabel>(*m_page, u"errorDetails"_s)->text(),
              u"Error details: Error: disk I/O error"_s);
    EXPECT_TRUE(child<QLabel>(*m_page, u"errorDetails"_s)->font().italic());
    screenshot(u"start_up_error"_s);

    // The cause is removed before the click; otherwise the retry would fail in the same way and
    // the error screen would return.
    m_fakeDatabase.failOpen.reset();
    QTest::mouseClick(child<QPushButton>(*m_page, u"retryButton"_s), Qt::LeftButton);

    // Compared straight after the click, so the retry must run to its end inside it. The whole
    // state is compared, including the user and the migration mode.
    EXPECT_EQ(m_cubit->state(),
              (InitialState{InitializationComplete{u"alice"_s, MigrationMode::Powersync}}));
}

TEST_F(InitialPageTest, SignInAndAccessStatesShowTheirPages)
{
    // m_account.user is left unset, so init() finds nobody signed in and asks for a sign-in.
    makePage(m_fakeDatabase);
    fireAndForget(m_cubit->init(), u"init"_s);
    ASSERT_TRUE(
        pumpUntil([this] { return std::holds_alternative<SignInRequired>(m_cubit->state()); }));
    EXPECT_NE(m_page->findChild<QWidget *>(u"desktopSignInPage"_s), nullptr);
    // a cold start without a stored e-mail: typing goes into the e-mail field
    ASSERT_NE(m_page->window()->focusWidget(), nullptr);
    EXPECT_EQ(m_page->window()->focusWidget()->objectName(), u"emailEdit"_s);

    // Set before login() because the gate is asked during it. The password is accepted but access
    // is refused, which leads to the access page and not to the signed-in tree.
    m_gate.decisions[u"bob"_s] = DesktopAccessDecision{false, DesktopAccess::None};
    m_account.accounts[u"bob@example.com"_s] = registeredUser(u"bob"_s);
    fireAndForget(m_cubit->login(u"bob@example.com"_s, u"secret"_s), u"login"_s);
    ASSERT_TRUE(pumpUntil(
        [this] { return std::holds_alternative<DesktopAccessRequired>(m_cubit->state()); }));
    // A QPointer turns null when its widget is deleted, so the last comparison cannot be fooled by
    // a new page built at the old address.
    const QPointer<QWidget> accessPage = m_page->findChild<QWidget *>(u"desktopAccessPage"_s);
    ASSERT_FALSE(accessPage.isNull());
    // findChild() finds hidden widgets too, so null means that the sign-in page has been removed,
    // not just covered.
    EXPECT_EQ(m_page->findChild<QWidget *>(u"desktopSignInPage"_s), nullptr);

    // a new answer keeps the page (and its notice) instead of building another
    fireAndForget(m_cubit->requestDesktopAccess(), u"request"_s);
    ASSERT_TRUE(pumpUntil([this] {
        // The state was DesktopAccessRequired before the request as well, so waiting for the type
        // alone would end at once; the access value tells the new answer from the old.
        const auto *access = std::get_if<DesktopAccessRequired>(&m_cubit->state());
        return access && access->access == DesktopAccess::Requested;
    }));
    EXPECT_EQ(m_page->findChild<QWidget *>(u"desktopAccessPage"_s), accessPage.data());
}

TEST_F(InitialPageTest, SignOutReleasesUserObjectsInnermostFirstBeforeTheDatabaseCloses)
{
    LoggingDatabase database(m_serviceAdapter);
    m_account.user = registeredUser(u"alice"_s);
    // the app's start-up waits for the catalogues; the colours tab takes its repositories only then
    ASSERT_TRUE(pumpUntil([this] { return m_colors.isLoaded(); }));
    makePage(database);
    fireAndForget(m_cubit->init(), u"init"_s);
    ASSERT_TRUE(pumpUntil([this] { return m_page->signedInTree() != nullptr; }));

    SignedInTree *tree = m_page->signedInTree();
    EXPECT_TRUE(tree->scope().isCreated<AccountPreferences>()); // made at once
    // The scope creates most objects on first use, so a signed-in tree does not have this one
    // until the next line asks for it.
    EXPECT_FALSE(tree->scope().isCreated<ProjectsBloc>());
    // This get() creates the bloc, the newest object in the scope and therefore the first
    // released. The two calls after it find objects that the shell already made, so they do not
    // move those up in the order.
    tree->scope().get<ProjectsBloc>();
    tree->scope().get<RunningTimerCubit>();
    tree->scope().get<DesktopSelectionCubit>().select(u"kit-1"_s, false);
    // Drops the lines written during start-up, since the expected list below must match the log
    // exactly.
    m_logs.clear();

    // The tree has to be gone before the database closes, or its objects could still use a closed
    // one. That is why "signed-in tree removed" must stand directly above the close line.
    fireAndForget(m_cubit->logout(), u"logout"_s);
    ASSERT_TRUE(
        pumpUntil([this] { return std::holds_alternative<SignInRequired>(m_cubit->state()); }));

    // the shell takes the flags, the timer (and its repository), the selection, the kits flow
    // and the colours tab's repositories when it is built, so they go last
    EXPECT_THAT(m_logs.lines(LogLevel::Info),
                ElementsAre(u"signed-in tree released ProjectsBloc"_s,
                            u"signed-in tree released KitListSource"_s,
                            u"signed-in tree released PersonTags"_s,
                            u"signed-in tree released TagsRepository"_s,
                            u"signed-in tree released ListPreferences"_s,
                            u"signed-in tree released CustomColorsRepository"_s,
                            u"signed-in tree released DrillsStockRepository"_s,
                            u"signed-in tree released ProjectsFlow"_s,
                            u"signed-in tree released DesktopSelectionCubit"_s,
                            u"signed-in tree released RunningTimerCubit"_s,
                            u"signed-in tree released ProjectsRepository"_s,
                            u"signed-in tree released FeatureFlags"_s,
                            u"signed-in tree released AccountPreferences"_s,
                            u"signed-in tree removed"_s,
                            u"SyncDatabaseService.close"_s));
    EXPECT_EQ(m_page->signedInTree(), nullptr);
    EXPECT_FALSE(m_service.isOpen());
}

TEST_F(InitialPageTest, AccountDeletionRemovesTheUsersDatabaseAndPhotoOutboxOnly)
{
    m_account.user = registeredUser(u"alice"_s);
    makePage(m_serviceAdapter);
    fireAndForget(m_cubit->init(), u"init"_s);
    ASSERT_TRUE(pumpUntil([this] { return m_page->signedInTree() != nullptr; }));
    // Puts an outbox with an empty index on disk for one user and returns its folder. The file is
    // closed when the lambda returns, so nothing holds it open during the deletion.
    const auto waitingPhoto = [this](const QString &uid) {
        const QString folder = PhotoOutbox::folderFor(m_dir.path(), uid);
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(u"index.json"_s));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"entries":[]})");
        return folder;
    };
    const QString alice = waitingPhoto(u"alice"_s);
    // Bob does not sign in here; his folder only shows that deletion goes by user and does not
    // clear the shared parent folder.
    const QString bob = waitingPhoto(u"bob"_s);

    fireAndForget(m_cubit->deleteAccount(), u"deletion"_s);
    ASSERT_TRUE(
        pumpUntil([this] { return std::holds_alternative<SignInRequired>(m_cubit->state()); }));

    EXPECT_FALSE(QFile::exists(SyncDatabaseService::databasePath(m_dir.path(), u"alice"_s)));
    EXPECT_FALSE(QDir(alice).exists());
    EXPECT_TRUE(QDir(bob).exists()) << "another user's photos stay";
}

TEST_F(InitialPageTest, CanvasSizesStartFromTheTreeWithTheShippedColours)
{
    m_account.user = registeredUser(u"alice"_s);
    makePage(m_serviceAdapter);
    fireAndForget(m_cubit->init(), u"init"_s);
    ASSERT_TRUE(pumpUntil([this] { return m_page->signedInTree() != nullptr; }));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The picture is written to disk because the controller is given a path. Its 64 by 48 pixels
    // are expected again further down.
    const QString path = m_dir.filePath(u"picture.png"_s);
    ASSERT_TRUE(image.save(path));

    // A copy, so clearing a pointer in it later does not touch the object in the tree's scope.
    CanvasSizesSources sources = m_page->signedInTree()->scope().get<CanvasSizesSources>();
    int failures = 0;
    // The callback counts reported failures, so a controller that is returned along with a failure
    // would still be noticed.
    const auto controller =
        runTask(canvasSizesControllerFor(path, std::nullopt, sources, [&failures] { ++failures; }));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(failures, 0);
    // the shipped DMC table: every colour with a shade
    EXPECT_EQ(controller->colorSet().size(), 454);
    EXPECT_EQ(controller->unit(), SizeMeasureUnit::Cm); // no kits yet
    EXPECT_EQ(controller->picture().size(), QSize(64, 48));
    controller->dispose();

    // a missing source fails clearly, in release builds too
    sources.analytics = nullptr;
    // The failure is expected as an exception that leaves the coroutine and comes out of
    // runTask(), so an empty callback is enough here.
    EXPECT_THROW(runTask(canvasSizesControllerFor(path, std::nullopt, sources, {})), StateError);
}

TEST_F(InitialPageTest, TheShellSignsOut)
{
    m_account.user = registeredUser(u"alice"_s);
    makePage(m_serviceAdapter);
    fireAndForget(m_cubit->init(), u"init"_s);
    ASSERT_TRUE(pumpUntil([this] { return m_page->signedInTree() != nullptr; }));

    // no settings page yet: the account entry asks, and "Yes" signs out
    QTest::mouseClick(child<QAbstractButton>(*m_page->signedInTree(), u"accountFooter"_s),
                      Qt::LeftButton);
    // Looked up right after the click, so the dialog must not block in an event loop of its own;
    // the test would hang before this line.
    auto *question = m_page->findChild<QDialog *>(u"confirmLogoutDialog"_s);
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(child<QPushButton>(*question, u"yesButton"_s), Qt::LeftButton);

    ASSERT_TRUE(
        pumpUntil([this] { return std::holds_alternative<SignInRequired>(m_cubit->state()); }));
    EXPECT_EQ(m_page->signedInTree(), nullptr);
    EXPECT_NE(m_page->findChild<QWidget *>(u"desktopSignInPage"_s), nullptr);
    // the focus left with the shell's button; the new page takes it for the e-mail
    ASSERT_NE(m_page->window()->focusWidget(), nullptr);
    EXPECT_EQ(m_page->window()->focusWidget()->objectName(), u"emailEdit"_s);
}

TEST_F(InitialPageTest, AnotherUserGetsAFreshTree)
{
    m_account.user = registeredUser(u"alice"_s);
    m_account.accounts[u"bob@example.com"_s] = registeredUser(u"bob"_s);
    makePage(m_serviceAdapter);
    fireAndForget(m_cubit->init(), u"init"_s);
    ASSERT_TRUE(pumpUntil([this] { return m_page->signedInTree() != nullptr; }));
    // Gives Alice's tree a selection that would show up in Bob's if the scope or the cubit were
    // used again.
    m_page->signedInTree()->scope().get<DesktopSelectionCubit>().select(u"kit-1"_s, true);
    // Becomes null when the tree is deleted. Comparing raw pointers could mislead, as a new tree
    // may get the old address.
    const QPointer<SignedInTree> first = m_page->signedInTree();

    fireAndForget(m_cubit->logout(), u"logout"_s);
    ASSERT_TRUE(
        pumpUntil([this] { return std::holds_alternative<SignInRequired>(m_cubit->state()); }));
    fireAndForget(m_cubit->login(u"bob@example.com"_s, u"secret"_s), u"login"_s);
    // The old tree is gone once the sign-in page is required, so a tree that appears now belongs
    // to the new login.
    ASSERT_TRUE(pumpUntil([this] { return m_page->signedInTree() != nullptr; }));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(m_page->signedInTree()->userId(), u"bob"_s);
    EXPECT_FALSE(m_page->signedInTree()->scope().get<DesktopSelectionCubit>().state().has_value());
}

class AppNavigatorTest : public ::testing::Test
{
protected:
    AppNavigatorTest() { m_locale.install(); }

    FakeClock m_clock;
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    int m_closeRequests = 0;
    // The plain widget is the bottom page: with it alone canPop() is false and a back press is
    // about leaving the app. The callback counts requests to close.
    AppNavigator m_navigator{new QWidget, m_clock, m_locale, [this] { ++m_closeRequests; }};
};

TEST_F(AppNavigatorTest, SecondBackWithinTwoSecondsCloses)
{
    struct Case
    {
        const char *name;
        std::chrono::milliseconds gap;
        int closes;
    };

    // The gaps lie on both sides of the two-second limit: 1.5 s counts as a double press and asks
    // to close once, 2.5 s does not.
    for (const Case &c : {Case{"1.5 s apart", 1500ms, 1}, Case{"2.5 s apart", 2500ms, 0}}) {
        SCOPED_TRACE(c.name);
        m_closeRequests = 0;
        // Ten seconds is well past the limit, so the first press below cannot pair with the last
        // one of the case before.
        m_clock.advance(10s); // forget the previous case's press
        m_navigator.handleBack();
        EXPECT_TRUE(m_navigator.isExitHintShown());
        EXPECT_EQ(child<QLabel>(m_navigator, u"exitHint"_s)->text(), u"Press back again to exit"_s);
        m_clock.advance(c.gap);
        m_navigator.handleBack();
        EXPECT_EQ(m_closeRequests, c.closes);
        // A press that comes too late counts as a new first press, so the hint is up again and the
        // wait starts over.
        if (c.closes == 0) {
            EXPECT_TRUE(m_navigator.isExitHintShown()); // shown a second time
        }
    }
}

TEST_F(AppNavigatorTest, BackPopsAPushedPageWithoutHint)
{
    m_navigator.push(new QWidget);
    ASSERT_TRUE(m_navigator.canPop());

    // A pushed page takes the back press for itself: it is popped, and the press neither shows the
    // hint nor counts towards closing.
    m_navigator.handleBack();

    EXPECT_FALSE(m_navigator.canPop());
    EXPECT_FALSE(m_navigator.isExitHintShown());
    EXPECT_EQ(m_closeRequests, 0);
}

} // namespace
} // namespace dazz::test
