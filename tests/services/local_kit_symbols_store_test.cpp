/*
 * Drives a store that keeps each kit's symbols in a JSON file of its own under a kit_symbols
 * folder, calling put, remove and read and running the returned tasks to their end. Each test has
 * a fresh temporary directory, and the checks look at both the symbols read back and the raw bytes
 * on disk. Messages from the store's report callback collect in m_reports, apart from the captured
 * log warnings, because reading a broken file only warns while replacing one also reports.
 */
#include "services/local_kit_symbols_store.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "log_capture.h"
#include "run_task.h"
#include "utils/error.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The samples fill different fields, so the JSON checks can show that unset ones are left out: kA
// has a number and a character, kC only picture bytes.
const KitSymbol kA{1, u"A"_s, std::nullopt, std::nullopt};
const KitSymbol kB{2, std::nullopt, u"M0 0L100 100"_s, std::nullopt};
const KitSymbol kC{std::nullopt, std::nullopt, std::nullopt, QByteArray("png")};

} // namespace

class LocalKitSymbolsStoreTest : public testing::Test
{
protected:
    QString folder() const { return m_dir.path() + u"/kit_symbols"_s; }

    // A missing file gives empty bytes just as an empty file does, so only a comparison with
    // non-empty bytes also proves that the file exists.
    QByteArray fileBytes(const QString &name) const
    {
        QFile file(folder() + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Goes round the store to plant content it would not write itself. Opening with WriteOnly
    // truncates, so a second call replaces the earlier content, and the file is closed when the
    // helper returns.
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(folder());
        QFile file(folder() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
    QStringList m_reports;
    // Declared after m_dir and m_reports, which its callbacks use, so it is destroyed before them.
    // A report is stored with the reason in front of the error, the reverse of the argument order.
    LocalKitSymbolsStore m_store{[this] { return m_dir.path(); },
                                 [this](const QString &error, const QString &reason) {
                                     m_reports.append(reason + u" | "_s + error);
                                 }};
};

TEST_F(LocalKitSymbolsStoreTest, PutMergesIntoTheKitsFile)
{
    test::runTask(m_store.put(u"kit1"_s, {{u"dmc_310"_s, kA}, {u"dmc_321"_s, kB}}));
    // dmc_321 is in both calls and is replaced whole: kB's number and path do not survive beside
    // kC's picture. dmc_310 is not in this call and stays.
    test::runTask(m_store.put(u"kit1"_s, {{u"dmc_321"_s, kC}, {u"custom_x"_s, kA}}));
    EXPECT_EQ(test::runTask(m_store.read(u"kit1"_s)),
              (KitSymbols{{u"dmc_310"_s, kA}, {u"dmc_321"_s, kC}, {u"custom_x"_s, kA}}));
    // The file is compact JSON with sorted keys, and picture bytes are stored as Base64, so "png"
    // becomes "cG5n".
    EXPECT_EQ(fileBytes(u"kit1.json"_s),
              R"({"custom_x":{"number":1,"char":"A"},"dmc_310":{"number":1,"char":"A"},)"
              R"("dmc_321":{"picture":"cG5n"}})");
    EXPECT_THAT(test::runTask(m_store.read(u"other"_s)), IsEmpty());
}

TEST_F(LocalKitSymbolsStoreTest, KitIdIsEncodedIntoOneFileName)
{
    // A raw slash would put the file into a subfolder. Here it becomes %2F, and ü becomes %C3%BC,
    // its two UTF-8 bytes, while the punctuation after it stays as it is.
    test::runTask(m_store.put(u"a/b c?ü!*'()~._-"_s, {{u"x"_s, kA}}));
    EXPECT_THAT(files(), ElementsAre(u"a%2Fb%20c%3F%C3%BC!*'()~._-.json"_s));
    EXPECT_EQ(m_store.filePath(u"a/b"_s), m_dir.path() + u"/kit_symbols/a%2Fb.json"_s);
    EXPECT_EQ(test::runTask(m_store.read(u"a/b c?ü!*'()~._-"_s)).value(u"x"_s), kA);
}

TEST_F(LocalKitSymbolsStoreTest, WritesOnlyWhenSomethingChanges)
{
    // An empty put does not even create the folder.
    test::runTask(m_store.put(u"kit"_s, {}));
    EXPECT_FALSE(QDir(folder()).exists());

    // The spaces are deliberate: the store writes compact JSON, so a needless rewrite would change
    // these bytes and fail the comparison below.
    const QByteArray stored = R"({ "x": {"char": "A"}, "y": {"char": "B"} })";
    writeFile(u"kit.json"_s, stored);
    test::runTask(m_store.remove(u"kit"_s, {u"nope"_s}));
    EXPECT_EQ(fileBytes(u"kit.json"_s), stored);

    test::runTask(m_store.remove(u"kit"_s, {u"x"_s, u"nope"_s}));
    EXPECT_EQ(fileBytes(u"kit.json"_s), R"({"y":{"char":"B"}})");
    // Removing the last symbol leaves an empty object, not a deleted file.
    test::runTask(m_store.remove(u"kit"_s, {u"y"_s}));
    EXPECT_EQ(fileBytes(u"kit.json"_s), "{}");

    test::runTask(m_store.remove(u"missing"_s, {u"y"_s}));
    EXPECT_THAT(files(), ElementsAre(u"kit.json"_s));
}

TEST_F(LocalKitSymbolsStoreTest, UnreadableFilesReadAsNoSymbolsWithAWarning)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };

    // One bad entry spoils the whole file: in the third case x is well formed, yet the read still
    // gives nothing.
    const std::vector<Case> cases{
        {"not JSON", "{\"x\":"},
        {"not an object", "[]"},
        {"an entry that is no object", R"({"x":{"char":"A"},"y":"B"})"},
        {"a number that is text", R"({"x":{"number":"1"}})"},
        {"bad Base64", R"({"x":{"picture":"%%%"}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(u"kit.json"_s, c.bytes);
        // A new capture for each case keeps the expected count at one warning per read.
        test::LogCapture logs;
        EXPECT_THAT(test::runTask(m_store.read(u"kit"_s)), IsEmpty());
        const QStringList warnings = logs.lines(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.front().startsWith(u"The symbols of kit kit could not be read: "_s));
    }
    // A picture of the wrong JSON type is dropped and the rest of its entry kept, unlike a number
    // of the wrong type or bad Base64 text, which make the whole file unreadable.
    writeFile(u"kit.json"_s, R"({"x":{"char":"A","picture":5}})");
    EXPECT_EQ(test::runTask(m_store.read(u"kit"_s)),
              (KitSymbols{{u"x"_s, {std::nullopt, u"A"_s, std::nullopt, std::nullopt}}}));
    EXPECT_THAT(m_reports, IsEmpty()); // reading alone changes nothing
}

TEST_F(LocalKitSymbolsStoreTest, UnreadableFileIsKeptAsideAndReportedOnceBeforeAWrite)
{
    const QByteArray broken = R"({"x":{"number":"1"}})";
    writeFile(u"kit.json"_s, broken);
    test::runTask(m_store.put(u"kit"_s, {{u"y"_s, kB}}));
    // By now the file holds what the first put wrote, so it reads well and no second copy or
    // report follows.
    test::runTask(m_store.put(u"kit"_s, {{u"z"_s, kA}}));

    EXPECT_EQ(fileBytes(u"kit.json.unreadable"_s), broken);
    EXPECT_EQ(test::runTask(m_store.read(u"kit"_s)), (KitSymbols{{u"y"_s, kB}, {u"z"_s, kA}}));
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports.front().startsWith(u"Unreadable symbols of kit kit replaced | "_s));
    EXPECT_TRUE(m_reports.front().endsWith(u"(kept as "_s + folder() + u"/kit.json.unreadable)"_s));

    // a second broken file does not replace the first copy
    writeFile(u"kit.json"_s, "nonsense");
    test::runTask(m_store.remove(u"kit"_s, {u"anything"_s})); // nothing to remove: no write
    test::runTask(m_store.put(u"kit"_s, {{u"y"_s, kA}}));
    EXPECT_EQ(fileBytes(u"kit.json.unreadable"_s), broken);
    EXPECT_EQ(fileBytes(u"kit.json.unreadable2"_s), "nonsense");
    EXPECT_EQ(m_reports.size(), 2);
}

TEST_F(LocalKitSymbolsStoreTest, OverlappingWritesOfOneKitKeepEveryChangeInOrder)
{
    // The four tasks for one kit overlap, since none is awaited before the next is started.
    // Applied in call order they add a, add b, remove a and add c, leaving b and c. Had the
    // removal run before the first put, a would remain; had two writes started from the same old
    // content, one change would be lost.
    auto first = m_store.put(u"kit"_s, {{u"a"_s, kA}});
    auto second = m_store.put(u"kit"_s, {{u"b"_s, kB}});
    auto third = m_store.remove(u"kit"_s, {u"a"_s});
    auto fourth = m_store.put(u"kit"_s, {{u"c"_s, kC}});
    auto otherKit = m_store.put(u"other"_s, {{u"a"_s, kA}});
    // Awaiting the tasks out of order checks that completion does not depend on which one the
    // caller waits for first.
    test::runTask(std::move(fourth));
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    test::runTask(std::move(third));
    test::runTask(std::move(otherKit));
    EXPECT_EQ(test::runTask(m_store.read(u"kit"_s)), (KitSymbols{{u"b"_s, kB}, {u"c"_s, kC}}));
    EXPECT_EQ(test::runTask(m_store.read(u"other"_s)), (KitSymbols{{u"a"_s, kA}}));
}

TEST_F(LocalKitSymbolsStoreTest, WriteFailureFailsAndLetsTheNextWriteRun)
{
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    auto failing = m_store.put(u"kit"_s, {{u"a"_s, kA}});
    // Started while the first write may still be under way, this one must end with its own Error
    // and not wait forever behind the failed one.
    auto queued = m_store.put(u"kit"_s, {{u"b"_s, kB}});
    EXPECT_THROW(test::runTask(std::move(failing)), Error);
    EXPECT_THROW(test::runTask(std::move(queued)), Error);

    // With the blocking file gone, the same store object can write again, so the earlier failures
    // leave nothing behind that stops the kit's later writes.
    ASSERT_TRUE(blocker.remove());
    test::runTask(m_store.put(u"kit"_s, {{u"b"_s, kB}}));
    EXPECT_EQ(test::runTask(m_store.read(u"kit"_s)), (KitSymbols{{u"b"_s, kB}}));
}
