/*
 * Checks Storage against a real SQLite file: bound values, transactions, errors, reopening and use
 * from several threads. Every test starts with a new temporary directory and one empty items
 * table. The tests write through execute, alone or inside transaction, and then read rows back or
 * count them to see what was kept.
 */
#include "storage.h"

#include <thread>

#include <gmock/gmock.h>

#include <QTemporaryDir>

using namespace dazz::backend;

namespace {

class StorageTest : public testing::Test
{
protected:
    std::filesystem::path file() const
    {
        return m_dir.filePath(QStringLiteral("db.sqlite3")).toStdString();
    }

    void SetUp() override
    {
        m_storage = std::make_unique<Storage>(file());
        m_storage->executeScript("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, "
                                 "amount REAL, data BLOB, note TEXT);");
    }

    std::int64_t count()
    {
        // COUNT(*) gives one row even for an empty table, so the result can be used without a
        // check. The alias is needed because columns are read by name.
        return m_storage->queryOne("SELECT COUNT(*) AS n FROM items")->integer("n");
    }

    // Declared before m_storage and so destroyed after it: the database is closed before its
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Storage> m_storage;
};

} // namespace

TEST_F(StorageTest, BoundValuesRoundTripVerbatim)
{
    // Pasted into the SQL, this would end the string and drop the table; bound, it is plain text.
    const std::string hostile = "x'); DROP TABLE items; --";
    // The length is given because the first byte is a zero, at which a C string would end.
    const Blob blob{std::string("\0\x01\xff", 3)};
    const auto inserted =
        m_storage->execute("INSERT INTO items (name, amount, data, note) VALUES (?, ?, ?, ?)",
                           {hostile, 2.5, blob, nullptr});
    EXPECT_EQ(inserted.changes, 1);

    const auto row =
        m_storage->queryOne("SELECT * FROM items WHERE id = ?", {inserted.lastInsertRowId});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("name"), hostile);
    EXPECT_DOUBLE_EQ(row->real("amount"), 2.5);
    EXPECT_EQ(std::get<Blob>((*row)["data"]), blob);
    EXPECT_TRUE(row->isNull("note"));
    EXPECT_EQ(count(), 1); // the table survived the text
    EXPECT_FALSE(m_storage->queryOne("SELECT * FROM items WHERE name = ?", {std::string("x")}));
}

TEST_F(StorageTest, TransactionCommitsOrRollsBackAsAWhole)
{
    // transaction passes on what its callable returns, here the count of 2.
    const int kept = m_storage->transaction([&] {
        m_storage->execute("INSERT INTO items (name) VALUES (?)", {std::string("a")});
        m_storage->execute("INSERT INTO items (name) VALUES (?)", {std::string("b")});
        return static_cast<int>(count()); // reads its own writes
    });
    EXPECT_EQ(kept, 2);

    // The exception has to reach the caller with its own type, after the row "c" is undone.
    EXPECT_THROW(m_storage->transaction([&] {
        m_storage->execute("INSERT INTO items (name) VALUES (?)", {std::string("c")});
        throw std::runtime_error("half done");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(), 2);

    // a failing statement inside rolls back too, and the storage stays usable
    EXPECT_THROW(m_storage->transaction([&] {
        m_storage->execute("INSERT INTO items (name) VALUES (?)", {std::string("d")});
        // Row "a" already has id 1, so the primary key clashes after "d" went in.
        m_storage->execute("INSERT INTO items (id, name) VALUES (1, 'dup')");
    }),
                 StorageError);
    EXPECT_EQ(count(), 2);
    m_storage->execute("INSERT INTO items (name) VALUES (?)", {std::string("e")});
    EXPECT_EQ(count(), 3);
}

TEST_F(StorageTest, ReportsMisuseAsStorageError)
{
    struct Case
    {
        const char *name;
        std::function<void(Storage &)> call;
    };

    // The mistakes show at different stages: preparing the SQL, binding the values or reading a
    // column. The SELECTs without a table do give a row, so in the last three cases the column
    // access must throw.
    const std::vector<Case> cases{
        {"bad sql", [](Storage &s) { s.execute("SELEKT 1"); }},
        {"missing parameter", [](Storage &s) { s.execute("INSERT INTO items (name) VALUES (?)"); }},
        {"extra parameter", [](Storage &s) { s.query("SELECT 1", {std::int64_t{1}}); }},
        {"two statements", [](Storage &s) { s.execute("SELECT 1; DELETE FROM items"); }},
        {"unknown column", [](Storage &s) { s.queryOne("SELECT 1 AS a")->integer("b"); }},
        {"wrong type", [](Storage &s) { s.queryOne("SELECT 'x' AS a")->integer("a"); }},
        {"null as text", [](Storage &s) { s.queryOne("SELECT NULL AS a")->text("a"); }},
    };
    // This row would be gone if the DELETE of the "two statements" case ever ran.
    m_storage->execute("INSERT INTO items (name) VALUES ('kept')");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(*m_storage), StorageError);
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(StorageTest, KeepsDataAcrossReopen)
{
    m_storage->execute("INSERT INTO items (name) VALUES (?)", {std::string("kept")});
    // Closes the first connection, so what the second one reads comes from the file.
    m_storage.reset();
    Storage reopened(file());
    EXPECT_EQ(reopened.queryOne("SELECT name FROM items")->text("name"), "kept");
    // A missing parent directory is not created; the constructor throws.
    EXPECT_THROW(Storage(m_dir.filePath(QStringLiteral("missing/db.sqlite3")).toStdString()),
                 StorageError);
}

TEST_F(StorageTest, SerialisesTransactionsFromWorkerThreads)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([this] {
            for (int i = 0; i < kEach; ++i) {
                // The new id depends on the count just read. If two threads could both read 7,
                // both would insert id 8 and the second would hit the primary key. Run one after
                // another, the transactions give ids 1 to 100.
                m_storage->transaction([&] {
                    const auto n = count();
                    m_storage->execute("INSERT INTO items (id, name) VALUES (?, ?)",
                                       {n + 1, std::string("row")});
                });
            }
        });
    }
    for (auto &worker : workers)
        worker.join();
    EXPECT_EQ(count(), kThreads * kEach);
}
