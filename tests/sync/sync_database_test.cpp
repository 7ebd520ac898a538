#include "sync/sync_database.h"

#include <limits>

#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryDir>

#include "fake_clock.h"
#include "fake_connector.h"
#include "run_task.h"
#include "sync/sqlite_errors.h"
#include "sync_test_support.h"

using namespace dazz;
using namespace dazz::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

class SyncDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        open();
    }

    void TearDown() override { closeAndRelease(); }

    void open()
    {
        m_db = runTask(SyncDatabase::open(path(), dazzSyncSchema(), SyncDatabaseOptions{&m_clock}));
    }

    // Closes and waits until the background loops have let go of the database.
    void closeAndRelease()
    {
        if (!m_db)
            return;
        runTask(m_db->close());
        const std::weak_ptr<SyncDatabase> weak = m_db;
        m_db.reset();
        pumpUntil([&] { return weak.expired(); });
    }

    QString path() const { return m_dir.filePath(u"powersync-u1.db"_s); }

    void settle()
    {
        pumpUntil([this] { return m_db->sql().busyCount() == 0; });
        drainEvents();
    }

    void exec(const QString &sql, const SqlParams &params = {})
    {
        runTask(m_db->execute(sql, params));
    }

    std::vector<CrudEntry> queued()
    {
        const auto batch = runTask(m_db->nextCrudBatch(1000));
        return batch ? batch->entries : std::vector<CrudEntry>{};
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::shared_ptr<SyncDatabase> m_db;
};

TEST_F(SyncDatabaseTest, CreatesTheSchemaWithTheIsWishListIndex)
{
    const std::vector<std::pair<QString, int>> tables{
        {u"projects"_s, 32}, {u"drillsStock"_s, 8}, {u"configuration"_s, 3}, {u"tags"_s, 5}};
    for (const auto &[table, columns] : tables) {
        SCOPED_TRACE(table.toStdString());
        const auto rows =
            runTask(m_db->getAll(u"SELECT name, pk FROM pragma_table_info(?)"_s, {table}));
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(columns));
        EXPECT_EQ(rows.front().value(u"name"_s), SqlValue(u"id"_s));
        EXPECT_EQ(rows.front().value(u"pk"_s), SqlValue(1));
    }
    const auto index = runTask(m_db->getOptional(
        u"SELECT name FROM pragma_index_info((SELECT name FROM pragma_index_list('projects') "
        u"WHERE origin = 'c'))"_s));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->value(u"name"_s), SqlValue(u"isWishList"_s));
}

TEST_F(SyncDatabaseTest, QueuesEveryLocalWriteWithItsOperation)
{
    exec(u"INSERT OR REPLACE INTO tags (id, label, color, description, position) "
         u"VALUES ('t1', 'Sea', 'blue', NULL, 1)"_s);
    exec(u"INSERT OR REPLACE INTO tags (id, label, color, description, position) "
         u"VALUES ('t1', 'Ocean', 'blue', NULL, 2)"_s);
    exec(u"UPDATE tags SET label = 'Lake', color = 'blue' WHERE id = 't1'"_s);
    exec(u"UPDATE tags SET label = 'Lake' WHERE id = 't1'"_s); // changes nothing
    exec(u"UPDATE tags SET description = NULL, position = 3 WHERE id = 't1'"_s);
    exec(u"DELETE FROM tags WHERE id = 't1'"_s);

    const auto entries = queued();
    ASSERT_EQ(entries.size(), 5U);

    struct Expected
    {
        const char *op;
        std::optional<ordered_json> data;
    };

    const std::vector<Expected> expected{
        {"PUT",
         ordered_json{
             {"label", "Sea"}, {"color", "blue"}, {"description", nullptr}, {"position", 1.0}}},
        {"PUT",
         ordered_json{
             {"label", "Ocean"}, {"color", "blue"}, {"description", nullptr}, {"position", 2.0}}},
        {"PATCH", ordered_json{{"label", "Lake"}}},
        {"PATCH", ordered_json{{"position", 3.0}}},
        {"DELETE", std::nullopt},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].op.toStdString(), expected[i].op);
        EXPECT_EQ(entries[i].table, u"tags"_s);
        EXPECT_EQ(entries[i].id, u"t1"_s);
        EXPECT_EQ(entries[i].data, expected[i].data);
        if (i > 0) {
            EXPECT_GT(entries[i].sequence, entries[i - 1].sequence);
        }
    }
}

