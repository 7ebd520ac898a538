/*
 * Checks the export of a collection as CSV tables and a JSON dump, at two levels. The golden tests
 * fill a database, run the export service and read the resulting archive back, comparing entries
 * with stored files or checking counts, logs and the sync state. The other tests call the table
 * and JSON functions directly with a few values, so a broken rule shows up without an archive
 * around it. CSV tables are lists of rows with the headings in row 0, so data starts at row 1.
 */
#include "services/collection_export/collection_tables.h"

#include <gmock/gmock.h>

#include "dazz_build_paths.h"
#include "export_test_database.h"
#include "log_capture.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using Json = nlohmann::ordered_json;

namespace dazz::test {
namespace {

// Leaves the time at midnight unless given, which suits fields that are exported as a date alone.
LocalDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return LocalDateTime::fromFields(year, month, day, hour, minute, second);
}

Project kit(const QString &id, const QString &name, const Project::Changes &changes = {})
{
    // The id and name are applied last, so they win over any values for them in changes. A kit
    // without changes is square, full and started, which the status-dependent cases below rely on.
    return Project(DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::Started)
        .copyWith(changes)
        .copyWith({.documentID = id, .projectName = name});
}

// The whole fixture collection: two tags (one deleted from a kit), three readable kits, an
// unreadable row, two stock rows and one custom colour.
class CollectionExportGoldenTest : public ExportTestDatabase
{
protected:
    // Both the stored files and the expected counts follow from these rows, so a change here needs
    // both brought up to date.
    void fill()
    {
        // The labels are chosen for their text: the comma in the second forces quoting in a CSV,
        // and the third is blank.
        insertTag(u"t1"_s, u"Favourites"_s, 1);
        insertTag(u"t2"_s, u"Gift, maybe"_s, 2);
        insertTag(u"t3"_s, u"   "_s, 3); // no name: only in the JSON
        // This kit fills most fields and holds awkward ones on purpose: quotes and a line break in
        // the text, a colour id with no matching entry, a progress image without an address and a
        // tag id that has no row.
        insertKit(kit(
            u"k1"_s,
            u"Aurora Sky"_s,
            {.imageUrl = u"https://photos.test/k1/cover.jpg"_s,
             .dimensions = PictureDimensions(40, 50.5, SizeMeasureUnit::Cm),
             .obtainedFrom = u"Shop"_s,
             .obtainedFromUrl = u"https://shop.test/aurora"_s,
             .artistName = u"Jane \"JJ\" Doe"_s,
             .cost = 10.0,
             .taxCost = 0.5,
             .numberOfColors = 30.0,
             .numberOfDrills = 12000.0,
             .drillType = DrillType::Round,
             .fullOrPartialDrillType = FullOrPartialDrillType::Partial,
             .dateOrdered = at(2024, 3, 5, 10),
             .dateStarted = at(2024, 3, 20, 18, 30),
             .dateAbandoned = at(2024, 4, 1),
             .notes = u"Line one\nline \"two\""_s,
             .rating = 4.5,
             .workLogRecords =
                 QList<WorkLogRecord>{
                     WorkLogRecord(u"w1"_s, at(2024, 3, 21, 9), at(2024, 3, 21, 9, 30)),
                     WorkLogRecord(u"w2"_s,
                                   at(2024, 3, 22, 20, 5),
                                   at(2024, 3, 22, 21, 30),
                                   std::chrono::seconds(45 * 60 + 59))},
             .bagsRequired =
                 QList<BagsRequiredRecord>{
                     BagsRequiredRecord(DrillType::Round, u"dmc_Blanc"_s, 2),
                     BagsRequiredRecord(DrillType::Round, u"custom_mint"_s, 0),
                     BagsRequiredRecord(DrillType::Round, u"custom_gone"_s, 1.5)},
             .progressImages =
                 QList<ProgressImageRecord>{ProgressImageRecord(u"https://photos.test/k1/p1.png"_s,
                                                                u"First rows"_s,
                                                                at(2024, 3, 21, 12)),
                                            ProgressImageRecord(QString(), QString())},
             .colourIssues = QList<ColourIssue>{ColourIssue(
                 u"dmc_Blanc"_s, ColourIssueType::NotEnough, at(2024, 3, 22), 0.5)},
             .leftovers = ProjectLeftovers(
                 at(2024, 4, 2), DrillType::Round, BagsByColour{{u"dmc_Blanc"_s, 1}}),
             .tags = QStringList{u"t2"_s, u"t1"_s, u"deleted"_s},
             .currency = u"EUR"_s}));
        // The name would be a formula in a spreadsheet, and the kit has a sale price but no cost
        // or currency of its own.
        insertKit(
            kit(u"k2"_s,
                u"=1+1"_s,
                {.isWishList = true, .status = ProjectStatusTypes::WishList, .priceSold = 20.0}));
        // The tag id has no row, so the kit must come out as having no tags.
        insertKit(kit(u"k3"_s, u"birch"_s, {.tags = QStringList{u"deleted"_s}}));
        // Written as plain SQL because the row has to be damaged: the lone bracket in
        // progressImages is not valid JSON, so the kit cannot be read back as a project.
        exec(u"INSERT INTO projects (id, projectName, isWishList, drillType, "
             u"fullOrPartialDrillType, status, progressImages, imageKey) VALUES ('k4', 'Broken', "
             u"0, 'Square', 'Full', 'started', '[', 'key')"_s);
        insertStock(u"s1"_s, u"dmc_Blanc"_s, 2, 1.5);
        // A stock row without a colour id, which has nothing to show as its colour.
        insertStock(u"s2"_s, std::nullopt, 1, 0);
        // The colour number 2148141836 is 0x800A0B0C, so it carries an alpha byte above the shade
        // 0A0B0C.
        setCustomColorsData(
            uR"({"customColors":[{"colorId":"custom_mint","colorCode":"C1","colorName":"Mint","color":2148141836}]})"_s);
    }
};

TEST_F(CollectionExportGoldenTest, WritesEveryTableAndTheDumpByteForByte)
{
    fill();
    // The clock is fixed before the export runs because the archive name contains the date.
    m_clock.setNow(Instant(std::chrono::seconds(1'717'243'200))); // 2024-06-01 12:00 UTC
    CollectionExportService service(kExportUser, m_db, m_colors, options());
    // Has to exist before the export starts, or the message about the unreadable kit would be
    // missed.
    LogCapture logs;
    const CollectionExportResult result = runTask(service.exportData(*m_l10n));

    EXPECT_EQ(result.fileName(), u"DazzLoom collection 2024-06-01.zip"_s);
    EXPECT_EQ(result.size, QFileInfo(result.file).size());
    // The numbers stand for kits k1 and k3, wish-list kit k2, three tags, two stock rows and one
    // custom colour. The unreadable k4 is not among them.
    EXPECT_EQ(result.counts, (CollectionExportCounts{2, 1, 3, 2, 1}));
    EXPECT_EQ(result.photosMissing, 0);
    EXPECT_TRUE(logged(logs, u"Export: project k4 left out of the CSV: "_s));

    const auto entries = readZip(result.file);
    for (const auto &entry : entries) {
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
        EXPECT_EQ(entry.mode, 0644u) << entry.name;
    }
    // The order is part of the check, and other tests here pick entries by position, with the JSON
    // dump at index 6.
    EXPECT_THAT(entryNames(entries),
                ElementsAre("projects.csv",
                            "project_colors.csv",
                            "work_log.csv",
                            "photos.csv",
                            "drill_stock.csv",
                            "custom_colors.csv",
                            "dazzloom_collection.json"));
    const QString expected = QString::fromUtf8(DAZZ_TEST_DATA) + u"/collection_export/"_s;
    // DAZZ_UPDATE_GOLDEN=1 rewrites the expected files from this run, for review in the diff
    if (qEnvironmentVariableIsSet("DAZZ_UPDATE_GOLDEN")) {
        QDir().mkpath(expected);
        for (const auto &entry : entries) {
            // Declared inside the loop so that each file is flushed and closed before the
            // comparison below reads it. In a rewriting run that comparison reads the files just
            // written, so only the diff shows what changed.
            QFile out(expected + QString::fromStdString(entry.name));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(entry.bytes);
        }
    }
    for (const auto &entry : entries) {
        // Names the entry in a failure, as one check serves all seven files.
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.bytes.toStdString(),
                  readFile(expected + QString::fromStdString(entry.name)).toStdString());
    }
}

TEST_F(CollectionExportGoldenTest, CountsAnswerFromOneQueryAndFollowTheSyncState)
{
    // Same rows as in the full export, but the first count is 3 rather than 2, since k4 can be
    // counted without being decoded.
    fill();
    CollectionExportService service(kExportUser, m_db, m_colors, options());
    // the unreadable kit counts here: the query does not read kits
    EXPECT_EQ(runTask(service.counts()), (CollectionExportCounts{3, 1, 3, 2, 1}));

    // Declared before the subscription, so it is destroyed after it and the callback cannot write
    // to a dead vector.
    std::vector<bool> seen;
    const auto subscription = service.watchSynced([&seen](bool synced) { seen.push_back(synced); });
    clearQueue();
    // Taken after the queue has been cleared, because applyDownload() receives this mark and is
    // expected to accept the download.
    const auto mark = runTask(m_db->queueMark());
    ASSERT_TRUE(runTask(m_db->applyDownload({}, 1, mark)));
    settle();
    // Must stop the test when nothing was reported: front() and back() on an empty vector are
    // undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.front());
    EXPECT_TRUE(seen.back());
    EXPECT_TRUE(service.isSynced());
}

TEST_F(CollectionExportGoldenTest, CustomColoursThatAreNotJsonAreLeftOutAndReported)
{
    insertKit(kit(u"k1"_s, u"Aurora"_s));
    setCustomColorsData(u"{not json"_s);
    QStringList reported;
    auto opts = options();
    // The callback writes to a local list by reference, so that list is declared before the
    // service that holds the options.
    opts.reportUnreadable = [&reported](const QString &problem) { reported << problem; };
    CollectionExportService service(kExportUser, m_db, m_colors, opts);
    LogCapture logs;

    const CollectionExportResult result = runTask(service.exportData(*m_l10n));
    // Bad custom colours do not stop the export: their count falls to zero while the kit is still
    // written.
    EXPECT_EQ(result.counts.customColors, 0);
    EXPECT_EQ(result.counts.projects, 1);
    EXPECT_EQ(reported.size(), 1);
    EXPECT_TRUE(logged(logs, u"custom colours are not JSON"_s));
    const auto entries = readZip(result.file);
    // An ASSERT, because the next line reads the seventh entry.
    ASSERT_EQ(entries.size(), 7u);
    // The key stays in the dump with an empty list, so a reader need not handle its absence.
    EXPECT_EQ(Json::parse(entries[6].bytes.toStdString())["customColors"], Json::array());
    EXPECT_EQ(runTask(service.counts()).customColors, 0);
}

TEST_F(CollectionExportGoldenTest, AnEmptyCollectionGivesHeadingsOnly)
{
    CollectionExportService service(kExportUser, m_db, m_colors, options());
    const CollectionExportResult result = runTask(service.exportData(*m_l10n));
    EXPECT_EQ(result.counts, CollectionExportCounts{});
    const auto entries = readZip(result.file);
    ASSERT_EQ(entries.size(), 7u);
    // The first six entries are the CSV files; the JSON dump that follows is checked on its own
    // below.
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(entries[i].name);
        // These three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding. Row ends stand between rows and not after the last one, so a file with
        // headings alone holds no line feed.
        EXPECT_TRUE(entries[i].bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_FALSE(entries[i].bytes.contains('\n'));
    }
    EXPECT_EQ(entries[0].bytes.count(','), 28); // 29 columns without tags
    const Json json = Json::parse(entries[6].bytes.toStdString());
    for (const char *key : {"projects", "tags", "drillStock", "customColors"})
        EXPECT_EQ(json[key], Json::array()) << key;
    EXPECT_FALSE(json.contains("photoFiles"));

    // a second export replaces the first archive
    const CollectionExportResult again = runTask(service.exportData(*m_l10n));
    // Both exports ran in the same work directory, so a single remaining file proves that the
    // earlier archive is gone. Discarding the second result then deletes that file too.
    EXPECT_EQ(QDir(service.workDirectory()).entryList(QDir::Files).size(), 1);
    service.discard(again);
    EXPECT_FALSE(QFileInfo::exists(again.file));
}

// The value rules on single kits, without a database.
class CollectionTablesTest : public testing::Test
{
protected:
    // The language is fixed to English because projectValue() finds columns by their English
    // headings.
    void SetUp() override { m_l10n = lookupAppLocalizations(u"en"_s); }

    CollectionTables tables()
    {
        // The label function returns the id as the first part and leaves the others empty, so
        // colour cells can be predicted without a catalogue. CAD is the currency for kits that
        // name none.
        return CollectionTables(
            *m_l10n,
            [](const QString &id) {
                return ColorLabel{id, QString(), QString()};
            },
            Currency::fromCode(u"CAD"_s));
    }

    // The value under `heading` in the kit's projects.csv row.
    QString projectValue(const Project &project, const QString &heading, QList<Tag> tags = {})
    {
        // One kit gives two rows, headings and values. EXPECT_GE does not end the function, so the
        // conditional below is still needed to keep a missing heading from indexing with -1.
        const CsvTable table = tables().projects({project}, tags);
        const qsizetype column = table[0].indexOf(heading);
        EXPECT_GE(column, 0) << heading.toStdString();
        return column < 0 ? QString() : table[1][column];
    }

    std::unique_ptr<AppLocalizations> m_l10n;
};

TEST_F(CollectionTablesTest, ProjectValues)
{
    // An empty expected string means that the cell must stay blank, which is different from 0. For
    // the hours, 30 minutes and 45 minutes 59 seconds count as 30 + 45 = 75 minutes, or 1.25. Text
    // that starts with =, +, - or @ gets an apostrophe in front, so that a spreadsheet shows it
    // instead of running it as a formula.
    const struct
    {
        const char *what;
        Project project;
        QString heading;
        QString expected;
    } cases[] = {
        {"cost and tax",
         kit(u"a"_s, u"A"_s, {.cost = 10.0, .taxCost = 0.5}),
         u"Total Cost"_s,
         u"10.5"_s},
        {"kit currency",
         kit(u"a"_s, u"A"_s, {.cost = 10.0, .currency = u"EUR"_s}),
         u"Currency"_s,
         u"EUR"_s},
        {"default currency", kit(u"a"_s, u"A"_s, {.cost = 10.0}), u"Currency"_s, u"CAD"_s},
        {"only sold: no total",
         kit(u"a"_s, u"A"_s, {.priceSold = 5.0}),
         u"Total Cost"_s,
         QString()},
        {"only sold: currency", kit(u"a"_s, u"A"_s, {.priceSold = 5.0}), u"Currency"_s, u"CAD"_s},
        {"no money", kit(u"a"_s, u"A"_s), u"Currency"_s, QString()},
        {"rating 0", kit(u"a"_s, u"A"_s, {.rating = 0.0}), u"Rating"_s, QString()},
        {"rating 4.5", kit(u"a"_s, u"A"_s, {.rating = 4.5}), u"Rating"_s, u"4.5"_s},
        {"abandoned date, other status",
         kit(u"a"_s, u"A"_s, {.dateAbandoned = at(2024, 1, 2)}),
         u"Date Abandoned"_s,
         QString()},
        {"abandoned date",
         kit(u"a"_s,
             u"A"_s,
             {.status = ProjectStatusTypes::Abandoned, .dateAbandoned = at(2024, 1, 2)}),
         u"Date Abandoned"_s,
         u"2024-01-02"_s},
        {"hours: whole minutes",
         kit(u"a"_s,
             u"A"_s,
             {.workLogRecords =
                  QList<WorkLogRecord>{
                      WorkLogRecord(u"1"_s, at(2024, 1, 1, 9), at(2024, 1, 1, 9, 30)),
                      WorkLogRecord(u"2"_s, at(2024, 1, 2, 9), at(2024, 1, 2, 9, 45, 59))}}),
         u"Hours Logged"_s,
         u"1.25"_s},
        {"no work log", kit(u"a"_s, u"A"_s), u"Hours Logged"_s, QString()},
        {"formula name", kit(u"a"_s, u"=1+1"_s), u"Project Name"_s, u"'=1+1"_s},
        {"plus name", kit(u"a"_s, u"+Sun"_s), u"Project Name"_s, u"'+Sun"_s},
        {"minus note", kit(u"a"_s, u"A"_s, {.notes = u"-5 bags"_s}), u"Notes"_s, u"'-5 bags"_s},
        {"at artist", kit(u"a"_s, u"A"_s, {.artistName = u"@me"_s}), u"Artist Name"_s, u"'@me"_s},
        {"inch",
         kit(u"a"_s, u"A"_s, {.dimensions = PictureDimensions(12, 16, SizeMeasureUnit::Inch)}),
         u"Unit"_s,
         u"in"_s},
        {"no width",
         kit(u"a"_s, u"A"_s, {.dimensions = PictureDimensions(std::nullopt, 16)}),
         u"Width"_s,
         QString()},
    };

    // The cases are independent, and an EXPECT lets the rest run after one fails.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(projectValue(c.project, c.heading), c.expected);
    }
}

TEST_F(CollectionTablesTest, TagsColumnOnlyWithTags)
{
    // The kit names a tag, but the Tags column depends on the list of existing tags, which is
    // empty in the first call. Hence 29 columns there and 30 once a tag exists.
    const Project tagged = kit(u"a"_s, u"A"_s, {.tags = QStringList{u"gone"_s}});
    EXPECT_EQ(tables().projects({tagged}, {})[0].size(), 29);
    Tag red;
    red.id = u"t"_s;
    red.label = u"Red"_s;
    const QList<Tag> tags{red};
    const CsvTable withTags = tables().projects({tagged, kit(u"b"_s, u"B"_s)}, tags);
    EXPECT_EQ(withTags[0].size(), 30);
    // The column goes in at index 4 and moves the later ones along by one, so code that reads
    // fixed positions after it must know whether tags exist.
    EXPECT_EQ(withTags[0][4], u"Tags"_s);
    EXPECT_EQ(withTags[1][4], QString()); // its only tag was deleted
    EXPECT_EQ(withTags[2][4], QString());
}

TEST_F(CollectionTablesTest, WorkLogMinutesAreCutNotRounded)
{
    const Project project =
        kit(u"a"_s,
            u"A"_s,
            {.workLogRecords = QList<WorkLogRecord>{
                 WorkLogRecord(u"1"_s, at(2024, 1, 1, 9), at(2024, 1, 1, 9, 30)),
                 WorkLogRecord(u"2"_s, at(2024, 1, 2, 9), at(2024, 1, 2, 9, 45, 59))}});
    // Row 0 holds the headings, then comes one row per record. The second record lasts 45 minutes
    // 59 seconds and must give 45, where rounding would give 46.
    const CsvTable table = tables().workLog({project});
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[1][4], u"30"_s);
    EXPECT_EQ(table[2][4], u"45"_s);
    EXPECT_EQ(table[1][2], u"2024-01-01 09:00"_s);
}

TEST_F(CollectionTablesTest, StockAndCustomColours)
{
    CombinedStockRecord withColour{u"s1"_s, u"dmc_1"_s, {}};
    // Only the square amount is set, so the other amounts in the row show that unset ones are
    // written as 0 and not left blank.
    withColour.setBagsLeft(DrillType::Square, 2.5);
    const CombinedStockRecord without{u"s2"_s, std::nullopt, {}};
    const CsvTable stock = tables().drillStock({withColour, without});
    // Two rows for two records: the headings and the one with a colour. The record without a
    // colour id is left out.
    ASSERT_EQ(stock.size(), 2);
    EXPECT_EQ(stock[1],
              (QStringList{u"dmc_1"_s, {}, {}, u"0"_s, u"2.5"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));

    const CsvTable colours =
        tables().customColors({ColorCodeItem{u"custom_a"_s, u"C"_s, u"N"_s, 0x7F0A0B0Cu},
                               ColorCodeItem{u"custom_b"_s, u"D"_s, std::nullopt, std::nullopt}});
    // The alpha byte 7F is dropped, and the zero in front of A, B and C must stay to keep six
    // digits. A colour without a shade gives a blank cell, not black.
    EXPECT_EQ(colours[1][2], u"#0A0B0C"_s);
    EXPECT_EQ(colours[2][2], QString());
}

TEST_F(CollectionTablesTest, NumbersAndCsvQuoting)
{
    // At most two decimals are written and trailing zeros are cut, so 12.50 becomes 12.5 and 3 has
    // no decimal point. A missing number is blank, while zero is written as 0.
    EXPECT_EQ(CollectionTables::number(12.50), u"12.5"_s);
    EXPECT_EQ(CollectionTables::number(3), u"3"_s);
    EXPECT_EQ(CollectionTables::number(0), u"0"_s);
    EXPECT_EQ(CollectionTables::number(2.005), u"2"_s); // 2.00499… in binary
    EXPECT_EQ(CollectionTables::number(std::nullopt), QString());
    // Fields with a comma, a quote or a line break are wrapped in quotes, and inner quotes are
    // doubled: a field of two quotes becomes six, four inside and two around. Rows are joined by
    // CR LF, while a line feed inside a field stays as it is.
    const QByteArray bytes = CollectionTables::csvBytes({{u"a"_s, u"b,c"_s},
                                                         {u"say \"hi\""_s, u"two\nlines"_s},
                                                         {u"plain"_s, QString()},
                                                         {u"Kätzchen \"süß\" 🐱"_s, u"\"\""_s}});
    EXPECT_EQ(
        bytes,
        QByteArray("\xEF\xBB\xBF"
                   "a,\"b,c\"\r\n\"say \"\"hi\"\"\",\"two\nlines\"\r\nplain,\r\n"
                   "\"K\xC3\xA4tzchen \"\"s\xC3\xBC\xC3\x9F\"\" \xF0\x9F\x90\xB1\",\"\"\"\"\"\""));
}

TEST(CollectionJsonTest, DecodesJsonColumnsAndKeepsBrokenText)
{
    // Both rows share this one list of names, and their values are matched to it by position, so
    // the two orders must agree.
    const auto columns = std::make_shared<const QStringList>(QStringList{u"id"_s,
                                                                         u"imageKey"_s,
                                                                         u"isWishList"_s,
                                                                         u"dimensions"_s,
                                                                         u"tags"_s,
                                                                         u"leftovers"_s,
                                                                         u"cost"_s});
    // The first row holds valid JSON in dimensions and a broken text in tags; the broken one must
    // come out as a plain string so that nothing is lost. The second row has values of the wrong
    // type: a text 1 for a flag and a number for tags.
    const std::vector<SqlRow> rows{
        SqlRow(columns, {u"a"_s, u"k"_s, std::int64_t{1}, u"{\"width\":1}"_s, u"["_s, u""_s, 2.5}),
        SqlRow(columns,
               {u"b"_s, SqlValue(), u"1"_s, SqlValue(), std::int64_t{3}, SqlValue(), SqlValue()}),
    };
    // A time of zero seconds makes the export date the Unix epoch, which is easy to verify and
    // includes the milliseconds.
    const Json json =
        collectionJson(std::nullopt, Instant(std::chrono::seconds(0)), std::nullopt, rows, {}, {});
    EXPECT_EQ(json["exportedAt"], "1970-01-01T00:00:00.000Z");
    // Comparing the dumped text also checks the order of the keys, because ordered_json keeps them
    // as inserted. The imageKey column is in the input but must not appear in the output.
    EXPECT_EQ(
        json["projects"][0].dump(),
        R"({"id":"a","isWishList":true,"dimensions":{"width":1},"tags":"[","leftovers":null,"cost":2.5})");
    // only the integer 1 is true; a JSON column that is no text is null
    EXPECT_EQ(
        json["projects"][1].dump(),
        R"({"id":"b","isWishList":false,"dimensions":null,"tags":null,"leftovers":null,"cost":null})");
}

} // namespace
} // namespace dazz::test
