/*
 * Covers the parser of the colour tables and the service that loads four of them into catalogues.
 * The parser cases compare whole item lists, including quoting, number forms and broken rows. The
 * service tests feed tables from memory through a reader that runs on a worker thread, wait for
 * colorsFuture, and then query by id. Together they fix the order of the catalogues, which item
 * wins for a repeated id, and what callers see before loading, after it and when it fails.
 */
#include "services/color_codes_service.h"

#include <mutex>

#include <gmock/gmock.h>

#include "color_printers.h"
#include "log_capture.h"
#include "run_task.h"
#include "utils/error.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Code and name are always present here, as in every item these tables yield; only the colour can
// be missing.
ColorCodeItem item(const QString &id,
                   const QString &code,
                   const QString &name,
                   std::optional<std::uint32_t> color)
{
    return {id, code, name, color};
}

} // namespace

// The header's content does not matter, so many cases use a bare "h". The first data row decides
// the layout for the whole table: with four or more fields it is id, code, name and colour, with
// three the id doubles as the code.
TEST(ProcessColorsFileStringTest, ReadsTables)
{
    struct Case
    {
        const char *what;
        QString text;
        std::vector<ColorCodeItem> items;
    };

    // In the mixed table the first data row has three fields, so x;y;z;#FFFFFF is read as id x,
    // name y and colour "z", which is unreadable, and the fourth field is dropped. The unclosed
    // quote swallows the rest of its text as a third field, so that row too is three-column. Among
    // the numbers, 0310 becomes 310 and 3.50 becomes 3.5, but 3.0 keeps its decimal.
    const std::vector<Case> cases{
        {"four columns",
         u"id;code;name;hex\r\nd1;310;Black;#000000\r\nd2;B5200;Snow White;#FFFFFF\r\n"_s,
         {item(u"d1"_s, u"310"_s, u"Black"_s, 0xFF000000u),
          item(u"d2"_s, u"B5200"_s, u"Snow White"_s, 0xFFFFFFFFu)}},
        {"three columns: the code is the id",
         u"code;name;hex\r\nA1;Red;#FF0000\r\nA2;Green;#00FF00\r\n"_s,
         {item(u"A1"_s, u"A1"_s, u"Red"_s, 0xFFFF0000u),
          item(u"A2"_s, u"A2"_s, u"Green"_s, 0xFF00FF00u)}},
        {"first data row short of a field: every row three-column",
         u"id;code;name;hex\r\n310;Black;#000000\r\nx;y;z;#FFFFFF\r\n"_s,
         {item(u"310"_s, u"310"_s, u"Black"_s, 0xFF000000u),
          item(u"x"_s, u"x"_s, u"y"_s, std::nullopt)}},
        {"unquoted numbers are canonical, quoted fields stay as written",
         u"h\r\n0310;\"0310\";n;#000000\r\n+7; 08 ;3.0;#000000\r\n-0;3.50;\"3.0\";#000000\r\n"_s,
         {item(u"310"_s, u"0310"_s, u"n"_s, 0xFF000000u),
          item(u"7"_s, u"8"_s, u"3.0"_s, 0xFF000000u),
          item(u"0"_s, u"3.5"_s, u"3.0"_s, 0xFF000000u)}},
        {"names are trimmed, ids and codes are not",
         u"h\r\n a b ; c ;  Light Blue \t;#0000FF\r\n"_s,
         {item(u" a b "_s, u" c "_s, u"Light Blue"_s, 0xFF0000FFu)}},
        {"quoted fields hold separators, row ends and doubled quotes",
         u"h\r\n\"a;b\";\"say \"\"hi\"\"\";\"two\r\nlines\";#000000\r\n"_s,
         {item(u"a;b"_s, u"say \"hi\""_s, u"two\r\nlines"_s, 0xFF000000u)}},
        {"a quote inside an unquoted field and text after a closing quote are kept",
         u"h\r\na\"b;\"c\"d;e;#000000\r\n"_s,
         {item(u"a\"b"_s, u"cd"_s, u"e"_s, 0xFF000000u)}},
        {"an unclosed quote runs to the end",
         u"h\r\nid;code;\"name\r\nx;y;z;#000000\r\n"_s,
         {item(u"id"_s, u"id"_s, u"code"_s, std::nullopt)}},
        {"a lone line feed or carriage return is an ordinary character",
         u"h\r\na\nb;c\rd;e;#000000"_s,
         {item(u"a\nb"_s, u"c\rd"_s, u"e"_s, 0xFF000000u)}},
        {"no row end after the last row",
         u"h\r\n1;2;3;#010203"_s,
         {item(u"1"_s, u"2"_s, u"3"_s, 0xFF010203u)}},
        {"N/A and unreadable colours keep the item",
         u"h\r\n1;2;3;N/A\r\n4;5;6;#XYZ\r\n"_s,
         {item(u"1"_s, u"2"_s, u"3"_s, std::nullopt), item(u"4"_s, u"5"_s, u"6"_s, std::nullopt)}},
        {"extra fields beyond the layout are ignored",
         u"h\r\n1;2;#010203;x\r\n3;4;#040506;y;z\r\n"_s,
         {item(u"1"_s, u"2"_s, u"#010203"_s, std::nullopt),
          item(u"3"_s, u"4"_s, u"#040506"_s, std::nullopt)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture logs;
        const QList<ColorCodeItem> items = processColorsFileString(c.text);
        // Order and count matter as well as content, so a dropped or an added row fails the case.
        EXPECT_EQ(std::vector<ColorCodeItem>(items.begin(), items.end()), c.items);
    }
}

// A table with one bad row is rejected as a whole: in the third case the sound row 1;2;3 is lost
// because 4;5;#000000 lacks a field of the four-column layout. The single error names the asset,
// so the log tells which table is at fault.
TEST(ProcessColorsFileStringTest, UnreadableTablesGiveNoColoursAndLogOnce)
{
    struct Case
    {
        const char *what;
        QString text;
    };

    const std::vector<Case> cases{
        {"rows ended by bare line feeds are one row", u"id;code;name;hex\n1;2;3;#000000\n"_s},
        {"empty text", u""_s},
        {"a later row short of a field", u"h\r\n1;2;3;#000000\r\n4;5;#000000\r\n"_s},
        {"an empty line inside the table", u"h\r\n1;2;#000000\r\n\r\n3;4;#000000\r\n"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture logs;
        EXPECT_THAT(processColorsFileString(c.text, u"assets/res/x.csv"_s), IsEmpty());
        // Must stop the test on a mismatch, since front() needs a non-empty list.
        ASSERT_EQ(logs.errors().size(), 1);
        EXPECT_TRUE(logs.errors().front().contains(u"assets/res/x.csv"_s));
    }
}

// Unlike the text with bare line feeds, this header is properly ended by CR LF, so the table
// counts as readable and merely empty.
TEST(ProcessColorsFileStringTest, AHeaderOnlyTableIsEmptyWithoutAnError)
{
    test::LogCapture logs;
    EXPECT_THAT(processColorsFileString(u"id;code;name;hex\r\n"_s, u"assets/res/x.csv"_s),
                IsEmpty());
    EXPECT_THAT(logs.errors(), IsEmpty());
}

// Supplies the four catalogue tables from memory in place of the real assets. Tests must change
// m_tables and m_failing before they start loading, because the worker reads both. The service is
// a local of each test and so is destroyed before the fixture that its reader points to.
class ColorCodesServiceTest : public testing::Test
{
protected:
    // Serves `tables` by asset path; records the paths asked for (the reader runs on a worker).
    AssetReader reader()
    {
        return [this](const QString &path) {
            const std::lock_guard lock(m_mutex);
            // Recorded before the failure check, so a path that fails still appears in readPaths.
            m_read.append(path);
            if (path == m_failing)
                throw Error(u"no such asset: "_s + path);
            // A path without a table gets a header alone, which loads as an empty catalogue
            // without an error.
            return m_tables.value(path, u"h\r\n"_s).toUtf8();
        };
    }

    QStringList readPaths() const
    {
        // Returns a copy made under the lock, as the worker may still be appending.
        const std::lock_guard lock(m_mutex);
        return m_read;
    }

    // The rows carry deliberate clashes: "shared" is in both the DMC and the Diamond Dotz table,
    // and ab_1 is listed twice in one table. The N/A colour checks an item without a colour.
    QHash<QString, QString> m_tables{
        {u"assets/res/dmc_colors.csv"_s,
         u"id;code;name;hex\r\nshared;310;Black;#000000\r\ndmc_1;1;White;#FFFFFF\r\n"_s},
        {u"assets/res/dd_colors.csv"_s, u"code;name;hex\r\nshared;DD Black;#010101\r\n"_s},
        {u"assets/res/ab_colors.csv"_s,
         u"id;code;name;hex\r\nab_1;AB1;White AB;#FFFFFF\r\nab_1;AB1;Later row;#EEEEEE\r\n"_s},
        {u"assets/res/fairy_dust_colors.csv"_s, u"id;code;name;hex\r\nfd_1;FD1;White;N/A\r\n"_s},
    };
    // Path whose reading throws; while it is null no asset fails.
    QString m_failing;
    test::LogCapture m_logs;

private:
    mutable std::mutex m_mutex;
    QStringList m_read;
};

// Two orders are checked: the assets are read starting with DMC, while the catalogues are listed
// starting with Aurora Borealis. Hence index 2 is DMC and index 3 is Diamond Dotz below.
TEST_F(ColorCodesServiceTest, LoadsFourCataloguesInOrderAndLaterIdsWin)
{
    ColorCodesService service(reader());
    const QList<ColorsCatalogue> catalogues = test::runTask(service.colorsFuture());

    QStringList names;
    for (const ColorsCatalogue &catalogue : catalogues)
        names.append(catalogue.name);
    EXPECT_THAT(names,
                ElementsAre(u"Aurora Borealis"_s, u"Fairy Dust"_s, u"DMC"_s, u"Diamond Dotz"_s));
    EXPECT_EQ(catalogues, service.colorCatalogues());
    EXPECT_THAT(readPaths(),
                ElementsAre(u"assets/res/dmc_colors.csv"_s,
                            u"assets/res/dd_colors.csv"_s,
                            u"assets/res/ab_colors.csv"_s,
                            u"assets/res/fairy_dust_colors.csv"_s));

    // Diamond Dotz answers for an id it shares with DMC; both lists keep their own item
    EXPECT_EQ(service.colorById(u"shared"_s),
              item(u"shared"_s, u"shared"_s, u"DD Black"_s, 0xFF010101u));
    EXPECT_EQ(service.catalogueNameByColorId(u"shared"_s), u"Diamond Dotz"_s);
    EXPECT_EQ(catalogues[2].colors.front(), item(u"shared"_s, u"310"_s, u"Black"_s, 0xFF000000u));
    EXPECT_EQ(catalogues[3].colors.size(), 1);

    // within one catalogue the later row wins, and the list keeps both rows
    EXPECT_EQ(service.colorById(u"ab_1"_s)->colorName, u"Later row"_s);
    EXPECT_EQ(catalogues[0].colors.size(), 2);

    EXPECT_EQ(service.catalogueNameByColorId(u"fd_1"_s), u"Fairy Dust"_s);
    // The item is found but has no colour, unlike "nope", for which there is no item at all.
    EXPECT_EQ(service.colorById(u"fd_1"_s)->color, std::nullopt);
    EXPECT_EQ(service.colorById(u"nope"_s), std::nullopt);
    EXPECT_EQ(service.catalogueNameByColorId(u"nope"_s), std::nullopt);
    EXPECT_THAT(m_logs.errors(), IsEmpty());
}

TEST_F(ColorCodesServiceTest, AnswersNothingBeforeLoadingEnds)
{
    ColorCodesService service(reader());
    EXPECT_FALSE(service.isLoaded());
    // The two kinds of query differ before loading: the list of catalogues throws, while lookups
    // by id just find nothing.
    try {
        (void)service.colorCatalogues();
        ADD_FAILURE() << "no error before loading";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), u"Colors have not been initialized yet!"_s);
    }
    EXPECT_EQ(service.colorById(u"dmc_1"_s), std::nullopt);
    EXPECT_EQ(service.catalogueNameByColorId(u"dmc_1"_s), std::nullopt);

    // Both callers ask before either result is awaited, and each must get the full list.
    auto first = service.colorsFuture();
    auto second = service.colorsFuture();
    EXPECT_EQ(test::runTask(std::move(first)).size(), 4);
    EXPECT_EQ(test::runTask(std::move(second)).size(), 4);
    EXPECT_EQ(test::runTask(service.colorsFuture()).size(), 4); // after the end
    EXPECT_TRUE(service.colorById(u"dmc_1"_s).has_value());
}

TEST_F(ColorCodesServiceTest, UnparsableTableEmptiesOnlyItsCatalogue)
{
    // Bare line feeds make the DMC table unreadable. Its catalogue stays in the list, empty, so
    // the indexes of the others do not shift.
    m_tables[u"assets/res/dmc_colors.csv"_s] = u"id;code;name;hex\n1;2;3;#000000\n"_s;
    ColorCodesService service(reader());
    const QList<ColorsCatalogue> catalogues = test::runTask(service.colorsFuture());
    EXPECT_THAT(catalogues[2].colors, IsEmpty());
    EXPECT_EQ(catalogues[0].colors.size(), 2);
    EXPECT_EQ(service.catalogueNameByColorId(u"shared"_s), u"Diamond Dotz"_s);
    EXPECT_EQ(m_logs.errors().size(), 1);
}

// An asset that cannot be read is graver than one that cannot be parsed: the whole load fails. The
// DMC table had been read by then, yet dmc_1 is not found, so no partial result is published.
TEST_F(ColorCodesServiceTest, UnreadableAssetFailsLoadingAndStopsReading)
{
    m_failing = u"assets/res/dd_colors.csv"_s;
    ColorCodesService service(reader());
    try {
        test::runTask(service.colorsFuture());
        ADD_FAILURE() << "loading did not fail";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), u"no such asset: assets/res/dd_colors.csv"_s);
    }
    EXPECT_THAT(readPaths(),
                ElementsAre(u"assets/res/dmc_colors.csv"_s, u"assets/res/dd_colors.csv"_s));
    EXPECT_FALSE(service.isLoaded());
    EXPECT_THROW((void)service.colorCatalogues(), Error);
    EXPECT_EQ(service.colorById(u"dmc_1"_s), std::nullopt);
    // The failure is kept: asking again after it throws too.
    EXPECT_THROW(test::runTask(service.colorsFuture()), Error); // every waiter hears of it
}