TEST_F(SyncDatabaseTest, QueueFollowsTheTransactionOfItsWrite)
{
    auto failing = [](SqlTransaction &tx) -> QCoro::Task<> {
        co_await tx.execute(u"INSERT INTO configuration (id, docType) VALUES ('c', 'x')"_s);
        co_await tx.execute(u"INSERT INTO configuration (id, docType) VALUES ('c', 'y')"_s);
    };
    EXPECT_THROW(runTask(m_db->writeTransaction(failing)), SqliteError);
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
    exec(u"INSERT INTO configuration (id, docType) VALUES ('c', 'x')"_s);
    EXPECT_THROW(exec(u"UPDATE configuration SET id = 'd' WHERE id = 'c'"_s), SqliteError)
        << "a changed id would leave the server's row behind";
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 1);
}

TEST_F(SyncDatabaseTest, CompletingABatchRemovesExactlyItsEntries)
{
    for (int i = 0; i < 5; ++i)
        exec(u"INSERT INTO tags (id, label) VALUES (?, 'x')"_s, {QString::number(i)});
    const auto batch = runTask(m_db->nextCrudBatch(2));
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->entries.size(), 2U);
    EXPECT_EQ(batch->entries[0].id, u"0"_s);
    EXPECT_EQ(batch->entries[1].id, u"1"_s);
    exec(u"INSERT INTO tags (id, label) VALUES ('late', 'x')"_s);
    runTask(m_db->completeBatch(*batch));
    const auto rest = queued();
    ASSERT_EQ(rest.size(), 4U);
    EXPECT_EQ(rest.front().id, u"2"_s);
    EXPECT_EQ(rest.back().id, u"late"_s);
}

TEST_F(SyncDatabaseTest, DownloadedRowsAreNotQueuedAndHasSyncedSurvivesReopen)
{
    EXPECT_FALSE(m_db->currentStatus().hasSynced);
    std::vector<SyncStatus> statuses;
    auto listening = m_db->listenStatus([&](const SyncStatus &s) { statuses.push_back(s); });
    std::vector<DownloadedChange> changes{
        {u"PUT"_s,
         u"projects"_s,
         u"p1"_s,
         ordered_json{{"projectName", "Owl"},
                      {"isWishList", 0},
                      {"cost", 12.5},
                      {"tags", "[\"a\"]"},
                      {"unknownColumn", 1}}},
        {u"PUT"_s, u"nowhere"_s, u"x"_s, ordered_json::object()},
        {u"DELETE"_s, u"tags"_s, u"missing"_s, {}},
    };
    const auto mark = runTask(m_db->queueMark());
    ASSERT_TRUE(runTask(m_db->applyDownload(changes, 7, mark)));
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
    const auto row = runTask(m_db->getOptional(u"SELECT * FROM projects WHERE id = 'p1'"_s));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(u"projectName"_s), SqlValue(u"Owl"_s));
    EXPECT_EQ(row->value(u"cost"_s), SqlValue(12.5));
    EXPECT_EQ(row->value(u"tags"_s), SqlValue(u"[\"a\"]"_s));
    ASSERT_EQ(statuses.size(), 1U);
    EXPECT_TRUE(statuses.back().hasSynced);
    EXPECT_EQ(statuses.back().lastSyncedAt, m_clock.now());
    // a local write after the download is queued as usual
    exec(u"UPDATE projects SET projectName = 'Owl 2' WHERE id = 'p1'"_s);
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 1);

    const Instant syncedAt = m_clock.now();
    listening.cancel();
    closeAndRelease();
    m_clock.advance(1h);
    open();
    EXPECT_TRUE(m_db->currentStatus().hasSynced);
    EXPECT_EQ(m_db->currentStatus().lastSyncedAt, syncedAt);
    EXPECT_EQ(m_db->checkpoint(), 7);
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 1);
}

