/*
 * Tests the service that holds the sync database of one user at a time: opening, switching users,
 * closing, waiting for the first sync, draining uploads and deleting files. The service takes its
 * folder, its connector factory and its clock from the test, so uploads end in memory and timeouts
 * follow the fake clock. Databases are real files and sync in background loops that may outlast a
 * call, so the fixture keeps weak pointers to those opened through openFor and waits for them to
 * expire. The release tests build their own service, because they destroy it while its work is
 * under way.
 */
#include "sync/sync_database_service.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fake_clock.h"
#include "fake_connector.h"
#include "log_capture.h"
#include "run_task.h"
#include "sync_test_support.h"

using namespace dazz;
using namespace dazz::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

class SyncDatabaseServiceTest : public testing::Test
{
protected:
    SyncDatabaseServiceTest()
        : m_service([this] { return m_dir.path(); },
                    [this](const QString &userId) {
                        m_connectorUsers.push_back(userId);
                        return m_connector;
                    },
                    m_clock)
    {}

    // Closes and waits until the background loops of every opened database have ended.
    void TearDown() override
    {
        runTask(m_service.close());
        // A weak pointer expires only when the last owner lets go, background loops included.
        // Ending the test earlier could leave a loop using the clock or the connector after the
        // fixture has destroyed them.
        pumpUntil([&] {
            return std::all_of(
                m_opened.begin(), m_opened.end(), [](const auto &weak) { return weak.expired(); });
        });
    }

    std::shared_ptr<SyncDatabase> openFor(const QString &userId)
    {
        auto db = runTask(m_service.open(userId));
        // Stored as a weak pointer, so the list itself does not keep a database alive and
        // TearDown's wait can end.
        m_opened.push_back(db);
        return db;
    }

    QString fileOf(const QString &userId) const
    {
        // Repeats the service's naming, so u1 gives powersync-u1.db; the first test compares it
        // with the path of an opened database.
        return m_dir.filePath(u"powersync-"_s + userId + u".db"_s);
    }

    // Runs `task` to its end, moving the fake clock in `step`s while it waits.
    template <typename T>
    T runOnClock(QCoro::Task<T> task, std::chrono::milliseconds step = 500ms)
    {
        Pending<T> out;
        auto tracked = track(std::move(task), &out);
        while (!out.done) {
            // Time may move only when the database is idle; otherwise slow disk work would be
            // counted as waiting. The check for an open service comes before database(), which
            // throws when there is none.
            pumpUntil([&] {
                return out.done || !m_service.isOpen()
                       || m_service.database()->sql().busyCount() == 0;
            });
            drainEvents();
            if (!out.done)
                m_clock.advance(step);
        }
        // Passes the task's own exception on, so callers can expect errors just as with runTask.
        if (out.error)
            std::rethrow_exception(out.error);
        return std::move(*out.value);
    }

    // A file that has synced in an earlier run.
    void prepareSyncedFile(const QString &userId)
    {
        auto db = runTask(
            SyncDatabase::open(fileOf(userId), dazzSyncSchema(), SyncDatabaseOptions{&m_clock}));
        // An empty download is enough to mark the file as synced. The file is then closed, so the
        // service can open it as one left by an earlier run.
        runTask(db->applyDownload({}, 1, runTask(db->queueMark())));
        runTask(db->close());
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::shared_ptr<FakeConnector> m_connector = std::make_shared<FakeConnector>();
    std::vector<QString> m_connectorUsers;
    std::vector<std::weak_ptr<SyncDatabase>> m_opened;
    // Declared last, so it is built after the clock and connector it is given and destroyed before
    // them.
    SyncDatabaseService m_service;
};

TEST_F(SyncDatabaseServiceTest, OpenTwiceForOneUserReturnsTheSameDatabase)
{
    EXPECT_FALSE(m_service.isOpen());
    EXPECT_THROW(static_cast<void>(m_service.database()), StateError);
    const auto first = openFor(u"u1"_s);
    const auto second = openFor(u"u1"_s);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first->sql().isClosing());
    // The second open must not reach the factory again: one entry for two calls.
    EXPECT_EQ(m_connectorUsers, std::vector<QString>{u"u1"_s}) << "connected twice";
    EXPECT_EQ(first->path(), fileOf(u"u1"_s));
    EXPECT_TRUE(first->currentStatus().connected);
}

TEST_F(SyncDatabaseServiceTest, OpenForAnotherUserClosesTheFirst)
{
    const auto first = openFor(u"u1"_s);
    const auto second = openFor(u"u2"_s);
    // Opening u2 returns only after u1 is fully closed. The test's own pointer keeps the first
    // database alive so that it can still be asked.
    EXPECT_TRUE(first->sql().isClosed());
    EXPECT_EQ(m_service.database(), second);
    EXPECT_EQ(m_service.userId(), u"u2"_s);
}

