/*
 * Runs the start-up cubit through launch, sign-in, sign-out, account deletion and desktop access
 * on fakes and a clock moved by hand. The fixture wires the fakes into the cubit, and its actions
 * run as coroutines up to the first point where they have to wait. Tests then compare two records:
 * m_states, the states a listener received, and m_log, where account, gate, database and frame
 * hook write in one sequence, so that order across them can be checked. Fakes are set up before
 * start(), and anything that sleeps goes on only when the clock is advanced.
 */
#include "blocs/initial_cubit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/analytics_manager.h"
#include "start_up_fakes.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace dazz {

namespace test {
namespace {

// Text of one analytics parameter, so that tests can compare strings whatever the type. A missing
// key, or a value that is not text, a flag or a qint64, gives "<missing>", which makes a failed
// comparison readable.
QString valueText(const AnalyticsParameters &parameters, const QString &key)
{
    for (const auto &[name, value] : parameters) {
        if (name != key)
            continue;
        if (const auto *text = std::get_if<QString>(&value))
            return *text;
        if (const auto *flag = std::get_if<bool>(&value))
            return *flag ? u"true"_s : u"false"_s;
        if (const auto *number = std::get_if<qint64>(&value))
            return QString::number(*number);
    }
    return u"<missing>"_s;
}

// Only the prefix is compared, because the rest of such a line is the text of the error.
bool anyStartsWith(const QStringList &lines, const QString &prefix)
{
    return std::any_of(
        lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(prefix); });
}

const InitialState kLoading = InitialLoading{LoadingType::General};
const InitialState kDeleting = InitialLoading{LoadingType::AccountDeletion};

InitialState complete(const QString &uid)
{
    return InitializationComplete{uid, MigrationMode::Powersync};
}

InitialState signIn(std::optional<QString> email = std::nullopt)
{
    return SignInRequired{std::move(email)};
}

// Writes to failure only if the task throws, so the caller starts with a null pointer and reads
// null as success.
QCoro::Task<> captureFailure(QCoro::Task<> task, std::exception_ptr *failure)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
}

class InitialCubitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reporter is global to the process, so the previous one is kept here and put back in
        // TearDown().
        m_previousReporter = setCrashReporter(m_reporter);
        runTask(m_preferences.initialize());
    }

    void TearDown() override
    {
        // let every sleeping start finish, so no coroutine outlives the fakes
        advance(1h);
        if (m_cubit)
            m_cubit->close();
        // Destroyed here, while the test's reporter is still installed.
        m_cubit.reset();
        setCrashReporter(m_previousReporter);
    }

    void makeCubit()
    {
        InitialCubitDependencies deps;
        deps.account = &m_account;
        deps.database = &m_database;
        deps.access = &m_gate;
        deps.preferences = &m_preferences;
        deps.analytics = &m_analytics;
        deps.clock = &m_clock;
        // There is no real frame to wait for. The hook completes at once but leaves "frame" in the
        // log, which shows where the cubit let the screen redraw between other steps.
        deps.nextFrame = [this]() -> QCoro::Task<> {
            m_log.append(u"frame"_s);
            co_return;
        };
        deps.appVersion = [] { return u"1.9.1+125"_s; };
        // On a second start() in one test this assignment destroys the earlier cubit, once the new
        // one has been constructed.
        m_cubit = std::make_unique<InitialCubit>(std::move(deps));
        // Drops the states of an earlier cubit, so m_states holds only what the new one reports.
        m_states.clear();
        m_subscription = m_cubit->listen([this](const InitialState &s) { m_states.push_back(s); });
    }

    // With no delay set in the fakes, init() has run to its end when this returns, which is why
    // many tests check the states straight after it.
    void start()
    {
        makeCubit();
        fireAndForget(m_cubit->init(), u"init"_s);
    }

    // Runs an action and gives what it threw.
    std::exception_ptr run(QCoro::Task<> task)
    {
        std::exception_ptr failure;
        fireAndForget(captureFailure(std::move(task), &failure), u"action"_s);
        // Null if the action ended without throwing, and also if it is still waiting.
        return failure;
    }

    // Moves time on and lets a start that waited for the database lock resume.
    void advance(std::chrono::milliseconds by)
    {
        m_clock.advance(by);
        // What one round delivers may queue further events, so a single round could stop halfway.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    void startSignedIn(const QString &uid)
    {
        m_account.user = registeredUser(uid);
        start();
        // A fatal assertion in a helper leaves only the helper, not the test that called it.
        ASSERT_EQ(m_cubit->state(), complete(uid));
        // Clears the traces of the start, so the test's expectations list only what its own action
        // causes.
        m_states.clear();
        m_log.clear();
        m_sink.events.clear();
    }

    // Declaration order matters: preferences, analytics and fakes are built from members above
    // them. The cubit comes after them all, and members are destroyed in reverse order.
    FakeClock m_clock;
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    std::shared_ptr<RecordingCrashReporter> m_reporter = std::make_shared<RecordingCrashReporter>();
    std::shared_ptr<CrashReporter> m_previousReporter;
    QStringList m_log;
    FakeAccount m_account{m_clock, m_log, m_preferences};
    FakeDatabase m_database{m_clock, m_log, m_account};
    FakeAccessGate m_gate{m_clock, m_log};
    LogCapture m_logs;
    std::unique_ptr<InitialCubit> m_cubit;
    std::vector<InitialState> m_states;
    Subscription m_subscription;
};

