/*
 * Tests the repository that keeps one user's custom colours as a single JSON document in the
 * configuration table. The fixture records what the repository publishes and reports, while the
 * tests read the stored rows directly, so memory and database are checked apart. A change shows in
 * the repository at once and its write follows later, which is why settle() comes before a look at
 * the table. Documents that cannot be parsed must give an empty list and must not be lost when new
 * colours are saved.
 */
#include "repos/custom_colors_repository.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include "../services/color_printers.h"
#include "hostile_json.h"
#include "log_capture.h"
#include "repo_test_database.h"
#include "utils/error.h"

using namespace dazz;
using dazz::test::runTask;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;
using testing::ElementsAre;
using testing::IsEmpty;

class CustomColorsRepositoryTest : public test::RepoTestDatabase
{
protected:
    // Creates no repository: a test stores its document first and then calls start(), so that the
    // first read already finds it.
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        ASSERT_FALSE(HasFatalFailure());
    }

    // Undoes start() in reverse, so that neither the listener nor the repository is left when the
    // base class takes down its part.
    void TearDown() override
    {
        m_listening.cancel();
        m_repo.reset();
        RepoTestDatabase::TearDown();
    }

    // Can be called again once m_listening is cancelled and m_repo is reset; the recorded lists
    // and reports carry over unless the test clears them.
    void start()
    {
        m_repo = std::make_unique<PowerSyncCustomColorsRepository>(
            u"u1"_s, m_db, [this](const QString &error, const QString &reason) {
                m_reports.append(reason + u" | "_s + error);
            });
        m_listening = m_repo->customColorsStream().listen(
            [this](const CustomColors &colors) { m_published.push_back(colors); });
        settle();
    }

    // Replaces an earlier document, since the id is the same each time. The id is made of the user
    // and the document type.
    void storeDocument(const QString &data)
    {
        exec(u"INSERT OR REPLACE INTO configuration (id, docType, data) VALUES (?, ?, ?)"_s,
             {u"u1:customColors"_s, u"customColors"_s, data});
    }

    // Reads the table and not the repository's memory; nullopt means that there is no such row.
    std::optional<QString> storedData(const QString &id = u"u1:customColors"_s)
    {
        const auto row =
            runTask(m_db->getOptional(u"SELECT data FROM configuration WHERE id = ?"_s, {id}));
        return row ? row->value(u"data"_s).text() : std::nullopt;
    }

    std::unique_ptr<PowerSyncCustomColorsRepository> m_repo;
    std::vector<CustomColors> m_published;
    QStringList m_reports;
    Subscription m_listening;
};

TEST_F(CustomColorsRepositoryTest, NoDocumentPublishesAnEmptyList)
{
    exec(u"INSERT INTO configuration (id, docType, data) VALUES ('u2:customColors', "
         "'customColors', ?)"_s,
         {u"{\"customColors\":[{\"colorId\":\"custom_x\"}]}"_s}); // another user's
    start();
    ASSERT_FALSE(m_published.empty());
    EXPECT_THAT(m_published.front(), IsEmpty());
}

TEST_F(CustomColorsRepositoryTest, DocumentRoundTripsThroughConfiguration)
{
    start();
    // The new item is returned before anything is stored, so its generated id can be used at once.
    const ColorCodeItem added = m_repo->addNewCustomColor(0xFF123456u, u"X1"_s, u"Sea"_s);
    // visible before its write has run
    EXPECT_EQ(m_repo->colorById(added.colorId), added);
    EXPECT_THAT(m_published.back(), ElementsAre(added));
    const ColorCodeItem second = m_repo->addNewCustomColor(std::nullopt, u"X1"_s, std::nullopt);
    EXPECT_NE(second.colorId, added.colorId); // the same code makes a separate colour
    settle();

    // The colour is stored as a decimal number that includes the top byte: 0xFF123456 is
    // 4278190080 + 1193046 = 4279383126. Missing names and colours are written as null, not left
    // out.
    EXPECT_EQ(storedData(),
              u"{\"customColors\":[{\"colorId\":\"%1\",\"colorCode\":\"X1\",\"colorName\":\"Sea\","
              "\"color\":4279383126},{\"colorId\":\"%2\",\"colorCode\":\"X1\",\"colorName\":null,"
              "\"color\":null}]}"_s.arg(added.colorId, second.colorId));
    const auto row = runTask(
        m_db->getOptional(u"SELECT docType FROM configuration WHERE id = 'u1:customColors'"_s));
    EXPECT_EQ(row->value(u"docType"_s), SqlValue(u"customColors"_s));

    // a second repository reads back what the first stored
    m_listening.cancel();
    // The old repository and its published lists go first, so that the list checked below can only
    // come from the stored document.
    m_repo.reset();
    m_published.clear();
    start();
    ASSERT_FALSE(m_published.empty());
    EXPECT_THAT(m_published.back(), ElementsAre(added, second));
}

