/*
 * Runs start-up, sign-in, sign-out and account deletion as coroutines that end in one visible
 * state. Operations lead to startUser or startWithoutSession, which publish through enter, where
 * the app-ready event is also sent. m_generation tells a resumed coroutine whether it has been
 * overtaken, m_databaseLock queues opens and closes, and the owner guard tells whether the cubit
 * is still live. init has to wait for the preferences first, because the first-launch check and
 * the sign-in page read them.
 */
#include "blocs/initial_cubit.h"

#include <exception>
#include <vector>

#include "repos/user_repository.h"
#include "services/analytics_manager.h"
#include "sync/sqlite_database.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {

// Releases the database lock when the coroutine that holds it ends, or earlier by hand.
class DatabaseLockHolder
{
public:
    // Takes a mutex that the caller has already locked; nothing is locked here. Shared ownership
    // keeps the mutex alive for a coroutine that outlasts the cubit.
    explicit DatabaseLockHolder(std::shared_ptr<detail::AsyncMutex> mutex)
        : m_mutex(std::move(mutex))
    {}

    // A copy would unlock the same lock a second time.
    DatabaseLockHolder(const DatabaseLockHolder &) = delete;
    DatabaseLockHolder &operator=(const DatabaseLockHolder &) = delete;

    ~DatabaseLockHolder() { release(); }

    // Empties the member before unlocking, so a second call, or the destructor after a release by
    // hand, finds null and does nothing.
    void release()
    {
        if (const auto mutex = std::exchange(m_mutex, nullptr))
            mutex->unlock();
    }

private:
    std::shared_ptr<detail::AsyncMutex> m_mutex;
};

// An exception_ptr cannot be inspected directly, so it is rethrown to reach the object. The
// pointer must not be null.
QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return describeException(e);
    }
}

// Handlers are tried in order: an Error gives its own type name, another std::exception the fixed
// word.
QString failureTypeName(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error &e) {
        return e.typeName();
    } catch (const std::exception &) {
        return u"Exception"_s;
    }
}

void report(const std::exception_ptr &failure, const QString &reason)
{
    crashReporter()->recordError(describe(failure), QString(), reason);
}

// Runs `task`; a failure is logged after `logPrefix` and reported with `reason`, not thrown.
QCoro::Task<> runReporting(QCoro::Task<> task, QString logPrefix, QString reason)
{
    std::exception_ptr failure;
    try {
        // The prefix and the reason are taken by value, so they live in the coroutine frame and
        // stay valid across this wait.
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logger().error(logPrefix + describe(failure));
        report(failure, reason);
    }
}

// Stands in for nextFrame when the dependencies bring none; the wait is for the event loop, not
// for time to pass.
QCoro::Task<> oneEventLoopTurn()
{
    co_await systemClock().sleep(0ms);
}

} // namespace

// The switch has no default, so the compiler can warn when a new mode lacks a name here.
QString syncModeName(MigrationMode mode)
{
    switch (mode) {
    case MigrationMode::Powersync:
        break;
    }
    return u"powersync"_s;
}

InitialCubit::InitialCubit(InitialCubitDependencies dependencies)
    : StateHolder<InitialState>(InitialLoading{LoadingType::General})
    , m_deps(std::move(dependencies))
    , m_databaseLock(std::make_shared<detail::AsyncMutex>())
{
    // waitForStartUpData is not among these: init leaves that wait out when the function is empty.
    Q_ASSERT(m_deps.account && m_deps.database && m_deps.access && m_deps.preferences
             && m_deps.analytics && m_deps.clock);
    // Filled in once here, so the coroutines call both functions without testing them.
    if (!m_deps.nextFrame)
        m_deps.nextFrame = oneEventLoopTurn;
    if (!m_deps.appVersion)
        m_deps.appVersion = [] { return u"0.0.0+0"_s; };
}

InitialCubit::~InitialCubit() = default;

QString InitialCubit::retryFailedMessage()
{
    return u"Something went wrong. Please try again later."_s;
}

// The user stream is cancelled first, so no user event starts new work on a closed cubit.
void InitialCubit::close()
{
    m_userSubscription.cancel();
    StateHolder<InitialState>::close();
}