TEST_F(InitialCubitTest, FreshStartWithoutUserAsksForSignIn)
{
    start();

    EXPECT_THAT(m_states, ElementsAre(signIn()));
    EXPECT_THAT(m_sink.names(), ElementsAre(u"launch_first_time"_s));
    // An empty log means that without a user neither the gate nor the database is touched.
    EXPECT_THAT(m_log, IsEmpty());
    EXPECT_TRUE(m_preferences.firstLaunchTimestamp().has_value());
}

TEST_F(InitialCubitTest, AdmittedUserOpensDataAndSendsAppReadyOnce)
{
    m_analytics.startStopwatch();
    m_account.user = registeredUser(u"alice"_s);
    start();

    EXPECT_THAT(m_states, ElementsAre(complete(u"alice"_s)));
    // The gate decides before the database is opened, so a refused user's data is never loaded.
    EXPECT_THAT(
        m_log,
        ElementsAre(
            u"gate.decide alice"_s, u"db.open alice"_s, u"db.opened alice"_s, u"db.firstSync"_s));
    const auto ready = m_sink.only(u"app_ready"_s);
    // No launch time was stored before this start, which makes it the first one; "direct" means
    // that the sign-in page was not passed on the way.
    EXPECT_EQ(valueText(ready, u"first_launch"_s), u"true"_s);
    EXPECT_EQ(valueText(ready, u"direct"_s), u"true"_s);
    EXPECT_EQ(valueText(ready, u"sync_mode"_s), u"powersync"_s);
    EXPECT_EQ(m_reporter->tags[u"sync_mode"_s], u"powersync"_s);
    EXPECT_EQ(m_preferences.signedInEmail(), u"alice@example.com"_s);
    EXPECT_EQ(m_preferences.signedInAccountType(), u"registered"_s);

    // a second completion in the same process sends nothing
    run(m_cubit->logout());
    // The fake account has to know bob before login() can find him by email.
    m_account.accounts[u"bob@example.com"_s] = registeredUser(u"bob"_s);
    run(m_cubit->login(u"bob@example.com"_s, u"secret"_s));
    EXPECT_EQ(m_cubit->state(), complete(u"bob"_s));
    m_sink.only(u"app_ready"_s);
}

TEST_F(InitialCubitTest, StartThroughSignInPageIsNotDirect)
{
    // A stored launch time from before makes this a later launch, so "first_launch" is false and
    // launch_first_time is not sent.
    fireAndForget(m_preferences.setFirstLaunchTimestamp(1), u"earlier run"_s);
    m_account.accounts[u"alice@example.com"_s] = registeredUser(u"alice"_s);
    start();
    run(m_cubit->login(u"alice@example.com"_s, u"secret"_s));

    EXPECT_THAT(m_states, ElementsAre(signIn(), kLoading, complete(u"alice"_s)));
    const auto ready = m_sink.only(u"app_ready"_s);
    EXPECT_EQ(valueText(ready, u"first_launch"_s), u"false"_s);
    EXPECT_EQ(valueText(ready, u"direct"_s), u"false"_s);
    EXPECT_THAT(m_sink.names(), Not(Contains(u"launch_first_time"_s)));
}

