#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "kit_colours_database.h"

namespace dazz::test {

// Two small catalogues: "Aurora Borealis" with one colour and "DMC" with codes that sort
// and search in telling ways.
inline AssetReader colorsTabCatalogues()
{
    return [](const QString &path) -> QByteArray {
        if (path.endsWith(u"dmc_colors.csv"_qs)) {
            return "id;code;name;hex\r\n"
                   "310;310;Black;#000000\r\n"
                   "B5200;B5200;Snow White;#FFFFFE\r\n"
                   "ecru;Ecru;Ecru;#F0EADA\r\n"
                   "blanc;BLANC;White;#FFFFFF\r\n"
                   "3865;3865;Blanc;#FDFCF9\r\n"
                   "A321;A321;Red Alt;#C72B3C\r\n"
                   "321;321;Christmas Red;#C72B3B\r\n";
        }
        if (path.endsWith(u"ab_colors.csv"_qs))
            return "id;code;name;hex\r\nab1;AB1;Opal;#F3EFF8\r\n";
        return "id;code;name;hex\r\n";
    };
}

// The colours tab's catalogues over the kit colours database.
class ColorsTabFixture : public KitColoursDatabase
{
protected:
    ColorsTabFixture()
        : KitColoursDatabase(colorsTabCatalogues())
    {}

    // Stores a kit needing `colorIds` (0 bags each unless given) and returns its id.
    QString storeKit(DrillType type,
                     const QStringList &colorIds,
                     bool wishList = false,
                     double bags = 0,
                     const QString &name = u"Kit"_qs)
    {
        return KitColoursDatabase::storeKit(
            Project(type,
                    FullOrPartialDrillType::Full,
                    wishList ? ProjectStatusTypes::WishList : ProjectStatusTypes::Started,
                    {.projectName = name,
                     .isWishList = wishList,
                     .bagsRequired = bagsFor(type, colorIds, bags)}));
    }

    double stored(const QString &colorId, DrillType type) const
    {
        return stockOf(colorId, type, -1);
    }
};

} // namespace dazz::test
