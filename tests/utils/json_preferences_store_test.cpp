/*
 * Runs JsonPreferencesStore against real files in a temporary folder that is new for each test. A
 * test either writes through the store and opens another one on the same path, or puts raw bytes
 * there first and checks what load makes of them. A second open stands for a restart of the app,
 * since only the file links the two stores. Where messages matter, a LogCapture is created just
 * before the calls expected to log.
 */
#include "utils/json_preferences_store.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QTemporaryDir>

#include "hostile_json.h"
#include "log_capture.h"
#include "run_task.h"
#include "utils/error.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

namespace {

// For a QString this is a substring test, so a log line can be matched by its fixed part without
// spelling out the rest.
MATCHER_P(Contains, part, "")
{
    return arg.contains(part);
}

class JsonPreferencesStoreTest : public testing::Test
{
protected:
    // The folders below m_dir are not made here. A test that does not call writeRaw leaves it to
    // the store to create them on its first write.
    QString path() const { return m_dir.filePath(u"config/DazzLoom/preferences.json"_s); }

    // Waits for load to finish, so a test never reads a half-loaded store. With no file yet the
    // result is an empty store, not an error.
    std::unique_ptr<JsonPreferencesStore> open() const
    {
        auto store = std::make_unique<JsonPreferencesStore>(path());
        test::runTask(store->load());
        return store;
    }

    // ASSERT_TRUE returns only from this helper: if the file cannot be opened the test is marked
    // failed but runs on. The QFile closes at the end of the scope, so the bytes are on disk
    // before a later open().
    void writeRaw(const QByteArray &data) const
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QTemporaryDir m_dir;
};

// The first store is destroyed at the end of the inner block, so the values checked below can only
// have come from the file.
TEST_F(JsonPreferencesStoreTest, ValuesSurviveRestartWithTheirTypes)
{
    {
        auto store = open();
        test::runTask(store->setValue(u"flag"_s, true));
        // Too large for 32 bits, so a reader that narrows integers would fail here.
        test::runTask(store->setValue(u"count"_s, qint64(1'715'000'000'123)));
        // A double without a fraction must not come back as the integer 3, so the file has to keep
        // the two apart.
        test::runTask(store->setValue(u"whole_number"_s, 3.0));
        test::runTask(store->setValue(u"ratio"_s, 0.25));
        test::runTask(store->setValue(u"name"_s, u"Über 🌻"_s));
        // The empty string is an entry of its own: the list must come back with two items, not
        // one.
        test::runTask(store->setValue(u"list"_s, QStringList{u"a b"_s, u""_s}));
        test::runTask(store->setValue(u"empty_list"_s, QStringList{}));
        test::runTask(store->setValue(u"gone"_s, u"x"_s));
        test::runTask(store->remove(u"gone"_s));
    }
    const auto store = open();
    EXPECT_EQ(store->value(u"flag"_s), PreferenceValue(true));
    EXPECT_EQ(store->value(u"count"_s), PreferenceValue(qint64(1'715'000'000'123)));
    EXPECT_EQ(store->value(u"whole_number"_s), PreferenceValue(3.0));
    EXPECT_EQ(store->value(u"ratio"_s), PreferenceValue(0.25));
    EXPECT_EQ(store->value(u"name"_s), PreferenceValue(u"Über 🌻"_s));
    EXPECT_EQ(store->value(u"list"_s), PreferenceValue(QStringList{u"a b"_s, u""_s}));
    EXPECT_EQ(store->value(u"empty_list"_s), PreferenceValue(QStringList{}));
    EXPECT_FALSE(store->contains(u"gone"_s));
    // Eight names were set and one was removed, which leaves seven.
    EXPECT_THAT(store->keys(), SizeIs(7));
}

// Both setValue calls are made before either task is waited for, and the value read in between is
// already the second one.
TEST_F(JsonPreferencesStoreTest, ReadsSeeWritesBeforeTheDiskDoesAndLastWriteWins)
{
    {
        auto store = open();
        auto first = store->setValue(u"theme_mode"_s, u"dark"_s);
        auto second = store->setValue(u"theme_mode"_s, u"light"_s);
        EXPECT_EQ(store->stringValue(u"theme_mode"_s), u"light"_s);
        // Waited for in the opposite order, so the file must follow the order of the calls and not
        // the order in which the callers wait.
        test::runTask(std::move(second));
        test::runTask(std::move(first));
    }
    EXPECT_EQ(open()->stringValue(u"theme_mode"_s), u"light"_s);
    // written through a temporary file that replaced the old one
    EXPECT_THAT(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files),
                ElementsAre(u"preferences.json"_s));
}