TEST_F(InitialCubitTest, FirstSyncTimeoutStillBuildsTheTreeAfter180Seconds)
{
    m_database.firstSync = FakeDatabase::FirstSync::Never;
    m_account.user = registeredUser(u"alice"_s);
    start();

    // One second short of the limit: 179 s must still show loading, and the next second makes 180
    // and opens the app without the sync.
    m_clock.advance(179s);
    EXPECT_THAT(m_states, IsEmpty()); // still loading
    m_clock.advance(1s);

    EXPECT_THAT(m_states, ElementsAre(complete(u"alice"_s)));
    EXPECT_EQ(valueText(m_sink.only(u"sync_open_without_fallback"_s), u"stage"_s), u"first_sync"_s);
    ASSERT_EQ(m_logs.lines(LogLevel::Warning).size(), 1);
    EXPECT_TRUE(m_logs.lines(LogLevel::Warning)
                    .front()
                    .startsWith(u"First sync did not complete, opening the app anyway: "_s));
}

TEST_F(InitialCubitTest, OpenFailureShowsErrorAndRetryRecovers)
{
    m_database.failOpen = u"disk I/O error"_s;
    m_account.user = registeredUser(u"alice"_s);
    start();

    ASSERT_EQ(m_states.size(), 1U);
    const auto *error = std::get_if<InitialError>(&m_states.back());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->message.contains(u"disk I/O error"_s));
    // "none" shows that the close is called even though the failed open left no user's database
    // behind.
    EXPECT_THAT(m_log, Contains(u"db.close none"_s));
    EXPECT_EQ(valueText(m_sink.only(u"sync_open_without_fallback"_s), u"stage"_s), u"db_open"_s);
    EXPECT_TRUE(anyStartsWith(m_logs.errors(), u"Sync database open failed: "_s));

    // The cause has to go before the retry, which otherwise would fail in the same way.
    m_database.failOpen.reset();
    run(m_cubit->retryToSignInAndContinueInitialization());

    EXPECT_EQ(m_states.at(1), kLoading);
    EXPECT_EQ(m_states.back(), complete(u"alice"_s));
    EXPECT_THAT(m_sink.names(), Contains(u"relogin_anonymous_clicked"_s));
    // Reaching the app through the error page and a retry does not count as a direct start.
    EXPECT_EQ(valueText(m_sink.only(u"app_ready"_s), u"direct"_s), u"false"_s);
}

TEST_F(InitialCubitTest, SignOutDrainsQueuedWritesBeforeTheAuthSignOut)
{
    startSignedIn(u"alice"_s);
    m_database.queuedWrites = 3;

    run(m_cubit->logout());

    // The order is the point. The loading state gets a frame first, then the queue drains while
    // the user is still signed in, since uploads need that user, and only after the close does the
    // account sign out.
    EXPECT_THAT(
        m_log,
        ElementsAre(
            u"frame"_s, u"db.drain left=0"_s, u"db.close alice"_s, u"auth.signOut email=none"_s));
    EXPECT_THAT(m_states, ElementsAre(kLoading, signIn()));
    EXPECT_THAT(m_sink.names(), Not(Contains(u"sync_logout_queue_not_drained"_s)));
    EXPECT_FALSE(m_preferences.signedInAccountType().has_value());
}

TEST_F(InitialCubitTest, SignOutWithWritesLeftReportsThem)
{
    startSignedIn(u"alice"_s);
    m_database.queuedWrites = 3;
    m_account.user.reset(); // the connector can upload nothing any more

    run(m_cubit->logout());

    EXPECT_EQ(valueText(m_sink.only(u"sync_logout_queue_not_drained"_s), u"pending"_s), u"3"_s);
    EXPECT_THAT(m_logs.lines(LogLevel::Warning),
                ElementsAre(u"Signing out with 3 queued sync writes; they upload on the next "
                            u"login"_s));
    // Writes left in the queue are reported but do not hold up the sign-out.
    EXPECT_EQ(m_cubit->state(), signIn());
}

TEST_F(InitialCubitTest, FailedSignOutStillLeavesTheLoadingScreen)
{
    startSignedIn(u"alice"_s);
    m_account.failSignOut = true;

    run(m_cubit->logout());

    // The same states as after a successful sign-out: the error goes to the log and the crash
    // reporter, not to the screen.
    EXPECT_THAT(m_states, ElementsAre(kLoading, signIn()));
    EXPECT_TRUE(anyStartsWith(m_logs.errors(), u"Sign-out failed: "_s));
    EXPECT_THAT(m_reporter->reasons, ElementsAre(u"sign-out"_s));
}

