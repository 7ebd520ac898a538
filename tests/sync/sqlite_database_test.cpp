/*
 * Runs the SQLite wrapper against a real file in a temporary folder and checks value storage,
 * errors, watches, transactions, closing and opening. The fixture gives its tests a fresh database
 * with two empty tables, and a fake clock that drives the watch throttle, so an interval passes
 * only when a test advances it. runTask takes a coroutine to its end, while track leaves one under
 * way so that a test can look at it half done. The watch tests let the database go idle, move the
 * clock, and then wait for a delivery or rule one out.
 */
#include "sync/sqlite_database.h"

#include <atomic>

#include <gmock/gmock.h>

#include <QTemporaryDir>
#include <QThread>

#include "fake_clock.h"
#include "run_task.h"
#include "sync_test_support.h"
#include "utils/error.h"

using namespace dazz;
using namespace dazz::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

class SqliteDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The 30ms is the throttle interval of watches, measured on the fake clock; the watch
        // tests below depend on this exact value.
        m_db = runTask(SqliteDatabase::open(path(), SqliteOptions{2, &m_clock, 30ms}));
        runTask(m_db->execute(u"CREATE TABLE a (id TEXT PRIMARY KEY, n INTEGER)"_s));
        runTask(m_db->execute(u"CREATE TABLE b (id TEXT PRIMARY KEY, n INTEGER)"_s));
    }

    void TearDown() override
    {
        // Null when SetUp stopped early or a test released the database and failed to reopen it;
        // gtest calls TearDown even after a failed SetUp.
        if (m_db)
            runTask(m_db->close());
    }

    QString path() const { return m_dir.filePath(u"test.db"_s); }

    // Starts a transaction that writes a row, then holds the writer until the gate opens.
    QCoro::Task<> heldTransaction(Gate &gate)
    {
        // The lambda lives in this coroutine's frame, which the co_await below keeps alive until
        // the transaction ends. The gate is held by reference, so the caller must keep it at least
        // as long.
        auto body = [&gate](SqlTransaction &tx) -> QCoro::Task<> {
            co_await tx.execute(u"INSERT INTO a (id, n) VALUES ('t', 1)"_s);
            co_await gate.wait();
            // Tells a finished transaction from a half-done one: the row has n = 1 while the gate
            // is shut and n = 2 once the body has run through.
            co_await tx.execute(u"UPDATE a SET n = 2 WHERE id = 't'"_s);
        };
        co_await m_db->writeTransaction(body);
    }

    void settle()
    {
        // Waiting for idle alone is not enough: events posted by the finished work may still be
        // queued. Draining them next means a check that nothing was delivered is not merely made
        // too early.
        pumpUntil([this] { return m_db->busyCount() == 0; });
        drainEvents();
    }

    std::int64_t count(const QString &table)
    {
        // The table name is joined into the text because SQLite can bind values but not
        // identifiers. A missing row or a non-integer gives -1, which no real count can equal.
        const auto row = runTask(m_db->getOptional(u"SELECT COUNT(*) AS c FROM "_s + table));
        return row ? row->value(u"c"_s).integer().value_or(-1) : -1;
    }

    // Members are destroyed in reverse order, so the database goes before the clock it points to,
    // and the folder goes last, after the file in it is no longer used.
    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::shared_ptr<SqliteDatabase> m_db;
};

TEST_F(SqliteDatabaseTest, RoundTripsEveryValueType)
{
    // The column has no declared type, so SQLite applies no conversion and keeps each value in the
    // type it was bound with.
    runTask(m_db->execute(u"CREATE TABLE v (x)"_s));
    // The text has non-ASCII letters to exercise the encoding. The blob starts with a zero byte,
    // so its length of 2 is given explicitly; without it QByteArray would stop at the zero and be
    // empty.
    const std::vector<SqlValue> values{SqlValue(),
                                       SqlValue(42),
                                       SqlValue(2.5),
                                       SqlValue(u"grüße"_s),
                                       SqlValue(QByteArray("\0b", 2))};
    for (const auto &value : values)
        runTask(m_db->execute(u"INSERT INTO v (x) VALUES (?)"_s, {value}));
    const auto rows = runTask(m_db->getAll(u"SELECT x FROM v ORDER BY rowid"_s));
    // Must be fatal: the loop indexes rows by the size of values and would read past the end if
    // rows were lost.
    ASSERT_EQ(rows.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].toDisplayString().toStdString());
        EXPECT_EQ(rows[i].value(u"x"_s), values[i]);
    }
    // Booleans have no storage type of their own in SQLite, so true compares equal to the integer
    // 1, and an empty optional becomes NULL.
    EXPECT_EQ(SqlValue(true), SqlValue(1));
    EXPECT_TRUE(SqlValue(std::optional<QString>()).isNull());
}

