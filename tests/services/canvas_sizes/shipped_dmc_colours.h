#pragma once

#include <gtest/gtest.h>

#include <QFile>

#include "dazz_build_paths.h"
#include "services/canvas_sizes/dmc_color_set.h"
#include "services/color_codes_service.h"

namespace dazz::test {

// The colour set every canvas sizes build uses, from the shipped DMC table.
inline QList<quint32> shippedDmcColours()
{
    QFile file((QString::fromUtf8(DAZZ_ASSETS_DIR) + QStringLiteral("/res/dmc_colors.csv")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
    return dmcColorSet({ColorsCatalogue{
        QStringLiteral("DMC"), processColorsFileString(QString::fromUtf8(file.readAll()))}});
}

} // namespace dazz::test
