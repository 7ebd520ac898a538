/*
 * Holds the open sync database of one user and runs the coroutines around it. Opening closes the
 * previous database, then opens and connects the next, and stores it in m_database and m_userId
 * only once both steps have succeeded. The service may be destroyed while a coroutine is
 * suspended, so a coroutine either asks an OwnerGuard before it uses a member again or uses none
 * after the wait. The first-sync wait turns repeated status callbacks into a single resumption.
 */
#include "sync/sync_database_service.h"

#include <QFile>
#include <QRegularExpression>

#include "sync/sync_errors.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/owner_guard.h"
#include "utils/with_timeout.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

constexpr auto kFirstSyncLimit = 180s;
constexpr auto kDrainLimit = 15s;
constexpr auto kDrainPoll = 500ms;
constexpr auto kRetryDelay = 5s;

// Resumed once by the status listener, or by the waiter itself after its deadline.
struct FirstSync
{
    bool done = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    // Only the first call counts; later statuses find `done` set. The handle is taken out of
    // `waiter` before it is resumed, so it cannot be resumed twice. With no waiter yet, `done`
    // lets the later await pass without suspending.
    void finish(std::exception_ptr failure = nullptr)
    {
        if (done)
            return;
        done = true;
        error = std::move(failure);
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
struct FirstSyncAwaiter
{
    FirstSync *state;

    bool await_ready() const noexcept { return state->done; }

    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }

    void await_resume() const noexcept {}
};

// The shared pointer is taken by value: the coroutine frame keeps the state alive while the
// awaiter holds only a raw pointer.
QCoro::Task<> awaitFirstSync(std::shared_ptr<FirstSync> state)
{
    co_await FirstSyncAwaiter{state.get()};
    if (state->error)
        std::rethrow_exception(state->error);
}

} // namespace

QString toString(MigrationMode mode)
{
    switch (mode) {
    case MigrationMode::Powersync:
        break;
    }
    return u"MigrationMode.powersync"_s;
}

SyncDatabaseService::SyncDatabaseService(FolderLookup folder,
                                         ConnectorFactory connectors,
                                         Clock &clock,
                                         SyncDatabaseOptions options)
    : m_folder(std::move(folder))
    , m_connectors(std::move(connectors))
    , m_clock(clock)
    , m_options(options)
{
    m_options.clock = &clock;
}

SyncDatabaseService::~SyncDatabaseService()
{
    // the loops keep the database; left connected, they would go on with the services its
    // connector uses, which go right after this one
    if (m_database)
        m_database->disconnectNow();
}

void SyncDatabaseService::requireAlive(const OwnerGuard &alive)
{
    if (!alive)
        throw StateError(u"the sync database service was released"_s);
}

QString SyncDatabaseService::databasePath(const QString &folder, const QString &userId)
{
    // An empty id, or one with a slash or a dot, fails the match, so the name stays inside the
    // folder. User u1 in /data gives /data/powersync-u1.db.
    static const QRegularExpression safe(u"^[A-Za-z0-9_-]{1,128}$"_s);
    if (!safe.match(userId).hasMatch())
        throw Error(u"the user id cannot name a database file: only letters, digits, '-' and "
                    u"'_' are allowed, at most 128"_s);
    return folder + u"/powersync-"_s + userId + u".db"_s;
}

QCoro::Task<std::shared_ptr<SyncDatabase>> SyncDatabaseService::open(QString userId)
{
    if (m_database && m_userId == userId)
        co_return std::shared_ptr<SyncDatabase>(m_database); // co_return would move it
    const OwnerGuard alive(m_life);
    co_await close();
    requireAlive(alive);
    const QString path = databasePath(m_folder(), userId);
    auto database = co_await SyncDatabase::open(path, dazzSyncSchema(), m_options);
    requireAlive(alive);
    // co_await is not allowed inside a catch handler, so the exception is kept until the database
    // has been closed.
    std::exception_ptr failure;
    try {
        co_await database->connect(m_connectors(userId), kRetryDelay);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // hold nothing half-open: a later open for the same user must work
        co_await database->close();
        std::rethrow_exception(failure);
    }
    // Released while connecting: no member may take the database any more, so it is closed before
    // the StateError goes out.
    if (!alive) {
        co_await database->close();
        requireAlive(alive);
    }
    m_database = database;
    m_userId = userId;
    co_return database;
}

const std::shared_ptr<SyncDatabase> &SyncDatabaseService::database() const
{
    if (!m_database)
        throw StateError(u"Sync database is not open"_s);
    return m_database;
}

QCoro::Task<> SyncDatabaseService::waitForFirstSync()
{
    // A copy, not the reference database() returns: close() empties that member while this waits.
    const std::shared_ptr<SyncDatabase> db = database();
    const auto state = std::make_shared<FirstSync>();
    // hasSynced is tested first, so a file synced earlier completes the wait even when the latest
    // download failed.
    auto test = [state](const SyncStatus &status) {
        if (status.hasSynced)
            state->finish();
        else if (status.downloadError)
            state->finish(status.downloadError);
    };
    Subscription subscription = db->listenStatus(test);
    // Read after listening has begun, so a sync finishing between the two steps is not missed.
    test(db->currentStatus());
    std::exception_ptr failure;
    try {
        co_await withTimeout(awaitFirstSync(state), kFirstSyncLimit, m_clock, u"first sync"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    subscription.cancel();
    state->finish(); // after a time-out the inner wait ends too
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::int64_t> SyncDatabaseService::drainUploadQueue()
{
    if (!m_database)
        co_return 0;
    const OwnerGuard alive(m_life);
    const std::shared_ptr<SyncDatabase> db = m_database;
    const auto deadline = m_clock.elapsed() + kDrainLimit;
    // The test below asks `alive` before m_clock, because a released service's members may not be
    // read. At 500 ms between counts, 15 s allow about 30 rounds; past the limit the last count is
    // returned as it stands.
    for (;;) {
        const std::int64_t count = co_await db->uploadQueueCount();
        // released: nothing uploads any more
        if (count == 0 || !alive || m_clock.elapsed() > deadline)
            co_return count;
        co_await m_clock.sleep(kDrainPoll);
    }
}

QCoro::Task<> SyncDatabaseService::close()
{
    // Emptied before the wait, so isOpen() is false at once and a second close() finds nothing to
    // do.
    const std::shared_ptr<SyncDatabase> db = std::exchange(m_database, nullptr);
    m_userId.reset();
    if (db)
        co_await db->close();
}

QCoro::Task<> SyncDatabaseService::deleteLocalDatabase(QString userId)
{
    // first: the files go even if this service is released while the database closes
    const QString path = databasePath(m_folder(), userId);
    // Another user's open database is left alone; this user's is closed before its files are
    // removed.
    if (m_database && m_userId == userId)
        co_await close();
    const QStringList suffixes{QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s};
    for (const auto &suffix : suffixes) {
        QFile file(path + suffix);
        if (!file.exists())
            continue;
        if (!file.remove())
            logger().error(
                u"Failed to delete sync db file %1: %2"_s.arg(file.fileName(), file.errorString()));
    }
}

} // namespace dazz