TEST_F(SqliteDatabaseTest, ReportsBadStatementsAndParameterCounts)
{
    EXPECT_THROW(runTask(m_db->execute(u"INSERT INTO missing VALUES (1)"_s)), SqliteError);
    // One placeholder with no value must be an error. SQLite itself would read an unbound
    // parameter as NULL and insert the row.
    EXPECT_THROW(runTask(m_db->execute(u"INSERT INTO a (id) VALUES (?)"_s, {})), SqliteError);
    // the writer is free again after a failure
    runTask(m_db->execute(u"INSERT INTO a (id, n) VALUES (?, ?)"_s, {u"x"_s, 1}));
    EXPECT_EQ(count(u"a"_s), 1);
}

TEST_F(SqliteDatabaseTest, WatchDeliversAtOnceThenOncePerBurstOfItsTables)
{
    std::vector<std::size_t> deliveries;
    auto watch = m_db->watch(
        u"SELECT * FROM a"_s, {}, [&](const SqlRows &rows) { deliveries.push_back(rows.size()); });
    // The clock has not moved yet, so the first delivery does not wait for the throttle; the empty
    // table still delivers, with zero rows.
    pumpUntil([&] { return deliveries.size() == 1; });
    EXPECT_EQ(deliveries.front(), 0U);

    // Three separate writes fall inside one interval. At 29ms nothing more has arrived; the next
    // 1ms completes the 30ms and brings a single delivery holding all three rows.
    for (int i = 0; i < 3; ++i)
        runTask(m_db->execute(u"INSERT INTO a (id, n) VALUES (?, ?)"_s, {QString::number(i), i}));
    settle();
    EXPECT_EQ(deliveries.size(), 1U) << "re-delivered before the throttle interval";
    m_clock.advance(29ms);
    settle();
    EXPECT_EQ(deliveries.size(), 1U);
    m_clock.advance(1ms);
    pumpUntil([&] { return deliveries.size() == 2; });
    EXPECT_EQ(deliveries.back(), 3U);

    runTask(m_db->execute(u"INSERT INTO b (id, n) VALUES ('x', 1)"_s));
    settle();
    // Well past the 30ms interval, so a re-run caused by the write to the other table would have
    // shown up by now.
    m_clock.advance(100ms);
    settle();
    EXPECT_EQ(deliveries.size(), 2U) << "a write to another table re-ran the watch";

    // Cancelled before the write, so neither the change nor the time that passes after it may
    // reach the callback.
    watch.cancel();
    runTask(m_db->execute(u"INSERT INTO a (id, n) VALUES ('late', 1)"_s));
    settle();
    m_clock.advance(100ms);
    settle();
    EXPECT_EQ(deliveries.size(), 2U) << "a cancelled watch delivered";
}

TEST_F(SqliteDatabaseTest, WatchSeesOnlyCommittedTransactions)
{
    std::vector<std::size_t> deliveries;
    auto watch = m_db->watch(u"SELECT n FROM a WHERE n > ?"_s, {0}, [&](const SqlRows &rows) {
        deliveries.push_back(rows.size());
    });
    pumpUntil([&] { return deliveries.size() == 1; });

    // The first insert succeeds and matches the watch's query, so it would be seen if changes were
    // announced per statement instead of at commit.
    auto failing = [](SqlTransaction &tx) -> QCoro::Task<> {
        co_await tx.execute(u"INSERT INTO a (id, n) VALUES ('r', 5)"_s);
        co_await tx.execute(u"INSERT INTO a (id, n) VALUES ('r', 6)"_s); // duplicate key
    };
    EXPECT_THROW(runTask(m_db->writeTransaction(failing)), SqliteError);
    settle();
    // Longer than the throttle interval, so a re-run that was merely delayed would also be caught.
    m_clock.advance(50ms);
    settle();
    EXPECT_EQ(deliveries.size(), 1U) << "a rolled-back transaction re-ran the watch";

    auto succeeding = [](SqlTransaction &tx) -> QCoro::Task<> {
        co_await tx.execute(u"INSERT INTO a (id, n) VALUES ('c', 5)"_s);
        co_await tx.execute(u"INSERT INTO a (id, n) VALUES ('d', 6)"_s);
    };
    runTask(m_db->writeTransaction(succeeding));
    settle();
    m_clock.advance(30ms);
    pumpUntil([&] { return deliveries.size() == 2; });
    // Rows c and d only: had the rolled-back row r survived, this would be 3. Both inserts arrive
    // together, in one delivery.
    EXPECT_EQ(deliveries.back(), 2U);
}