TEST_F(SyncDatabaseServiceTest, CloseClearsTheStateBeforeItFinishes)
{
    openFor(u"u1"_s);
    Pending<Done> closing;
    // Tracked instead of run to its end, so the next lines see the service as it is right after
    // the call, when it must already act as closed.
    auto c = track(m_service.close(), &closing);
    EXPECT_FALSE(m_service.isOpen());
    try {
        static_cast<void>(m_service.database());
        ADD_FAILURE() << "a database while closing";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), u"Sync database is not open"_s);
    }
    pumpUntil([&] { return closing.done; });
    runTask(m_service.close()); // nothing open: nothing to do
    EXPECT_THROW(runTask(m_service.waitForFirstSync()), StateError);
}

TEST_F(SyncDatabaseServiceTest, UnsafeUserIdsAreRefused)
{
    // Covers a parent folder, a path separator, an empty id, one character over the length limit
    // and a non-ASCII letter. Since the id becomes part of a file name, opening and deleting must
    // both refuse these.
    for (const QString &id : {u"../etc"_s, u"a/b"_s, QString(), QString(129, u'a'), u"ä"_s}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW(openFor(id), Error);
        EXPECT_THROW(runTask(m_service.deleteLocalDatabase(id)), Error);
    }
    EXPECT_FALSE(m_service.isOpen());
    // Refusal has to come before any file is created, not after.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    // The longest accepted id, 128 characters, and one that mixes letters, digits, a hyphen and an
    // underscore.
    for (const QString &id : {QString(128, u'a'), u"Ab-9_z"_s}) {
        openFor(id);
        EXPECT_EQ(m_service.userId(), id);
    }
}

TEST_F(SyncDatabaseServiceTest, FirstSyncOfAFileSyncedBeforeCompletesAtOnce)
{
    prepareSyncedFile(u"u1"_s);
    openFor(u"u1"_s);
    auto wait = m_service.waitForFirstSync();
    // Ready straight after the call, with no event processed in between, so the answer comes from
    // what the file recorded earlier.
    EXPECT_TRUE(wait.isReady()) << "waited for the network";
    runTask(std::move(wait));
}

TEST_F(SyncDatabaseServiceTest, FirstSyncFailsWithTheFirstDownloadError)
{
    openFor(u"u1"_s); // the fake connector has no credentials
    try {
        // The connector's own exception must reach the waiter unchanged, message included, instead
        // of leaving it to run into the timeout.
        runTask(m_service.waitForFirstSync());
        FAIL() << "the first sync succeeded";
    } catch (const SyncError &e) {
        EXPECT_EQ(e.message(), u"no credentials in this test"_s);
    }
}

TEST_F(SyncDatabaseServiceTest, FirstSyncTimesOutAfter180Seconds)
{
    Gate credentials; // the download never gets going
    m_connector->holdCredentials = &credentials;
    openFor(u"u1"_s);
    pumpUntil([&] { return credentials.isWaiting(); });
    Pending<Done> wait;
    auto w = track(m_service.waitForFirstSync(), &wait);
    drainEvents();
    // One second short of the limit the wait must still be pending; the next second makes 180 and
    // ends it.
    m_clock.advance(179s);
    drainEvents();
    EXPECT_FALSE(wait.done);
    m_clock.advance(1s);
    ASSERT_TRUE(wait.done);
    EXPECT_THROW(std::rethrow_exception(wait.error), TimeoutError);
    EXPECT_TRUE(m_service.isOpen()) << "the database stays open after a late first sync";
    credentials.open();
}

TEST_F(SyncDatabaseServiceTest, DrainReturnsWhatIsLeft)
{
    EXPECT_EQ(runTask(m_service.drainUploadQueue()), 0) << "no database";
    openFor(u"u1"_s);
    const Instant start = m_clock.now();
    EXPECT_EQ(runOnClock(m_service.drainUploadQueue()), 0);
    // runOnClock advances the clock whenever the task is still waiting on an idle database, so an
    // unchanged time means the drain ended without a pause.
    EXPECT_EQ(m_clock.now(), start) << "an empty queue waited";

    m_connector->failUploads = true;
    runTask(m_service.database()->execute(u"INSERT INTO tags (id, label) VALUES ('t', 'x')"_s));
    const Instant before = m_clock.now();
    // The row can't be uploaded, so the drain gives up and returns the 1 entry left. The clock
    // moves in 500ms steps, hence a range: at least 15s and at most 16s.
    EXPECT_EQ(runOnClock(m_service.drainUploadQueue()), 1);
    const auto waited = m_clock.now() - before;
    EXPECT_GE(waited, 15s);
    EXPECT_LE(waited, 16s);
}