// The JSON breaks off after a comma. The broken bytes must survive unchanged in a second file, so
// that later writes to the real path do not destroy them.
TEST_F(JsonPreferencesStoreTest, DamagedFileIsKeptAsideAndReadAsEmpty)
{
    writeRaw("{\"theme_mode\": \"dark\",");
    test::LogCapture logs;
    auto store = open();
    EXPECT_THAT(store->keys(), IsEmpty());
    EXPECT_THAT(logs.errors(), ElementsAre(Contains(u"preferences file damaged"_s)));
    QFile kept(path() + u".damaged"_s);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"theme_mode\": \"dark\","));

    // The damage does not block the store: the next write produces a good file that loads again.
    test::runTask(store->setValue(u"theme_mode"_s, u"light"_s));
    EXPECT_EQ(open()->stringValue(u"theme_mode"_s), u"light"_s);
}

// All cases share one folder, so from the second pass on a .damaged file already exists and must
// not get in the way of setting the next one aside.
TEST_F(JsonPreferencesStoreTest, HostileFilesAreKeptAsideAndReadAsEmpty)
{
    for (const auto &hostile : test::hostileJsonCases()) {
        SCOPED_TRACE(hostile.name);
        writeRaw(hostile.bytes);
        test::LogCapture logs;
        auto store = open();
        EXPECT_THAT(store->keys(), IsEmpty());
        EXPECT_THAT(logs.errors(), ElementsAre(Contains(u"preferences file damaged"_s)));
        test::runTask(store->setValue(u"theme_mode"_s, u"light"_s));
        EXPECT_EQ(open()->stringValue(u"theme_mode"_s), u"light"_s);
        // it holds the signed-in e-mail address; on Windows the user's own folder keeps it,
        // and Qt reports no file modes there
        if (QOperatingSystemVersion::currentType() != QOperatingSystemVersion::Windows) {
            // Qt reports the owner's rights a second time as those of the current user, so mode
            // 0600 shows up as these four flags. Any group or other flag would fail the
            // comparison.
            EXPECT_EQ(QFile::permissions(path()),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        }
    }
}

TEST_F(JsonPreferencesStoreTest, UnsupportedEntriesAreSkippedAndTheRestKept)
{
    // Each of a, b, c and e is valid JSON but no preference value: an object, a list that is not
    // all strings, a null, and 2^64 - 1, which does not fit in a qint64.
    writeRaw(
        R"({"a": {"x": 1}, "b": [1, "two"], "c": null, "d": "kept", "e": 18446744073709551615})");
    test::LogCapture logs;
    const auto store = open();
    EXPECT_THAT(store->keys(), ElementsAre(u"d"_s));
    // One message for each skipped entry: a, b, c and e.
    EXPECT_THAT(logs.errors(), SizeIs(4));
}

TEST_F(JsonPreferencesStoreTest, FailedWriteReachesTheCaller)
{
    // a file where the folder should be: nothing can be created below it
    QFile blocker(m_dir.filePath(u"config"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Loading must still succeed here; only the write below is expected to fail.
    auto store = open();
    try {
        test::runTask(store->setValue(u"theme_mode"_s, u"dark"_s));
        FAIL() << "the write should have failed";
    } catch (const Error &e) {
        EXPECT_THAT(e.message(), Contains(QString(u"preferences write failed: "_s + path())));
    }
    // The failed write does not undo the change in memory, so the running app keeps the value
    // although it is not on disk.
    EXPECT_EQ(store->stringValue(u"theme_mode"_s), u"dark"_s);
}

TEST_F(JsonPreferencesStoreTest, WrongTypedValueReadsAsAbsentWithOneLog)
{
    writeRaw(R"({"theme_mode": 5, "count": 7, "flag": "yes"})");
    const auto store = open();
    // Started after load, so only messages from the typed reads are counted.
    test::LogCapture logs;
    EXPECT_EQ(store->stringValue(u"theme_mode"_s), std::nullopt);
    // The second read of the same name gives the same answer but no further message: three failed
    // reads leave two log lines below.
    EXPECT_EQ(store->stringValue(u"theme_mode"_s), std::nullopt);
    EXPECT_EQ(store->boolValue(u"flag"_s), std::nullopt);
    EXPECT_EQ(store->doubleValue(u"count"_s), 7.0); // an integer is also a number
    EXPECT_THAT(logs.errors(),
                ElementsAre(u"preference theme_mode: stored int, expected string; read as absent"_s,
                            u"preference flag: stored string, expected bool; read as absent"_s));
}

} // namespace