TEST_F(SqliteDatabaseTest, WatchReportsAFailingQueryToItsErrorCallback)
{
    std::optional<QString> error;
    // The bad query does not throw from watch itself; the failure arrives later through the last
    // callback, so the test has to pump for it.
    auto watch = m_db->watch(
        u"SELECT * FROM missing"_s,
        {},
        [](const SqlRows &) { FAIL() << "delivered rows"; },
        [&](const Error &e) { error = e.message(); });
    pumpUntil([&] { return error.has_value(); });
    EXPECT_THAT(error->toStdString(), testing::HasSubstr("no such table: missing"));
}

// A watch that reads its rows into values on the worker: the UI thread gets the values, the
// reading never runs on it, and what the reading throws is the watch's error.
TEST_F(SqliteDatabaseTest, WatchReadTurnsRowsIntoValuesOffTheUiThread)
{
    runTask(m_db->execute(u"INSERT INTO a (id, n) VALUES ('x', 4), ('y', 7)"_s));
    const QThread *uiThread = QThread::currentThread();
    // Atomic because the reading function sets it on whichever thread it runs, while the test
    // reads it on its own.
    std::atomic<bool> readOnUi = false;
    std::vector<std::int64_t> sums;
    std::optional<QString> error;
    std::function<std::int64_t(SqlRows)> sum = [&readOnUi, uiThread](SqlRows rows) {
        if (QThread::currentThread() == uiThread)
            readOnUi = true;
        std::int64_t total = 0;
        for (const SqlRow &row : rows) {
            const auto n = row.value(u"n"_s).integer().value_or(0);
            // Gives the test a way to make the reading fail through data alone: a row with a
            // negative n is enough.
            if (n < 0)
                throw Error(u"negative"_s);
            total += n;
        }
        return total;
    };
    std::function<void(std::int64_t &)> onSum = [&sums](std::int64_t &total) {
        sums.push_back(total);
    };
    auto watch = m_db->watchRead<std::int64_t>(
        u"SELECT n FROM a"_s, {}, sum, onSum, [&](const Error &e) { error = e.message(); });
    pumpUntil([&] { return sums.size() == 1; });
    // 4 + 7 from the two rows inserted before the watch began.
    EXPECT_EQ(sums.front(), 11);

    runTask(m_db->execute(u"INSERT INTO a (id, n) VALUES ('z', -1)"_s));
    m_clock.advance(30ms);
    pumpUntil([&] { return error.has_value(); });
    EXPECT_EQ(*error, u"negative"_s);
    EXPECT_FALSE(readOnUi);

    // Turning -1 into 1 makes the rows readable again. The next sum is 4 + 7 + 1 = 12, which can
    // arrive only if the watch outlived its error.
    runTask(m_db->execute(u"UPDATE a SET n = 1 WHERE id = 'z'"_s));
    m_clock.advance(30ms);
    pumpUntil([&] { return sums.size() == 2; });
    EXPECT_EQ(sums.back(), 12) << "the watch ended with the failed reading";
}

TEST_F(SqliteDatabaseTest, FailingStatementRollsBackTheWholeTransaction)
{
    runTask(m_db->execute(u"INSERT INTO a (id, n) VALUES ('keep', 1)"_s));
    // Everything but the last statement is valid: n goes from 1 to 2 and b gains a row. The
    // missing table then fails, and both earlier changes must be gone, leaving n = 1 and b empty.
    auto body = [](SqlTransaction &tx) -> QCoro::Task<> {
        const SqlParams key{u"keep"_s};
        const auto row = co_await tx.getOptional(u"SELECT n FROM a WHERE id = ?"_s, key);
        const SqlParams next{row->value(u"n"_s).integer().value_or(0) + 1};
        co_await tx.execute(u"UPDATE a SET n = ? WHERE id = 'keep'"_s, next);
        co_await tx.execute(u"INSERT INTO b (id, n) VALUES ('new', 1)"_s);
        co_await tx.execute(u"INSERT INTO nowhere VALUES (1)"_s);
    };
    EXPECT_THROW(runTask(m_db->writeTransaction(body)), SqliteError);
    EXPECT_EQ(runTask(m_db->getOptional(u"SELECT n FROM a"_s))->value(u"n"_s), SqlValue(1));
    EXPECT_EQ(count(u"b"_s), 0);

    // a body's own exception rolls back the same way, and the result of a good one comes back
    auto throwing = [](SqlTransaction &tx) -> QCoro::Task<> {
        co_await tx.execute(u"INSERT INTO b (id, n) VALUES ('x', 1)"_s);
        throw Error(u"changed my mind"_s);
    };
    EXPECT_THROW(runTask(m_db->writeTransaction(throwing)), Error);
    EXPECT_EQ(count(u"b"_s), 0);
    // The select sees the insert made just before it in the same transaction, though it is not
    // committed yet. The body's 7 becomes the result of writeTransaction, and the row stays.
    auto reading = [](SqlTransaction &tx) -> QCoro::Task<std::int64_t> {
        co_await tx.execute(u"INSERT INTO b (id, n) VALUES ('y', 7)"_s);
        const auto row = co_await tx.getOptional(u"SELECT n FROM b WHERE id = 'y'"_s);
        co_return row->value(u"n"_s).integer().value_or(0);
    };
    EXPECT_EQ(runTask(m_db->writeTransaction(reading)), 7);
    EXPECT_EQ(count(u"b"_s), 1);
}

