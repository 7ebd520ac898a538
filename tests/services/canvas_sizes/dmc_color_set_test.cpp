#include "services/canvas_sizes/dmc_color_set.h"

#include <gtest/gtest.h>

#include "run_task.h"
#include "services/canvas_sizes/drill_grid.h"
#include "services/color_codes_service.h"
#include "utils/error.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

ColorCodeItem shade(const QString &id, std::optional<std::uint32_t> color)
{
    return ColorCodeItem{id, id, id, color};
}

TEST(DmcColorSetTest, FirstDmcCatalogueWithShadesInTableOrder)
{
    const QList<ColorsCatalogue> catalogues{
        {u"Aurora Borealis"_s, {shade(u"ab"_s, 0xFF111111u)}},
        {u"DMC"_s,
         {shade(u"a"_s, 0xFFFCFBF8u),
          shade(u"unknown"_s, std::nullopt),
          shade(u"b"_s, 0x80FFFFFFu),
          shade(u"a-again"_s, 0xFFFCFBF8u)}},
        {u"DMC"_s, {shade(u"second"_s, 0xFF222222u)}},
    };
    // alpha is dropped; entries without a shade are skipped; equal shades all stay
    EXPECT_EQ(dmcColorSet(catalogues), (QList<quint32>{0xFCFBF8u, 0xFFFFFFu, 0xFCFBF8u}));
}

TEST(DmcColorSetTest, MissingCatalogueIsAnError)
{
    EXPECT_THROW(dmcColorSet(QList<ColorsCatalogue>{{u"dmc"_s, {shade(u"a"_s, 1u)}}}), Error);
}

TEST(DmcColorSetTest, ShippedTableGivesEveryDmcShade)
{
    ColorCodesService service;
    const QList<quint32> colors = test::runTask(dmcColorSet(service));
    ASSERT_EQ(colors.size(), 454);
    EXPECT_EQ(colors.first(), 0xFCFBF8u); // Blanc
    EXPECT_EQ(colors.at(1), 0xFFFFFFu);   // B5200
    EXPECT_EQ(colors.last(), 0xFAF6F0u);  // 3866
}

TEST(DmcColorSetTest, TwoTonePictureReducesToTheShippedShades)
{
    ColorCodesService service;
    const QList<quint32> colors = test::runTask(dmcColorSet(service));
    // left half pure white, right half Blanc's own shade: each is a DMC colour exactly
    const int side = 40;
    QByteArray rgba;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const quint32 c = x < side / 2 ? 0xFFFFFFu : 0xFCFBF8u;
            rgba.append(char((c >> 16) & 0xFF));
            rgba.append(char((c >> 8) & 0xFF));
            rgba.append(char(c & 0xFF));
            rgba.append(char(0xFF));
        }
    }
    const DrillGrid grid = buildDrillGrid(
        DrillGridRequest{PicturePixels(rgba, side, side), 100, 100, DrillShape::Square, colors},
        DrillGridOptions{.threads = 1, .cancelled = nullptr});
    // colours come in colour-set order: Blanc is listed before B5200
    EXPECT_EQ(grid.colors, (QList<quint32>{0xFCFBF8u, 0xFFFFFFu}));
    ASSERT_GT(grid.columns, 1);
    EXPECT_EQ(grid.cells.at(0), 1);                // top left: white
    EXPECT_EQ(grid.cells.at(grid.columns - 1), 0); // top right: Blanc
}

} // namespace
} // namespace dazz
