#pragma once

#include <vector>

#include <QList>
#include <QWidget>

#include "utils/subscription.h"

namespace dazz {

class ColorCodesService;
class ColorsTabBloc;
class CustomColorsRepository;
class DesktopFilterRow;
class DesktopSectionHeading;
class DesktopSidebarStats;
class DrillsStockRepository;
class LocaleService;

// The colours tab's sidebar panel: the drill type shown, each with its number of stocked
// colours; the stock filter with all, in-stock and out-of-stock counts; and the bags in stock
// of the drill type shown at the foot. Counts of stock count records, also those of colours
// no list holds any more. UI thread.
class ColorsSidebarFilters final : public QWidget
{
    Q_OBJECT
public:
    ColorsSidebarFilters(ColorsTabBloc &bloc,
                         DrillsStockRepository &stock,
                         CustomColorsRepository &customColors,
                         const ColorCodesService &colorCodes,
                         LocaleService &locale,
                         QWidget *parent = nullptr);

    const QList<DesktopFilterRow *> &drillTypeRows() const { return m_drillRows; }

private:
    void render();

    ColorsTabBloc &m_bloc;
    DrillsStockRepository &m_stock;
    CustomColorsRepository &m_customColors;
    const ColorCodesService &m_colorCodes;
    LocaleService &m_locale;
    DesktopSectionHeading *m_drillHeading;
    DesktopSectionHeading *m_stockHeading;
    QList<DesktopFilterRow *> m_drillRows;
    DesktopFilterRow *m_all;
    DesktopFilterRow *m_inStock;
    DesktopFilterRow *m_outOfStock;
    DesktopSidebarStats *m_stats;
    std::vector<Subscription> m_subscriptions;
};

} // namespace dazz