TEST_F(InitialCubitTest, SessionLostOutsideSignInPageShowsStoredEmailAndClosesAfterFrame)
{
    startSignedIn(u"alice"_s);

    // The user disappears without logout() being called, as when the session ends elsewhere. There
    // is no loading state, and the stored email is offered for signing in again.
    m_account.changeUser(std::nullopt);

    EXPECT_THAT(m_states, ElementsAre(signIn(u"alice@example.com"_s)));
    // The database closes only after a frame, so the screens that read from it can go first. No
    // auth.signOut appears, because the user is already gone.
    EXPECT_THAT(m_log, ElementsAre(u"frame"_s, u"db.close alice"_s));

    // the next start without a user reports the lost session
    m_sink.events.clear();
    // A new cubit on the same preferences, which still hold alice's email and account type; that
    // is how this start can tell a lost session from a first visit.
    start();
    EXPECT_EQ(valueText(m_sink.only(u"auth_session_lost"_s), u"account_type"_s), u"registered"_s);
    EXPECT_EQ(m_cubit->state(), signIn(u"alice@example.com"_s));
}

TEST_F(InitialCubitTest, GuestAtStartIsSignedOut)
{
    m_account.user = AuthUser{u"guest"_s, std::nullopt, true, {}};
    start();

    EXPECT_EQ(m_cubit->state(), signIn());
    // The sign-out is the only entry, so a guest gets neither a gate decision nor an open
    // database.
    EXPECT_THAT(m_log, ElementsAre(u"auth.signOut email=none"_s));
    EXPECT_FALSE(m_database.isOpen());
}

TEST_F(InitialCubitTest, AccountDeletionForgetsEmailBeforeSignOut)
{
    startSignedIn(u"alice"_s);

    EXPECT_EQ(run(m_cubit->deleteAccount()), nullptr);

    // The sign-in state carries no email here, unlike after a lost session, so the stored address
    // must be forgotten before the sign-out brings up that page.
    EXPECT_THAT(m_states, ElementsAre(kDeleting, signIn()));
    // The account is deleted first, and the local data only after that and a frame. A refusal by
    // the backend therefore comes before anything local is lost, as the next test checks.
    EXPECT_THAT(m_log,
                ElementsAre(u"auth.deleteAccount"_s,
                            u"frame"_s,
                            u"db.delete alice"_s,
                            u"auth.signOut email=none"_s));
    EXPECT_EQ(valueText(m_sink.only(u"account_deleted"_s), u"was_anonymous"_s), u"false"_s);
}

TEST_F(InitialCubitTest, BackendDeletionFailurePropagatesAndChangesNothing)
{
    startSignedIn(u"alice"_s);
    m_account.failDeletion = true;

    const std::exception_ptr failure = run(m_cubit->deleteAccount());

    EXPECT_NE(failure, nullptr);
    // Not even a loading state appears, so the user stays on the same page with the database open,
    // and the caller gets the exception to show.
    EXPECT_THAT(m_states, IsEmpty());
    EXPECT_EQ(valueText(m_sink.only(u"account_deletion_failed"_s), u"reason"_s),
              u"AccountDeletionException"_s);
    EXPECT_TRUE(m_database.isOpen());
}

TEST_F(InitialCubitTest, LocalCleanUpFailureAfterDeletionStillEndsAtSignIn)
{
    startSignedIn(u"alice"_s);
    m_database.failDelete = true;

    // Once the account itself is gone there is nothing to go back to, so a failed local delete is
    // reported but not thrown.
    EXPECT_EQ(run(m_cubit->deleteAccount()), nullptr);

    EXPECT_EQ(m_cubit->state(), signIn());
    EXPECT_THAT(m_reporter->reasons, ElementsAre(u"account deletion clean-up"_s));
    EXPECT_TRUE(
        anyStartsWith(m_logs.errors(), u"Local clean-up after account deletion failed: "_s));
}

TEST_F(InitialCubitTest, DeletionWithoutUserFails)
{
    start();
    // With nobody signed in the action throws instead of quietly ending as a success.
    EXPECT_NE(run(m_cubit->deleteAccount()), nullptr);
    EXPECT_THAT(m_sink.names(), Not(Contains(u"account_deleted"_s)));
}

