/*
 * Reduces the loaded catalogues to the plain colour list for drill grids; the awaiting overload
 * loads them and passes them to the other.
 */
#include "services/canvas_sizes/dmc_color_set.h"

#include "services/color_codes_service.h"
#include "utils/error.h"

using namespace Qt::StringLiterals;

namespace dazz {

QList<quint32> dmcColorSet(const QList<ColorsCatalogue> &catalogues)
{
    for (const auto &catalogue : catalogues) {
        if (catalogue.name != u"DMC"_s)
            continue;
        QList<quint32> colors;
        colors.reserve(catalogue.colors.size());
        for (const auto &item : catalogue.colors) {
            // Entries without a colour are skipped; the mask drops the top byte, so 0xFF102030
            // becomes 0x102030.
            if (item.color)
                colors.append(*item.color & 0xFFFFFFu);
        }
        return colors;
    }
    throw Error(u"No DMC colour catalogue"_s);
}

QCoro::Task<QList<quint32>> dmcColorSet(ColorCodesService &service)
{
    const QList<ColorsCatalogue> catalogues = co_await service.colorsFuture();
    co_return dmcColorSet(catalogues);
}

} // namespace dazz