TEST_F(SyncDatabaseServiceTest, AnOfflineWriteStaysQueuedAcrossCloseAndUploadsLater)
{
    m_connector->failUploads = true;
    openFor(u"u1"_s);
    runTask(m_service.database()->execute(
        u"INSERT OR REPLACE INTO projects (id, projectName, isWishList) VALUES ('k', 'Owl', 0)"_s));
    EXPECT_EQ(runOnClock(m_service.drainUploadQueue()), 1);
    // The entry has to survive in the file, since this database object is given up and the next
    // open creates another.
    runTask(m_service.close());

    m_connector->failUploads = false;
    const auto db = openFor(u"u1"_s);
    // No drain is asked for here: opening alone starts the sync that sends the queued row, and
    // INSERT OR REPLACE arrives as a PUT.
    pumpUntil([&] { return m_connector->uploaded.size() == 1; });
    EXPECT_EQ(m_connector->uploaded[0].entries[0].id, u"k"_s);
    EXPECT_EQ(m_connector->uploaded[0].entries[0].op, u"PUT"_s);
    EXPECT_EQ(runOnClock(m_service.drainUploadQueue()), 0);
}

TEST_F(SyncDatabaseServiceTest, DeletingAnotherUsersFilesLeavesTheOpenDatabaseAlone)
{
    LogCapture logs;
    const auto open = openFor(u"u1"_s);
    // Only two of the possible files exist for u2, so the delete also meets companions that are
    // missing and must not log that as an error.
    for (const auto &suffix : {u""_s, u"-wal"_s}) {
        QFile file(fileOf(u"u2"_s) + suffix);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    runTask(m_service.deleteLocalDatabase(u"u2"_s));
    EXPECT_FALSE(QFile::exists(fileOf(u"u2"_s)));
    EXPECT_FALSE(QFile::exists(fileOf(u"u2"_s) + u"-wal"_s));
    EXPECT_TRUE(logs.errors().isEmpty()) << "missing companions were logged";
    EXPECT_EQ(m_service.database(), open);
    runTask(open->execute(u"INSERT INTO tags (id) VALUES ('still works')"_s));

    // For the user whose database is open, the service closes it first and then removes the file
    // with its companions.
    runTask(m_service.deleteLocalDatabase(u"u1"_s));
    EXPECT_FALSE(m_service.isOpen());
    EXPECT_TRUE(open->sql().isClosed());
    for (const auto &suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s})
        EXPECT_FALSE(QFile::exists(fileOf(u"u1"_s) + suffix)) << suffix.toStdString();
}

// Released while its own work waits (the module going during start-up or sign-out), the service
// is not touched again: that work ends with an error or what it has, and its database stops.
TEST(SyncDatabaseServiceReleaseTest, WorkUnderWayEndsWithoutTheService)
{
    // The folder, clock and connector are declared outside the blocks because the services and
    // their unfinished tasks use them by reference or shared pointer until the end.
    QTemporaryDir dir;
    FakeClock clock;
    const auto connector = std::make_shared<FakeConnector>();
    connector->failUploads = true;
    std::vector<QString> connected;
    const auto makeService = [&] {
        return std::make_unique<SyncDatabaseService>([&dir] { return dir.path(); },
                                                     [&](const QString &userId) {
                                                         connected.push_back(userId);
                                                         return connector;
                                                     },
                                                     clock);
    };

    {
        SCOPED_TRACE("opening");
        auto service = makeService();
        Pending<std::shared_ptr<SyncDatabase>> opening;
        auto task = track(service->open(u"u1"_s), &opening);
        // Destroys the service while open is still under way. The task must finish with an error
        // and never get as far as asking for a connector.
        service.reset();
        pumpUntil([&] { return opening.done; });
        EXPECT_TRUE(opening.error);
        EXPECT_TRUE(connected.empty()) << "connected for a released service";
    }
    {
        SCOPED_TRACE("draining");
        auto service = makeService();
        // Held weakly, so that the test does not keep the database alive and can see it expire at
        // the end.
        const std::weak_ptr<SyncDatabase> database = runTask(service->open(u"u1"_s));
        runTask(database.lock()->execute(u"INSERT INTO tags (id, label) VALUES ('t', 'x')"_s));
        Pending<std::int64_t> draining;
        auto task = track(service->drainUploadQueue(), &draining);
        pumpUntil([&] { return database.lock()->sql().busyCount() == 0; });
        service.reset();
        // At most 60 steps of 500ms, 30s in all: twice the 15s a drain waits, so a drain that
        // never ends fails the test instead of hanging it.
        for (int i = 0; i < 60 && !draining.done; ++i) {
            clock.advance(500ms);
            pumpUntil([&] {
                // Locked afresh on each check and dropped right after, since the database may go
                // away as soon as the drain is over.
                const auto open = database.lock();
                return draining.done || !open || open->sql().busyCount() == 0;
            });
            drainEvents();
        }
        // The drain still reports the one unsent row although its service is gone.
        EXPECT_EQ(draining.value, 1);
        const int uploads = connector->uploadCalls;
        // With the drain over, nothing should be left to retry, so the upload count must stand
        // still however far the clock moves.
        clock.advance(10min);
        drainEvents();
        EXPECT_EQ(connector->uploadCalls, uploads) << "still syncing without its service";
        pumpUntil([&] { return database.expired(); });
    }
}

TEST(MigrationModeTest, PrintsItsName)
{
    // The printed form is the type name, a dot and the value with a small first letter.
    EXPECT_EQ(toString(MigrationMode::Powersync), u"MigrationMode.powersync"_s);
}

} // namespace