// Drops a state equal to the current one. The cubit begins in general loading, so the loading
// state of the very first start changes nothing.
void InitialCubit::enter(InitialState next)
{
    if (isClosed() || next == state())
        return;
    if (const auto *complete = std::get_if<InitializationComplete>(&next)) {
        // Sent once per cubit. The second argument says whether only loading screens came before:
        // loading, then complete gives true; loading, sign-in page, loading, complete gives false.
        if (!m_appReadySent) {
            m_appReadySent = true;
            m_deps.analytics->appReady(
                firstStartCheck(), !m_otherScreenShown, syncModeName(complete->syncMode));
        }
    } else if (!std::holds_alternative<InitialLoading>(next)) {
        m_otherScreenShown = true;
    }
    // Last, because `complete` points into `next`, which is moved from here.
    emit(std::move(next));
}

// The answer is kept because asking changes it: the first call finds no timestamp and stores one,
// so a later look at the preferences could say the opposite. Needs initialized preferences.
bool InitialCubit::firstStartCheck()
{
    if (!m_firstStart) {
        m_firstStart = !m_deps.preferences->firstLaunchTimestamp().has_value();
        if (*m_firstStart) {
            const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_deps.clock->now().time_since_epoch());
            // Not awaited, since the answer is already fixed and does not depend on the write.
            fireAndForget(m_deps.preferences->setFirstLaunchTimestamp(millis.count()),
                          u"storing the first launch time"_s);
        }
    }
    return *m_firstStart;
}

QCoro::Task<> InitialCubit::init()
{
    const OwnerGuard alive(lifeToken());
    co_await m_deps.preferences->waitUntilInitialized();
    if (m_deps.waitForStartUpData && alive)
        co_await m_deps.waitForStartUpData();
    if (!alive)
        co_return;
    // Asked before any state is entered, so the app-ready event later reports this same kept
    // answer.
    if (firstStartCheck())
        m_deps.analytics->launchFirstTime();
    // Subscribed before the user is looked up, so a sign-out that happens from here on is not
    // missed.
    m_userSubscription = m_deps.account->listenUserStream(
        [this](const std::optional<AuthUser> &user) { handleUserChanged(user); });
    const std::optional<AuthUser> user = m_deps.account->fetchLoggedInUser();
    // A signed-in user's start runs on by itself, while the path without a user is awaited, so its
    // recovery is over before the check at the service begins.
    if (user)
        fireAndForget(startUser(*user), u"start of the signed-in user"_s);
    else
        co_await startAfterLostSession();
    if (!alive)
        co_return;
    fireAndForget(m_deps.account->validateUserExistsRemoteAndLogoutIfNot(),
                  u"checking the signed-in user at the service"_s);
}

// A null user bumps the generation through startWithoutSession. logout and deleteAccount compare
// generations afterwards to see whether the sign-in page has already been shown.
void InitialCubit::handleUserChanged(const std::optional<AuthUser> &user)
{
    // a sign-in goes on through the operation that made it
    if (!user)
        fireAndForget(startWithoutSession(), u"start without a session"_s);
}

// An account type still stored while no user is signed in means the session ended without logout,
// since rememberSignedInUser writes it and forgetSignedInUser clears it. Without a stored type
// nothing is reported.
QCoro::Task<> InitialCubit::startAfterLostSession()
{
    const OwnerGuard alive(lifeToken());
    // The failure is carried out of the handler, because co_await is not allowed inside a catch
    // block and the recovery below awaits.
    std::exception_ptr failure;
    try {
        if (const auto type = m_deps.preferences->lostSessionAccountType()) {
            const QList<KnownAccount> known = m_deps.preferences->knownAccounts();
            m_deps.analytics->authSessionLost(
                *type, std::vector<KnownAccount>(known.begin(), known.end()));
        }
        co_await startWithoutSession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive)
        co_return;
    // With a user present there is no guest start to recover, so the failure goes to the caller.
    if (m_deps.account->currentUser())
        std::rethrow_exception(failure);
    logger().error(u"Guest recovery failed at launch: "_s + describe(failure));
    report(failure, u"guest recovery at launch"_s);
    // One second try; if this fails too, the exception reaches init's caller.
    co_await startWithoutSession();
}