TEST_F(CustomColorsRepositoryTest, UpdateKeepsIdAndPlace)
{
    start();
    const ColorCodeItem a = m_repo->addNewCustomColor(std::nullopt, u"A"_s, std::nullopt);
    const ColorCodeItem b = m_repo->addNewCustomColor(std::nullopt, u"B"_s, std::nullopt);
    // The arguments run colour, code, id, name, while ColorCodeItem below has id, code, name,
    // colour.
    m_repo->updateCustomColor(0xFF000000u, u"A2"_s, a.colorId, u"Night"_s);
    const ColorCodeItem changed{a.colorId, u"A2"_s, u"Night"_s, 0xFF000000u};
    EXPECT_THAT(m_repo->customColors(), ElementsAre(changed, b));
    settle();
    EXPECT_THAT(m_published.back(), ElementsAre(changed, b));

    // Counted after settle(), so a late result of the valid update cannot be mistaken for one of
    // the refused update.
    const std::size_t published = m_published.size();
    EXPECT_THROW(m_repo->updateCustomColor(std::nullopt, u"Z"_s, u"custom_nothing"_s, std::nullopt),
                 Error);
    EXPECT_EQ(m_published.size(), published);
}

TEST_F(CustomColorsRepositoryTest, HostileDocumentsPublishAnEmptyListWithOneLogLine)
{
    for (const auto &hostile : test::hostileJsonCases()) {
        SCOPED_TRACE(hostile.name);
        storeDocument(QString::fromUtf8(hostile.bytes));
        // Starts after the document is stored, so that it captures just what the repository logs
        // while reading.
        test::LogCapture logs;
        start();
        ASSERT_FALSE(m_published.empty());
        EXPECT_THAT(m_published.back(), IsEmpty());
        // An upper bound, since a case may also give an empty list without any error.
        EXPECT_LE(logs.errors().size(), 1);
        // A line fails when it holds "[[[" without "xxxx".
        for (const QString &line : logs.errors())
            EXPECT_FALSE(line.contains(u"[[["_s) || line.contains(u"xxxx"_s)) << "content logged";
        m_listening.cancel();
        m_repo.reset();
    }
}

TEST_F(CustomColorsRepositoryTest, UnreadableDocumentIsKeptAsideAndReportedOnce)
{
    // Valid JSON whose only entry lacks the colorId, so it fails on its structure and not on its
    // syntax.
    const QString broken = u"{\"customColors\":[{\"colorCode\":\"no id\"}]}"_s;
    storeDocument(broken);
    test::LogCapture logs;
    start();
    EXPECT_THAT(m_published.back(), IsEmpty());
    ASSERT_EQ(logs.errors().size(), 1);
    EXPECT_TRUE(logs.errors().front().startsWith(u"Error parsing custom colors row: "_s));
    EXPECT_EQ(storedData(), broken); // reading touches nothing

    // The first write after a failed read would overwrite the unreadable text, so it is copied to
    // a backup row first. The second write finds a good document and must add neither a backup nor
    // a report.
    const ColorCodeItem added = m_repo->addNewCustomColor(std::nullopt, u"N"_s, std::nullopt);
    settle();
    m_repo->addNewCustomColor(std::nullopt, u"M"_s, std::nullopt);
    settle();

    ASSERT_EQ(m_reports.size(), 1);
    // The backup's id is known only from the report: a fixed prefix and then hexadecimal digits
    // and hyphens.
    const QString backupId = QRegularExpression(u"u1:customColorsBackup:[-0-9a-f]+"_s)
                                 .match(m_reports.front())
                                 .captured();
    ASSERT_FALSE(backupId.isEmpty());
    EXPECT_EQ(storedData(backupId), broken);
    EXPECT_EQ(m_repo->customColors().size(), 2);
    EXPECT_EQ(m_repo->customColors().front(), added);
}

TEST(CustomColorsParseTest, AcceptsOnlyAListOfColourObjects)
{
    // No value and a JSON null both count as no colours; they are not errors.
    EXPECT_THAT(CustomColorsRepository::parseCustomColorsJson(std::nullopt), IsEmpty());
    EXPECT_THAT(CustomColorsRepository::parseCustomColorsJson(ordered_json(nullptr)), IsEmpty());
    EXPECT_THAT(CustomColorsRepository::parseCustomColorsJson(ordered_json::parse(
                    R"([{"colorId":"custom_a","colorCode":"1","colorName":null,"color":null}])")),
                ElementsAre(ColorCodeItem{u"custom_a"_s, u"1"_s, std::nullopt, std::nullopt}));
    // An object in place of the list, an entry without colorId, an entry that is no object, and a
    // bare number. One bad entry refuses the whole list.
    for (const char *bad : {R"({"colorId":"a"})", R"([{"colorCode":"1"}])", R"(["a"])", "3"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(CustomColorsRepository::parseCustomColorsJson(ordered_json::parse(bad)),
                     nlohmann::json::exception);
    }
}

TEST(CustomColorsParseTest, NewIdsAreCustomAndTenLetters)
{
    const QRegularExpression shape(u"^custom_[A-Za-z]{10}$"_s);
    for (int i = 0; i < 50; ++i) {
        const QString id = PowerSyncCustomColorsRepository::newCustomColorId();
        SCOPED_TRACE(id.toStdString());
        // 7 characters of "custom_" and 10 letters. The length also rules out a final line break,
        // which $ in the pattern would let through.
        EXPECT_EQ(id.size(), 17);
        EXPECT_TRUE(shape.match(id).hasMatch());
        EXPECT_TRUE(isColorIdForCustomColor(id));
    }
}