TEST_F(SqliteDatabaseTest, WritesWaitForARunningTransaction)
{
    Gate gate;
    Pending<Done> transaction;
    auto t = track(heldTransaction(gate), &transaction);
    // Once the gate is waited on, the insert has run and the transaction is still open, so the
    // write started next is sure to meet a busy writer.
    pumpUntil([&] { return gate.isWaiting(); });
    Pending<ExecResult> write;
    // Row t exists only inside the open transaction. One changed row therefore shows that this
    // update ran after the commit, and a final n of 10 instead of 2 shows that it ran last.
    auto w = track(m_db->execute(u"UPDATE a SET n = 10 WHERE id = 't'"_s), &write);
    drainEvents();
    EXPECT_FALSE(write.done) << "a write ran inside another's transaction";
    gate.open();
    pumpUntil([&] { return write.done; });
    ASSERT_TRUE(transaction.done);
    EXPECT_EQ(write.value->changes, 1);
    EXPECT_EQ(runTask(m_db->getOptional(u"SELECT n FROM a"_s))->value(u"n"_s), SqlValue(10));
}

TEST_F(SqliteDatabaseTest, CloseWaitsForRunningWorkThenRefusesStatements)
{
    Gate gate;
    Pending<Done> transaction;
    auto t = track(heldTransaction(gate), &transaction);
    pumpUntil([&] { return gate.isWaiting(); });
    Pending<SqlRows> longQuery;
    // Counts up to 300000 to give close a reading query to wait for besides the held transaction;
    // it is started before close, so it must still return its full result.
    auto q = track(m_db->getAll(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                u"WHERE x < 300000) SELECT count(*) AS n FROM c"_s),
                   &longQuery);
    Pending<Done> closed;
    auto c = track(m_db->close(), &closed);
    // Closing takes effect with the call, not when it completes: new writes and reads are refused
    // while the older work is still running.
    EXPECT_TRUE(m_db->isClosing());
    EXPECT_THROW(runTask(m_db->execute(u"INSERT INTO a (id) VALUES ('late')"_s)), ClosedPoolError);
    EXPECT_THROW(runTask(m_db->getAll(u"SELECT 1"_s)), ClosedPoolError);
    drainEvents();
    EXPECT_FALSE(closed.done) << "close cut a running transaction short";
    gate.open();
    pumpUntil([&] { return closed.done; });
    EXPECT_TRUE(transaction.done);
    EXPECT_FALSE(transaction.error);
    ASSERT_TRUE(longQuery.done);
    ASSERT_TRUE(longQuery.value);
    EXPECT_EQ(longQuery.value->front().value(u"n"_s), SqlValue(300000));
    EXPECT_THROW(runTask(m_db->execute(u"SELECT 1"_s)), ClosedPoolError);
    // Lets go of the closed database before the same file is opened again; TearDown then closes
    // the new one.
    m_db.reset();

    // the transaction committed before the file closed
    m_db = runTask(SqliteDatabase::open(path(), SqliteOptions{1, &m_clock, 30ms}));
    // A value of 2 needs the update that comes after the gate, so close waited for the whole body
    // and its commit.
    EXPECT_EQ(runTask(m_db->getOptional(u"SELECT n FROM a WHERE id = 't'"_s))->value(u"n"_s),
              SqlValue(2));
}

TEST(SqliteDatabaseOpenTest, FailsClearlyForAnUnopenableFile)
{
    QTemporaryDir dir;
    try {
        // SQLite creates a missing file but not missing folders, so this open has to fail.
        runTask(SqliteDatabase::open(dir.filePath(u"missing/dir/x.db"_s)));
        FAIL() << "opened a file in a missing folder";
    } catch (const SqliteError &e) {
        EXPECT_THAT(e.message().toStdString(), testing::HasSubstr("cannot open database"));
    }
}

} // namespace