TEST_F(SyncDatabaseTest, DownloadNeverOverwritesALocalEditMadeWhileItWasInFlight)
{
    exec(u"INSERT INTO projects (id, projectName) VALUES ('p1', 'Mine')"_s);
    runTask(m_db->completeBatch(*runTask(m_db->nextCrudBatch(10))));
    const auto markAtRequest = runTask(m_db->queueMark());
    // the user edits while the (older) server copy is on its way
    exec(u"UPDATE projects SET projectName = 'Edited' WHERE id = 'p1'"_s);
    const std::vector<DownloadedChange> stale{
        {u"PUT"_s, u"projects"_s, u"p1"_s, ordered_json{{"projectName", "Server"}}}};
    EXPECT_FALSE(runTask(m_db->applyDownload(stale, 3, markAtRequest)));
    // still refused once the edit went up: the answer predates it
    runTask(m_db->completeBatch(*runTask(m_db->nextCrudBatch(10))));
    EXPECT_FALSE(runTask(m_db->applyDownload(stale, 3, markAtRequest)));

    const auto row = runTask(m_db->getOptional(u"SELECT projectName FROM projects"_s));
    EXPECT_EQ(row->value(u"projectName"_s), SqlValue(u"Edited"_s));
    EXPECT_FALSE(m_db->currentStatus().hasSynced);
    EXPECT_EQ(m_db->checkpoint(), 0);
    // a fresh request after the upload applies
    EXPECT_TRUE(runTask(m_db->applyDownload(stale, 3, runTask(m_db->queueMark()))));
}

TEST_F(SyncDatabaseTest, UploadsWhileQueuedAndRetriesAfterTheDelay)
{
    auto connector = std::make_shared<FakeConnector>();
    connector->failUploads = true;
    exec(u"INSERT INTO tags (id, label) VALUES ('t1', 'x')"_s);
    runTask(m_db->connect(connector, 5s));
    pumpUntil([&] { return connector->uploadCalls == 1 && m_db->currentStatus().uploadError; });
    settle();
    m_clock.advance(4999ms);
    settle();
    EXPECT_EQ(connector->uploadCalls, 1) << "retried before the delay";
    connector->failUploads = false;
    m_clock.advance(1ms);
    pumpUntil([&] { return connector->uploaded.size() == 1; });
    settle();
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
    EXPECT_FALSE(m_db->currentStatus().uploadError);

    // a new write starts the next upload without any delay
    exec(u"INSERT INTO tags (id, label) VALUES ('t2', 'x')"_s);
    pumpUntil([&] { return connector->uploaded.size() == 2; });
    EXPECT_EQ(connector->uploaded.back().entries.front().id, u"t2"_s);
}

TEST_F(SyncDatabaseTest, AnUploadThatLeavesItsBatchQueuedCountsAsAFailure)
{
    auto connector = std::make_shared<FakeConnector>();
    connector->skipCompletion = true;
    exec(u"INSERT INTO tags (id, label) VALUES ('t1', 'x')"_s);
    runTask(m_db->connect(connector, 5s));
    pumpUntil([&] { return m_db->currentStatus().uploadError != nullptr; });
    settle();
    EXPECT_EQ(connector->uploadCalls, 1) << "called again at once for the same oldest entry";
    m_clock.advance(5s);
    pumpUntil([&] { return connector->uploadCalls == 2; });
    connector->skipCompletion = false;
    settle();
    m_clock.advance(5s);
    pumpUntil([&] { return connector->uploaded.size() == 1; });
}