// Shows the sign-in page at once and closes the database afterwards, so the page does not wait for
// the close.
QCoro::Task<> InitialCubit::startWithoutSession()
{
    const OwnerGuard alive(lifeToken());
    // Taken before the first wait. If this is 5 and a user's start makes it 6 meanwhile, the check
    // under the lock sees 5 against 6 and leaves the database open.
    const std::uint64_t generation = ++m_generation;
    enter(SignInRequired{m_deps.preferences->signedInEmail()});
    if (!m_deps.database->isOpen())
        co_return;
    co_await m_deps.nextFrame();
    if (!alive)
        co_return;
    // A local copy of the pointer keeps the mutex alive if the cubit goes while this coroutine is
    // queued.
    const auto lock = m_databaseLock;
    co_await lock->lock();
    DatabaseLockHolder holder(lock);
    // a newer start may have opened its own database meanwhile; that one stays
    if (!alive || generation != m_generation || !m_deps.database->isOpen())
        co_return;
    co_await m_deps.database->close();
}

// Runs before the access decision, so the e-mail is stored for the sign-in page even when the
// account is then refused. No write is awaited, so the start does not wait for storage.
void InitialCubit::rememberSignedInUser(const AuthUser &user)
{
    DazzSharedPreferences &preferences = *m_deps.preferences;
    fireAndForget(preferences.setSignedInAccountType(u"registered"_s),
                  u"storing the account type"_s);
    fireAndForget(preferences.setSignedInEmail(user.email), u"storing the signed-in e-mail"_s);
    fireAndForget(preferences.rememberAccount(u"registered"_s, user.uid),
                  u"remembering the account"_s);
}

