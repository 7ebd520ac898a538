/*
 * Shows the colours tab's filters with live counts and passes clicks on to the bloc. Data runs one
 * way: a click changes the bloc, its stream calls render, and render repaints the rows from the
 * bloc and the repositories. No row changes its own selection here. Stock, custom colour and
 * language changes end in the same render, which reads the current values itself and ignores what
 * the streams carry, so it doesn't matter which of them fires first.
 */
#include "desktop/colors/colors_sidebar_filters.h"

#include <array>

#include <QVBoxLayout>

#include "blocs/colors_tab_bloc.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "services/color_codes_service.h"
#include "widgets/desktop_filter_row.h"
#include "widgets/desktop_section_heading.h"
#include "widgets/desktop_sidebar_stats.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Counts records, not bags: one with half a bag of the type adds 1, the same as one with ten.
int stockedCount(const StockRecords &records, DrillType type)
{
    return int(std::count_if(records.cbegin(), records.cend(), [type](const auto &record) {
        return record.bagsLeft(type) > 0;
    }));
}

} // namespace

ColorsSidebarFilters::ColorsSidebarFilters(ColorsTabBloc &bloc,
                                           DrillsStockRepository &stock,
                                           CustomColorsRepository &customColors,
                                           const ColorCodesService &colorCodes,
                                           LocaleService &locale,
                                           QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_stock(stock)
    , m_customColors(customColors)
    , m_colorCodes(colorCodes)
    , m_locale(locale)
    , m_drillHeading(new DesktopSectionHeading(QMargins(10, 12, 10, 4), this))
    , m_stockHeading(new DesktopSectionHeading(QMargins(10, 16, 10, 6), this))
    , m_all(new DesktopFilterRow(nullptr, this))
    , m_inStock(new DesktopFilterRow(nullptr, this))
    , m_outOfStock(new DesktopFilterRow(nullptr, this))
    , m_stats(new DesktopSidebarStats(this))
{
    setObjectName(u"colorsSidebarFilters"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_drillHeading);
    // The rows are appended in the order of kColorsTabDrillTypes, and render finds a row's type by
    // its position in that array. A row added elsewhere or in another order would get the wrong
    // label and count.
    for (const DrillType type : kColorsTabDrillTypes) {
        auto *row = new DesktopFilterRow(nullptr, this);
        row->setObjectName(u"colorsDrill"_s + rawStringValue(type));
        layout->addWidget(row);
        m_drillRows.append(row);
        connect(row, &DesktopFilterRow::clicked, this, [this, type] {
            m_bloc.onSwitchedDrillType(type);
        });
    }
    layout->addWidget(m_stockHeading);
    const std::array<std::pair<DesktopFilterRow *, FilterLeftoversOptionEnum>, 3> options{{
        {m_all, FilterLeftoversOptionEnum::ClearFilter},
        {m_inStock, FilterLeftoversOptionEnum::InStockOnly},
        {m_outOfStock, FilterLeftoversOptionEnum::OutOfStockOnly},
    }};
    m_all->setObjectName(u"colorsAll"_s);
    m_inStock->setObjectName(u"colorsInStock"_s);
    m_outOfStock->setObjectName(u"colorsOutOfStock"_s);
    for (const auto &[row, option] : options) {
        layout->addWidget(row);
        // The option is copied into the lambda because the array it comes from is local and gone
        // once the constructor returns.
        connect(row, &DesktopFilterRow::clicked, this, [this, option = option] {
            m_bloc.onChangedLeftoversFilter(option);
        });
    }
    // The stretch takes the spare height and so pushes the stats to the foot of the sidebar.
    layout->addStretch(1);
    // The last widget has to be in place before the subscriptions below, since a replayed value
    // calls render while the constructor is still running.
    layout->addWidget(m_stats);

    // the replaying streams deliver the current values at once; the first render follows
    m_subscriptions.push_back(
        m_bloc.selectedDrillTypeStream().listen([this](const DrillType &) { render(); }));
    m_subscriptions.push_back(m_bloc.selectedFilterLeftoversStream().listen(
        [this](const FilterLeftoversOptionEnum &) { render(); }));
    m_subscriptions.push_back(
        m_stock.stockRecordsStream().listen([this](const StockRecords &) { render(); }));
    // "All colors" counts the custom colours too: a new one shows at once
    m_subscriptions.push_back(
        m_customColors.customColorsStream().listen([this](const CustomColors &) { render(); }));
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    render();
}

// Rewrites every label, count and selection on each call, so a language change needs no path of
// its own.
void ColorsSidebarFilters::render()
{
    const AppLocalizations &l10n = m_locale.localizations();
    const StockRecords &records = m_stock.stockRecords();
    const DrillType shown = m_bloc.selectedDrillType();
    const FilterLeftoversOptionEnum filter = m_bloc.selectedLeftoversFilter();
    m_drillHeading->setHeading(l10n.drillType());
    for (qsizetype i = 0; i < m_drillRows.size(); ++i) {
        const DrillType type = kColorsTabDrillTypes[std::size_t(i)];
        m_drillRows[i]->setLabel(FilterLocalizations::drillTypeTitle(l10n, type));
        // Each drill row counts stock of its own type, whichever type is shown; the stock rows and
        // the bag total further down use the shown type.
        m_drillRows[i]->setCount(stockedCount(records, type));
        m_drillRows[i]->setSelected(type == shown);
    }
    m_stockHeading->setHeading(l10n.stock());
    // The total is the custom colours plus those of every catalogue: catalogues of 400 and 50 with
    // 3 custom colours give 453.
    qsizetype all = m_customColors.customColors().size();
    for (const ColorsCatalogue &catalogue : m_colorCodes.colorCatalogues())
        all += catalogue.colors.size();
    const int inStock = stockedCount(records, shown);
    m_all->setLabel(l10n.allColors());
    m_all->setCount(int(all));
    m_all->setSelected(filter == FilterLeftoversOptionEnum::ClearFilter);
    m_inStock->setLabel(l10n.inStock());
    m_inStock->setCount(inStock);
    m_inStock->setSelected(filter == FilterLeftoversOptionEnum::InStockOnly);
    m_outOfStock->setLabel(l10n.outOfStock());
    // Found by subtraction, so a colour without any stock record counts as out of stock. With 453
    // colours and 100 stocked records the row shows 353.
    m_outOfStock->setCount(int(all) - inStock);
    m_outOfStock->setSelected(filter == FilterLeftoversOptionEnum::OutOfStockOnly);
    // Summed as a double because stock can hold fractions of a bag: 1.5 and 2 make 3.5.
    double bags = 0;
    for (const CombinedStockRecord &record : records)
        bags += record.bagsLeft(shown);
    m_stats->setStats({{l10n.bagsInStockShort(), formattedDouble(bags)}});
}

} // namespace dazz
