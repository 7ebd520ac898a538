/*
 * Holds one colour's stock as an editable text together with the kits that need the colour, and
 * keeps both in step with the repositories. The constructor fills the first state from the stock
 * and the projects and then subscribes to their streams and to the custom colours. Typing and
 * stepping change only the text in the state. persistAllChangesIfNeeded() compares that text with
 * m_stockRecord, the last record seen, and writes when they differ; the stock stream then
 * refreshes both the record and the text.
 */
#include "blocs/color_details_cubit.h"

#include <algorithm>

#include "models/labels/formatting_helpers.h"
#include "repos/custom_colors_repository.h"
#include "repos/projects_repository.h"

using namespace Qt::StringLiterals;

namespace dazz {

ColorDetailsState ColorDetailsState::initial(DrillType drillType, ColorCodeItem color)
{
    return {drillType, QString(), {}, std::move(color)};
}

QString describe(const ColorDetailsState &state)
{
    return u"ColorDetailsState(drillTypeValue: %1, textBagsInStock: %2, projects: %3 kits, "
           u"colorCodeItem: %4)"_s.arg(
               enumText(state.drillTypeValue),
               state.textBagsInStock,
               QString::number(state.projects.size()),
               state.colorCodeItem.colorCode.value_or(state.colorCodeItem.colorId));
}

// `color` is copied into the base state rather than moved, because its id is still needed for the
// stock record and the kits.
ColorDetailsCubit::ColorDetailsCubit(ColorCodeItem color,
                                     CustomColorsRepository &customColors,
                                     DrillType drillType,
                                     DrillsStockRepository &stock,
                                     ProjectsRepository &projects)
    : StateHolder(ColorDetailsState::initial(drillType, color))
    , m_stock(stock)
    , m_projects(projects)
    , m_customColors(customColors)
    , m_stockRecord(stock.getStockRecordOrNull(color.colorId))
{
    // The text can only be worked out here: formattedStock() reads the drill type from state() and
    // needs m_stockRecord, and both exist only once the initialisers have run.
    ColorDetailsState first = state();
    first.textBagsInStock = formattedStock();
    first.projects = m_projects.getProjectsForColor(color.colorId, drillType);
    emit(std::move(first));
    watchAll();
}

QString ColorDetailsCubit::formattedStock() const
{
    return formattedNumOfDrills(m_stockRecord ? m_stockRecord->bagsLeft(state().drillTypeValue)
                                              : std::optional<double>());
}

QString ColorDetailsCubit::formattedNumOfDrills(std::optional<double> bags)
{
    return bags ? formattedDouble(bags).value_or(QString()) : u"0"_s;
}

void ColorDetailsCubit::watchAll()
{
    m_projectsSubscription.cancel();
    m_stockSubscription.cancel();
    // the collection only: a wishlist change does not reach an open inspector
    m_projectsSubscription =
        m_projects.projectItemsSubject().listen([this](const ProjectsRepository::ProjectList &) {
            ColorDetailsState next = state();
            // Asks the repository again instead of filtering the delivered list, so the kits are
            // chosen by the same rule as in the constructor.
            next.projects =
                m_projects.getProjectsForColor(next.colorCodeItem.colorId, next.drillTypeValue);
            emit(std::move(next));
        });
    m_stockSubscription = m_stock.stockRecordsStream().listen([this](const StockRecords &records) {
        const QString &colorId = state().colorCodeItem.colorId;
        const auto found = std::find_if(
            records.cbegin(), records.cend(), [&](const auto &r) { return r.colorId == colorId; });
        // A record that has disappeared is cleared here too, so the next save writes the text
        // whatever its number. The text itself is left as it was.
        m_stockRecord =
            found == records.cend() ? std::nullopt : std::optional<CombinedStockRecord>(*found);
        if (!m_stockRecord)
            return;
        // a stored value replaces whatever the field holds, unsaved typing included
        ColorDetailsState next = state();
        next.textBagsInStock = formattedDouble(m_stockRecord->bagsLeft(next.drillTypeValue));
        emit(std::move(next));
    });
    m_customColorsSubscription =
        m_customColors.customColorsStream().listen([this](const CustomColors &) {
            const auto found = m_customColors.colorById(state().colorCodeItem.colorId);
            // A custom colour that was deleted stays on show as last known, and an unchanged one
            // causes no new state.
            if (!found || *found == state().colorCodeItem)
                return;
            ColorDetailsState next = state();
            next.colorCodeItem = *found;
            emit(std::move(next));
        });
}

// A step is just another text edit and reaches the stock only on a save. From 2 bags, 0.5 up gives
// 2.5; from 0.3, 0.5 down gives -0.2, which is raised to 0.
void ColorDetailsCubit::step(double delta)
{
    const double current = doubleParser(state().textBagsInStock).value_or(0);
    // a hand-typed value under half a bag steps down to 0, not below
    const double next = std::max(0.0, current + delta);
    onStockTextEdited(formattedDouble(next));
}

void ColorDetailsCubit::onIncrementStock()
{
    step(0.5);
}

void ColorDetailsCubit::onDecrementStock()
{
    step(-0.5);
}

void ColorDetailsCubit::onStockTextEdited(const QString &text)
{
    ColorDetailsState next = state();
    next.textBagsInStock = text;
    emit(std::move(next));
}

// A closed cubit writes nothing, so a save has to come before close(). A text that does not read
// as a number is dropped and the stored value stays.
void ColorDetailsCubit::persistAllChangesIfNeeded()
{
    if (isClosed())
        return;
    const std::optional<double> bags = doubleParser(state().textBagsInStock);
    if (!bags)
        return;
    // without a record even 0 is written, so the colour gets one
    if (m_stockRecord && m_stockRecord->bagsLeft(state().drillTypeValue) == *bags)
        return;
    m_stock.updateStockRecordBagsLeft(state().drillTypeValue, state().colorCodeItem.colorId, *bags);
}

void ColorDetailsCubit::close()
{
    // The subscriptions end before the base is closed, so that none of their callbacks can emit
    // into a closed holder.
    m_projectsSubscription.cancel();
    m_stockSubscription.cancel();
    m_customColorsSubscription.cancel();
    StateHolder::close();
}

} // namespace dazz