QCoro::Task<> InitialCubit::forgetSignedInUser()
{
    DazzSharedPreferences &preferences = *m_deps.preferences;
    // both take effect in memory at once; the stores are awaited one after the other
    auto type = preferences.setSignedInAccountType(std::nullopt);
    auto email = preferences.setSignedInEmail(std::nullopt);
    std::exception_ptr failure;
    try {
        co_await std::move(type);
        co_await std::move(email);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure ends here in the log, so sign-out and deletion carry on.
    if (failure)
        logger().error(u"Forgetting the signed-in account failed: "_s + describe(failure));
}

// A QCoro task runs at once up to its first wait, so the bump overtakes older starts at the moment
// of the call.
QCoro::Task<> InitialCubit::startUser(AuthUser user)
{
    const std::uint64_t generation = ++m_generation;
    co_await runStart(std::move(user), generation);
}

// Passes three gates in order: guest, desktop access, database. Each wait is followed by a
// generation check, and an overtaken start returns without touching the screen.
QCoro::Task<> InitialCubit::runStart(AuthUser user, std::uint64_t generation)
{
    const OwnerGuard alive(lifeToken());
    if (isGuest(user)) {
        // the desktop build admits registered accounts only
        co_await m_deps.account->signOut();
        // If the sign-out raised a user event, handleUserChanged has already bumped the generation
        // and shown the page.
        if (alive && generation == m_generation)
            co_await startWithoutSession();
        co_return;
    }
    rememberSignedInUser(user);
    enter(InitialLoading{LoadingType::General});
    const DesktopAccessDecision decision = co_await m_deps.access->decide(user);
    if (!alive || generation != m_generation)
        co_return;
    // A refused account stops before the database is opened.
    if (!decision.admitted) {
        m_deps.analytics->desktopAccessBlocked(decision.blockedStatus());
        enter(DesktopAccessRequired{user.email.value_or(QString()), decision.access});
        co_return;
    }
    const bool opened = co_await openDatabase(user, generation);
    // False also covers a failed open, for which openDatabase has already shown the error, so
    // nothing is entered here.
    if (!alive || !opened || generation != m_generation)
        co_return;
    enter(InitializationComplete{user.uid, MigrationMode::Powersync});
}

// Holds the lock while opening but not during the first sync. Returns true also when that sync
// failed, because the local data is open.
QCoro::Task<bool> InitialCubit::openDatabase(AuthUser user, std::uint64_t generation)
{
    const OwnerGuard alive(lifeToken());
    const auto lock = m_databaseLock;
    co_await lock->lock();
    DatabaseLockHolder holder(lock);
    // The wait in the queue may have been long enough for a newer start or a sign-out.
    if (!alive || generation != m_generation)
        co_return false;
    StartUpDatabase &database = *m_deps.database;
    std::exception_ptr openFailure;
    try {
        co_await database.open(user.uid);
    } catch (...) {
        openFailure = std::current_exception();
    }
    if (!alive)
        co_return false;
    if (openFailure) {
        logger().error(u"Sync database open failed: "_s + describe(openFailure));
        m_deps.analytics->syncOpenWithoutFallback(u"db_open"_s);
        // Closed again under the lock before the error is shown, so a retry does not meet a
        // half-opened database.
        co_await database.close();
        if (alive && generation == m_generation)
            enter(InitialError{describe(openFailure)});
        co_return false;
    }
    if (generation != m_generation) {
        // overtaken while opening: nobody will show this user's data
        logger().info(u"closing the database of a start that was overtaken"_s);
        // Still under the lock: a newer start queued for it opens its own database only after this
        // close.
        co_await database.close();
        co_return false;
    }
    // Released by hand before the first sync, so a sign-out can take the lock and close the
    // database without waiting for the sync.
    holder.release();

    std::exception_ptr syncFailure;
    try {
        co_await database.waitForFirstSync();
    } catch (...) {
        syncFailure = std::current_exception();
    }
    // Tested before the sync failure, so a sync cut short by a sign-out is not reported as failed.
    if (!alive || generation != m_generation)
        co_return false;
    if (syncFailure) {
        logger().warning(u"First sync did not complete, opening the app anyway: "_s
                         + describe(syncFailure));
        m_deps.analytics->syncOpenWithoutFallback(u"first_sync"_s);
    }
    m_deps.analytics->setSyncMode(syncModeName(MigrationMode::Powersync));
    co_return true;
}

// Completes once the sign-in is decided; the start runs on by itself. A failed sign-in throws to
// the caller, and an empty answer leaves the state as it was.
QCoro::Task<> InitialCubit::login(QString email, QString password)
{
    const OwnerGuard alive(lifeToken());
    const std::optional<AuthUser> user =
        co_await m_deps.account->signIn(std::move(email), std::move(password));
    if (alive && user)
        fireAndForget(startUser(*user), u"start after sign-in"_s);
}

// There is no empty answer here as in login: the call gives a user or throws.
QCoro::Task<> InitialCubit::createAccount(QString email, QString password)
{
    const OwnerGuard alive(lifeToken());
    const AuthUser user =
        co_await m_deps.account->createAccount(std::move(email), std::move(password));
    if (alive)
        fireAndForget(startUser(user), u"start after account creation"_s);
}

QCoro::Task<> InitialCubit::logout()
{
    const OwnerGuard alive(lifeToken());
    // Bumped before anything else, so a start still under way stops at its next check.
    const std::uint64_t generation = ++m_generation;
    enter(InitialLoading{LoadingType::General});
    co_await m_deps.nextFrame();
    if (!alive)
        co_return;
    {
        // The block frees the lock before the steps below. startWithoutSession queues for the same
        // lock if the database is still open, and would otherwise wait for this very coroutine.
        const auto lock = m_databaseLock;
        co_await lock->lock();
        DatabaseLockHolder holder(lock);
        if (!alive)
            co_return;
        // the connector fails every upload once the user is signed out, so the queue is
        // drained while the session still stands
        co_await runReporting(drainAndClose(),
                              u"Closing the database at sign-out failed: "_s,
                              u"sign-out database close"_s);
    }
    if (!alive)
        co_return;
    // This also clears the account type, without which the next launch would count this sign-out
    // as a lost session.
    co_await forgetSignedInUser();
    if (!alive)
        co_return;
    // Reported, not thrown, so the sign-in page still follows. If this logout took generation 7
    // and the user event made it 8, the check below does not start without a session twice.
    co_await runReporting(m_deps.account->signOut(), u"Sign-out failed: "_s, u"sign-out"_s);
    if (!alive)
        co_return;
    // the user stream normally shows the sign-in page; without its event the loading screen
    // would stay for good
    if (generation == m_generation)
        co_await startWithoutSession();
}

// The caller must hold the database lock. If the drain throws, the close is skipped and the
// database stays open for startWithoutSession to close.
QCoro::Task<> InitialCubit::drainAndClose()
{
    const OwnerGuard alive(lifeToken());
    StartUpDatabase &database = *m_deps.database;
    const std::int64_t pending = co_await database.drainUploadQueue();
    if (!alive)
        co_return;
    if (pending > 0) {
        logger().warning(
            u"Signing out with %1 queued sync writes; they upload on the next login"_s.arg(
                pending));
        m_deps.analytics->syncLogoutQueueNotDrained(pending);
    }
    co_await database.close();
}

QCoro::Task<> InitialCubit::deleteAccount()
{
    const OwnerGuard alive(lifeToken());
    const std::optional<AuthUser> user = m_deps.account->currentUser();
    if (!user)
        throw AccountDeletionException(u"No signed-in user"_s);
    // Both are read before the deletion, after which currentUser may no longer give this account.
    const QString uid = user->uid;
    const bool guest = isGuest(*user);
    std::exception_ptr deletionFailure;
    try {
        co_await m_deps.account->deleteAccount();
    } catch (...) {
        deletionFailure = std::current_exception();
    }
    // No state has been entered yet, so after a failure the screen stays as it was and the caller
    // gets the exception.
    if (deletionFailure) {
        if (alive)
            m_deps.analytics->accountDeletionFailed(failureTypeName(deletionFailure));
        std::rethrow_exception(deletionFailure);
    }
    if (!alive)
        co_return;
    m_deps.analytics->accountDeleted(guest);
    // Bumped only once the backend has deleted the account, so a failed deletion does not stop a
    // running start.
    const std::uint64_t generation = ++m_generation;
    enter(InitialLoading{LoadingType::AccountDeletion});
    co_await m_deps.nextFrame();
    if (!alive)
        co_return;
    {
        // The files must not be removed while another coroutine opens or closes the database.
        const auto lock = m_databaseLock;
        co_await lock->lock();
        DatabaseLockHolder holder(lock);
        if (!alive)
            co_return;
        // the account is gone at the backend: a local failure must not look like "not deleted"
        co_await runReporting(m_deps.database->deleteLocalDatabase(uid),
                              u"Local clean-up after account deletion failed: "_s,
                              u"account deletion clean-up"_s);
    }
    if (!alive)
        co_return;
    // forgotten before the sign-out, so the sign-in page is not pre-filled with the address of
    // an account that no longer exists
    co_await forgetSignedInUser();
    if (!alive)
        co_return;
    fireAndForget(m_deps.preferences->clearAccountScopedPrefs(uid),
                  u"clearing the deleted account's preferences"_s);
    // The deletion may have ended the session already, or another user may have signed in; only
    // the deleted account is signed out.
    const std::optional<AuthUser> current = m_deps.account->currentUser();
    if (current && current->uid == uid) {
        co_await runReporting(m_deps.account->signOut(),
                              u"Sign-out after account deletion failed: "_s,
                              u"sign-out after account deletion"_s);
        if (!alive)
            co_return;
    }
    if (generation == m_generation)
        co_await startWithoutSession();
}

QCoro::Task<> InitialCubit::requestDesktopAccess()
{
    const OwnerGuard alive(lifeToken());
    const std::optional<AuthUser> user = m_deps.account->currentUser();
    if (!user) {
        co_await startWithoutSession();
        co_return;
    }
    // Read without a bump: a request is not a start, it only has to notice one.
    const std::uint64_t generation = m_generation;
    const DesktopAccess answer = co_await m_deps.access->requestAccess(*user, m_deps.appVersion());
    if (!alive)
        co_return;
    // Sent even when the request was overtaken, because it did reach its answer.
    m_deps.analytics->desktopAccessRequested();
    if (generation != m_generation)
        co_return;
    if (answer == DesktopAccess::Allowed) {
        // Runs the whole start again, including the access decision, before the database opens.
        co_await startUser(*user);
        co_return;
    }
    enter(DesktopAccessRequired{user->email.value_or(QString()), answer});
}

// Repeats the full start, not just the access question, so an account admitted meanwhile goes
// straight on to its data.
QCoro::Task<> InitialCubit::checkDesktopAccessAgain()
{
    const std::optional<AuthUser> user = m_deps.account->currentUser();
    if (user)
        co_await startUser(*user);
    else
        co_await startWithoutSession();
}

QCoro::Task<> InitialCubit::retryToSignInAndContinueInitialization()
{
    const OwnerGuard alive(lifeToken());
    m_deps.analytics->reloginAnonymousClicked();
    const std::optional<AuthUser> user = m_deps.account->currentUser();
    if (!user) {
        co_await startWithoutSession();
        co_return;
    }
    enter(InitialLoading{LoadingType::General});
    // Bumped here and not through startUser, because the failure check below needs the number.
    const std::uint64_t generation = ++m_generation;
    std::exception_ptr failure;
    try {
        co_await runStart(*user, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive)
        co_return;
    // Only thrown failures arrive here, such as one from the access decision. A failed open was
    // handled in openDatabase, which shows its own description.
    logger().error(u"Start-up retry failed: "_s + describe(failure));
    if (generation == m_generation)
        enter(InitialError{retryFailedMessage()});
}

} // namespace dazz