TEST_F(SyncDatabaseTest, DownloadFailuresAreReportedAndRetried)
{
    auto connector = std::make_shared<FakeConnector>(); // no credentials: every attempt fails
    runTask(m_db->connect(connector, 5s));
    pumpUntil([&] { return m_db->currentStatus().downloadError != nullptr; });
    EXPECT_EQ(connector->credentialCalls, 1);
    settle();
    m_clock.advance(5s);
    pumpUntil([&] { return connector->credentialCalls == 2; });
    runTask(m_db->disconnect());
    m_clock.advance(1min);
    settle();
    EXPECT_EQ(connector->credentialCalls, 2) << "kept trying after disconnect";
    EXPECT_FALSE(m_db->currentStatus().connected);
}

} // namespace

TEST_F(SyncDatabaseTest, TheFilesAreOwnerOnlyAndAnOlderWideFileIsNarrowed)
{
    exec(u"INSERT INTO tags (id, label) VALUES ('a', 'x')"_s);
    constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                           | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString &suffix : {u""_s, u"-wal"_s}) {
        SCOPED_TRACE(suffix.toStdString());
        const QString file = path() + suffix;
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(QFile::permissions(file) & kOthers, QFile::Permissions());
    }
    runTask(m_db->close());
    m_db.reset();
    ASSERT_TRUE(
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    m_db = runTask(SyncDatabase::open(path(), dazzSyncSchema(), SyncDatabaseOptions{&m_clock}));
    EXPECT_EQ(QFile::permissions(path()) & kOthers, QFile::Permissions());
}

TEST_F(SyncDatabaseTest, BatchesStopAtTheByteLimitAndFlagWhatCannotBeSent)
{
    const QString large(3000, u'x');
    exec(u"INSERT INTO tags (id, label) VALUES ('a', ?)"_s, {large});
    exec(u"INSERT INTO tags (id, label) VALUES ('b', ?)"_s, {large});
    exec(u"INSERT INTO tags (id, label) VALUES ('c', ?)"_s, {QString(9000, u'y')});
    // a literal: the binding refuses infinities, SQLite's own arithmetic does not
    exec(u"INSERT INTO tags (id, label, position) VALUES ('d', 'x', 9e999)"_s);
    const auto first = runTask(m_db->nextCrudBatch(50, 7000));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->entries.size(), 2U);
    EXPECT_FALSE(first->entries[1].unreadable);
    runTask(m_db->completeBatch(*first));
    const auto alone = runTask(m_db->nextCrudBatch(50, 7000));
    ASSERT_TRUE(alone);
    ASSERT_EQ(alone->entries.size(), 1U) << "an entry over the limit comes alone";
    EXPECT_THAT(alone->entries[0].unreadable.value_or(QString()).toStdString(),
                testing::HasSubstr("more than one upload may carry (7000)"));
    EXPECT_FALSE(alone->entries[0].data);
    runTask(m_db->completeBatch(*alone, {{alone->entries[0].sequence, u"too large"_s}}));
    const auto infinite = runTask(m_db->nextCrudBatch(50, 7000));
    ASSERT_TRUE(infinite);
    ASSERT_EQ(infinite->entries.size(), 1U);
    EXPECT_THAT(infinite->entries[0].unreadable.value_or(QString()).toStdString(),
                testing::HasSubstr("not valid JSON"));
    EXPECT_EQ(m_db->currentStatus().refusedWrites, 1);
    const auto refused = runTask(m_db->refusedWrites());
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].id, u"c"_s);
    EXPECT_EQ(refused[0].reason, u"too large"_s);
    EXPECT_TRUE(refused[0].data.value_or(QString()).contains(u"yyyy"_s)) << "kept as recorded";
}

TEST_F(SyncDatabaseTest, ANonFiniteParameterIsRefusedAndNothingIsStored)
{
    EXPECT_THROW(exec(u"INSERT INTO tags (id, label, position) VALUES ('a', 'x', ?)"_s,
                      {std::numeric_limits<double>::infinity()}),
                 SqliteError);
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
    EXPECT_TRUE(runTask(m_db->getAll(u"SELECT id FROM tags"_s)).empty());
}