TEST_F(InitialCubitTest, RefusedUserSeesAccessPageAndARequestCanAdmit)
{
    m_gate.decisions[u"alice"_s] = DesktopAccessDecision{false, DesktopAccess::None};
    m_account.user = registeredUser(u"alice"_s);
    start();

    EXPECT_EQ(m_cubit->state(),
              (InitialState{DesktopAccessRequired{u"alice@example.com"_s, DesktopAccess::None}}));
    EXPECT_EQ(valueText(m_sink.only(u"desktop_access_blocked"_s), u"status"_s), u"none"_s);

    // With the fake's preset answer the request is only noted: the page stays and its status
    // changes from None to Requested.
    run(m_cubit->requestDesktopAccess());
    EXPECT_EQ(
        m_cubit->state(),
        (InitialState{DesktopAccessRequired{u"alice@example.com"_s, DesktopAccess::Requested}}));

    // Now the same action admits the user, and the start goes on to the end without a new sign-in.
    m_gate.requestAnswer = DesktopAccess::Allowed;
    run(m_cubit->requestDesktopAccess());
    EXPECT_EQ(m_cubit->state(), complete(u"alice"_s));
    EXPECT_THAT(m_log, Contains(u"gate.request alice 1.9.1+125"_s));
}

// A slow start of one user that is overtaken must never show that user's data.
TEST_F(InitialCubitTest, OvertakenStartNeverBuildsItsTree)
{
    struct Case
    {
        const char *name;
        bool slowGate; // else a slow database open
        bool thenBob;  // else only a sign-out
    };

    const Case cases[] = {
        {"slow gate, sign-out", true, false},
        {"slow open, sign-out", false, false},
        {"slow gate, sign-out, bob signs in", true, true},
        {"slow open, sign-out, bob signs in", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all four cases, so what the previous one left in the log, the
        // open user and the delays is cleared by hand.
        m_log.clear();
        m_database.openUser.reset();
        m_gate.delays.clear();
        m_database.openDelays.clear();
        // alice's start takes 10 s in one of two places. The sign-out comes after 2 s, and 20 more
        // bring the clock to 22 s, so the overtaken start has had time to wake up and try to
        // finish.
        if (c.slowGate)
            m_gate.delays[u"alice"_s] = 10s;
        else
            m_database.openDelays[u"alice"_s] = 10s;
        m_account.accounts[u"bob@example.com"_s] = registeredUser(u"bob"_s);
        m_account.user = registeredUser(u"alice"_s);
        start();

        advance(2s);
        m_account.changeUser(std::nullopt); // signed out elsewhere
        EXPECT_EQ(m_cubit->state(), signIn(u"alice@example.com"_s));
        if (c.thenBob)
            run(m_cubit->login(u"bob@example.com"_s, u"secret"_s));
        advance(20s);

        // Looks at the whole history, not just the last state: alice's tree must not appear even
        // for a moment.
        EXPECT_THAT(m_states, Not(Contains(complete(u"alice"_s))));
        EXPECT_EQ(m_cubit->state(),
                  c.thenBob ? complete(u"bob"_s) : signIn(u"alice@example.com"_s));
        // The late open must not leave alice's database behind either: it is bob's that is open,
        // or none.
        EXPECT_EQ(m_database.openUser, c.thenBob ? std::optional<QString>(u"bob"_s) : std::nullopt);
        m_cubit->close();
        // Lets sleeping coroutines run out before the next case replaces the cubit.
        advance(1h);
    }
}

TEST_F(InitialCubitTest, SlowOpenOvertakenByAnotherUserClosesItsDatabaseFirst)
{
    m_database.openDelays[u"alice"_s] = 10s;
    m_account.accounts[u"bob@example.com"_s] = registeredUser(u"bob"_s);
    m_account.user = registeredUser(u"alice"_s);
    start();
    advance(5s);

    // bob signs in on the same machine while alice's database is still opening
    run(m_cubit->login(u"bob@example.com"_s, u"secret"_s));
    // bob signs in at 5 s and alice's open is due at 10 s, so moving on to 15 s lets it finish
    // while bob is already the current user.
    advance(10s);

    EXPECT_EQ(m_cubit->state(), complete(u"bob"_s));
    EXPECT_THAT(m_states, Not(Contains(complete(u"alice"_s))));
    // IsSupersetOf ignores order, so this shows only that alice's database did open and was closed
    // again. That it was not still open when bob's took its place rests on the absent "db.replaced
    // alice" below.
    EXPECT_THAT(m_log, ::testing::IsSupersetOf({u"db.opened alice"_s, u"db.close alice"_s}));
    EXPECT_THAT(m_log, Not(Contains(u"db.replaced alice"_s)));
    EXPECT_EQ(m_database.openUser, u"bob"_s);
}

} // namespace
} // namespace test
} // namespace dazz
