/*
 * Serves fixed CSV text in place of the colour catalogue assets, choosing the table by how the
 * requested path ends.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include "services/color_codes_service.h"

namespace dazz::test {

// A small DMC catalogue (310, 321, 3865, 797, 907) and one AB colour for colour screen tests.
inline AssetReader catalogueReader()
{
    return [](const QString &path) -> QByteArray {
        if (path.endsWith(QStringLiteral("dmc_colors.csv"))) {
            return "id;code;name;hex\r\n310;310;Black;#000000\r\n321;321;Christmas Red;#C72B3B\r\n"
                   "3865;3865;Winter White;#FDFCF9\r\n797;797;Royal Blue;#13477D\r\n"
                   "907;907;Light Parrot Green;#C7E66A\r\n";
        }
        if (path.endsWith(QStringLiteral("ab_colors.csv")))
            return "id;code;name;hex\r\nab1;AB1;Opal;#F3EFF8\r\n";
        // Other paths get the header without rows, so a reader sees a well-formed catalogue with
        // no colours in it.
        return "id;code;name;hex\r\n";
    };
}

} // namespace dazz::test
