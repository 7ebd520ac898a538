/*
 * Checks the colour tables that ship with the program, not samples. The first test compares the
 * compiled-in bytes with the files on disk and checks their row ends. The second loads them
 * through the service and checks counts, ids, codes and log lines, so a change to a table's row
 * count has to be repeated here.
 */
#include <gmock/gmock.h>

#include <QFile>
#include <QSet>

#include "dazz_build_paths.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/color_codes_service.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace {

const QStringList kTables{
    u"ab_colors.csv"_s, u"dd_colors.csv"_s, u"dmc_colors.csv"_s, u"fairy_dust_colors.csv"_s};

// An unreadable file gives empty bytes, which the caller's ASSERT_FALSE turns into a failure.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

TEST(ShippedColorTablesTest, AreCompiledInByteForByteWithCrLfRows)
{
    const AssetReader reader = resourceAssetReader();
    for (const QString &name : kTables) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray onDisk =
            readFile((QString::fromUtf8(DAZZ_ASSETS_DIR) + QStringLiteral("/res/")) + name);
        ASSERT_FALSE(onDisk.isEmpty());
        EXPECT_EQ(reader(u"assets/res/"_s + name), onDisk);
        EXPECT_TRUE(onDisk.endsWith("\r\n"));
        // Equal counts mean that each line feed is half of a CR LF pair; the next line checks the
        // same for carriage returns. The parser ends rows at CR LF only.
        EXPECT_EQ(onDisk.count('\n'), onDisk.count("\r\n")) << "a row not ended by CR LF";
        EXPECT_EQ(onDisk.count('\r'), onDisk.count("\r\n")) << "a lone carriage return";
    }
}

TEST(ShippedColorTablesTest, LoadWithUniqueIdsAndCodes)
{
    // Captures from before the load, so that its info lines are included.
    test::LogCapture logs;
    ColorCodesService service;
    const QList<ColorsCatalogue> catalogues = test::runTask(service.colorsFuture());

    QStringList counts;
    // Both sets span all catalogues, so an id or code may not recur in another table either.
    QSet<QString> ids;
    QSet<QString> codes;
    for (const ColorsCatalogue &catalogue : catalogues) {
        counts.append(catalogue.name + u' ' + QString::number(catalogue.colors.size()));
        for (const ColorCodeItem &color : catalogue.colors) {
            SCOPED_TRACE(color.colorId.toStdString());
            EXPECT_FALSE(ids.contains(color.colorId)) << "id listed twice";
            // A shipped id containing the marker would be taken for a custom colour.
            EXPECT_FALSE(isColorIdForCustomColor(color.colorId));
            ids.insert(color.colorId);
            ASSERT_TRUE(color.colorCode.has_value());
            // Codes are compared without case or spaces, so "ab 1" and "AB1" would clash.
            QString code = color.colorCode->toUpper();
            code.remove(u' ');
            EXPECT_FALSE(codes.contains(code)) << "code listed twice: " << code.toStdString();
            codes.insert(code);
            EXPECT_FALSE(color.colorName.value_or(QString()).isEmpty());
            EXPECT_TRUE(color.color.has_value());
        }
    }
    EXPECT_THAT(
        counts,
        ElementsAre(
            u"Aurora Borealis 454"_s, u"Fairy Dust 454"_s, u"DMC 454"_s, u"Diamond Dotz 0"_s));
    // the empty Diamond Dotz table says so at info, not as an error
    EXPECT_THAT(logs.lines(LogLevel::Info),
                ElementsAre(u"The colour table assets/res/dd_colors.csv has no colours"_s,
                            u"Colour catalogues loaded: Aurora Borealis 454, Fairy Dust 454, "
                            "DMC 454, Diamond Dotz 0"_s));
    EXPECT_THAT(logs.errors(), testing::IsEmpty());

    // stored kits refer to these ids: they never change
    EXPECT_EQ(service.colorById(u"dmc_310"_s),
              (ColorCodeItem{u"dmc_310"_s, u"310"_s, u"Black"_s, 0xFF000000u}));
    // The prefix in the code keeps AB310 distinct from DMC's 310.
    EXPECT_EQ(service.colorById(u"ab_310"_s)->colorCode, u"AB310"_s);
    EXPECT_EQ(service.colorById(u"fd_B5200"_s)->colorCode, u"FDB5200"_s);
    EXPECT_EQ(service.catalogueNameByColorId(u"dmc_Blanc"_s), u"DMC"_s);
}
