/*
 * Checks the short texts shown for a kit, such as times, size, meta line and palette shortfall,
 * and the column layout of the desktop grid. The kit tests build their input with kitWith and bags
 * and read the labels in English. A part the kit lacks is left out of a joined line, and a label
 * with nothing to say is empty or nullopt.
 */
#include "models/labels/project_labels.h"

#include <gtest/gtest.h>

#include "english_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/project.h"
#include "utils/desktop_project_grid.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

using test::english;

// Coverage and status are fixed, so a case names only the fields it is about, through designated
// initializers.
Project kitWith(Project::Changes changes, DrillType drill = DrillType::Square)
{
    return Project(drill, FullOrPartialDrillType::Full, ProjectStatusTypes::Started, changes);
}

// Gives each record its own colour number, counting up from 310: bags(2) holds "310" and "311".
QList<BagsRequiredRecord> bags(int count)
{
    QList<BagsRequiredRecord> out;
    for (int i = 0; i < count; ++i)
        out.append(BagsRequiredRecord(DrillType::Square, QString::number(310 + i)));
    return out;
}

TEST(ProjectLabelsTest, DurationsAsStopwatchAndLoggedTime)
{
    struct Case
    {
        std::chrono::microseconds duration;
        QString stopwatch;
        QString logged;
    };

    // Hours do not roll over into days, so 27 h stays 27:00:00. Both labels cut the smaller units:
    // 59 min 59 s is logged as 59m. Logged minutes get two digits only after an hour part, and a
    // negative duration shows as zero.
    const Case cases[] = {
        {0s, u"0:00:00"_s, u"0m"_s},
        {45s, u"0:00:45"_s, u"0m"_s},
        {59min + 59s, u"0:59:59"_s, u"59m"_s},
        {1h, u"1:00:00"_s, u"1h 00m"_s},
        {1h + 2min + 3s + 999ms, u"1:02:03"_s, u"1h 02m"_s},
        {27h, u"27:00:00"_s, u"27h 00m"_s},
        {100h + 5s, u"100:00:05"_s, u"100h 00m"_s},
        {-5s, u"0:00:00"_s, u"0m"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stopwatch.toStdString());
        EXPECT_EQ(stopwatchLabel(c.duration), c.stopwatch);
        EXPECT_EQ(loggedTimeLabel(c.duration), c.logged);
    }
}

TEST(ProjectLabelsTest, CompactNumberDropsOnlyAZeroFraction)
{
    EXPECT_EQ(compactNumber(3.0), u"3"_s);
    EXPECT_EQ(compactNumber(2.25), u"2.25"_s);
    EXPECT_EQ(compactNumber(1.5), u"1.5"_s);
    EXPECT_EQ(compactNumber(-4.0), u"-4"_s);
}

TEST(ProjectLabelsTest, DimensionsNeedWidthAndHeight)
{
    const auto &l10n = english();
    EXPECT_EQ(projectDimensionsLabel(l10n, PictureDimensions(40, 50, SizeMeasureUnit::Cm)),
              u"40 × 50 cm"_s);
    EXPECT_EQ(projectDimensionsLabel(l10n, PictureDimensions(15.75, 20, SizeMeasureUnit::Inch)),
              u"15.75 × 20 in"_s);
    EXPECT_EQ(projectDimensionsLabel(l10n, PictureDimensions(40, std::nullopt)), std::nullopt);
    EXPECT_EQ(projectDimensionsLabel(l10n, std::nullopt), std::nullopt);
}

TEST(ProjectLabelsTest, MetaLineJoinsWhatTheKitHas)
{
    const auto &l10n = english();

    struct Case
    {
        Project kit;
        QString meta;
        QString listLine;
    };

    // The colour count is rounded before use: 0.6 becomes 1 and takes the singular, 0.4 becomes 0
    // and the part disappears. The list line has no drill type, so it can end up empty. Dimensions
    // given without a unit are shown in cm.
    const Case cases[] = {
        {kitWith({.dimensions = PictureDimensions(40, 50), .numberOfColors = 35.0}),
         u"40 × 50 cm · Square · 35 colors"_s,
         u"40 × 50 cm · 35 colors"_s},
        // only a width: no dimensions, so the line starts with the drill type
        {kitWith({.dimensions = PictureDimensions(40, std::nullopt)}, DrillType::Round),
         u"Round"_s,
         QString()},
        {kitWith({.numberOfColors = 0.6}), u"Square · 1 color"_s, u"1 color"_s},
        {kitWith({.numberOfColors = 0.4}), u"Square"_s, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.meta.toStdString());
        EXPECT_EQ(projectMetaLabel(l10n, c.kit), c.meta);
        EXPECT_EQ(projectListRowLabel(l10n, c.kit), c.listLine);
    }
}

TEST(ProjectLabelsTest, PaletteShortfallCountsEnteredColours)
{
    const auto &l10n = english();
    // 10.5 colours round up to 11, so ten records are one short and eleven are enough. Without a
    // colour count there is no target, and so no label.
    EXPECT_EQ(
        paletteShortfallLabel(l10n, kitWith({.numberOfColors = 10.5, .bagsRequired = bags(10)})),
        u"10 of 11 added"_s);
    EXPECT_EQ(
        paletteShortfallLabel(l10n, kitWith({.numberOfColors = 10.5, .bagsRequired = bags(11)})),
        std::nullopt);
    EXPECT_EQ(paletteShortfallLabel(l10n, kitWith({.bagsRequired = bags(2)})), std::nullopt);
}

TEST(DesktopProjectGridTest, ColumnsFollowTheWidth)
{
    struct Case
    {
        double width;
        int columns;
        double columnWidth; // 0: not checked
    };

    // The outer padding takes 40 and each gap 18: at 1000 that gives (960 - 3 * 18) / 4 = 226.5. A
    // single column may fill 268, and one unit more splits it in two. At 5000 the count stops at
    // 12, so columns grow past that width.
    const Case cases[] = {
        {1000, 4, 226.5},
        {309, 2, 0},
        {308, 1, 268},
        {5000, 12, (4960 - 11 * 18) / 12.0},
        {40, 1, 1}, // nothing left inside the padding still gives a drawable column
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const auto grid = desktopProjectGridDelegate(c.width);
        EXPECT_EQ(grid.columns, c.columns);
        if (c.columnWidth > 0) {
            EXPECT_DOUBLE_EQ(grid.columnWidth, c.columnWidth);
        }
        EXPECT_DOUBLE_EQ(grid.tileHeight, grid.columnWidth * 3 / 4 + 86);
    }
    // The loop derives the height from the grid's own column width; this pins a plain number:
    // 226.5 * 3 / 4 + 86 = 255.875.
    EXPECT_DOUBLE_EQ(desktopProjectGridDelegate(1000).tileHeight, 255.875);
}

} // namespace
} // namespace dazz
