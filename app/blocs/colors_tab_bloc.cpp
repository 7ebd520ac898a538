/*
 * Produces the sections of the colours tab by joining the custom and catalogue colours with their
 * stock and the kits that use them. User actions and repository changes update a few members, such
 * as the filter, the search text and the drill type, and then call rebuild(), which works out the
 * whole list afresh and publishes it in one go. The drill type follows the user's data until one
 * is chosen, and a stored choice counts as chosen. watchAll() has to be called for repository
 * changes to arrive, and after dispose() nothing is rebuilt.
 */
#include "blocs/colors_tab_bloc.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "repos/custom_colors_repository.h"
#include "repos/projects_repository.h"
#include "services/color_codes_service.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString enumText(FilterLeftoversOptionEnum value)
{
    // There is no default label, so a compiler can warn when an enumerator is added and not
    // handled.
    switch (value) {
    case FilterLeftoversOptionEnum::ClearFilter:
        return u"FilterLeftoversOptionEnum.ClearFilter"_s;
    case FilterLeftoversOptionEnum::InStockOnly:
        return u"FilterLeftoversOptionEnum.InStockOnly"_s;
    case FilterLeftoversOptionEnum::OutOfStockOnly:
        break;
    }
    return u"FilterLeftoversOptionEnum.OutOfStockOnly"_s;
}

// Joins all digits of the code into one number for sorting: "B5200" gives 5200 and "3-10" gives
// 310. A code without digits, or one too large for 64 bits, fails to convert and gives 0, which
// sorts it first.
qint64 colorCodeNumber(const QString &code)
{
    QString digits;
    digits.reserve(code.size());
    for (const QChar c : code) {
        // only ASCII digits: QChar::isDigit() also takes other scripts' digits
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    return ok ? number : 0;
}

ColorsTabBloc::ColorsTabBloc(CustomColorsRepository &customColors,
                             DrillsStockRepository &stock,
                             ProjectsRepository &projects,
                             const ColorCodesService &colorCodes,
                             DazzSharedPreferences &preferences)
    : m_colorCodes(colorCodes)
    , m_customColors(customColors)
    , m_stock(stock)
    , m_projects(projects)
    , m_preferences(preferences)
{
    const std::optional<QString> stored = m_preferences.colorsTabDrillType();
    // the stored name must match exactly: "crystalSquare" names no drill type
    const std::optional<DrillType> chosen =
        stored ? enumFromName<DrillType>(*stored) : std::optional<DrillType>();
    // m_drillTypeChosen keeps later data changes from replacing the stored type. A missing or
    // unknown name leaves it unset, and the data decides.
    if (chosen) {
        m_drillType = *chosen;
        m_drillTypeChosen = true;
        m_drillTypeSubject.add(m_drillType);
    } else {
        followDataDrillType();
    }
    // Publishes sections at once, so there is a list before watchAll() is called.
    rebuild();
}

ColorsTabBloc::~ColorsTabBloc() = default;

void ColorsTabBloc::watchAll()
{
    // Dropping the old subscriptions first keeps a second call from rebuilding twice for each
    // change.
    m_changes.clear();
    m_changes.push_back(m_customColors.customColorsStream().listen(
        [this](const CustomColors &) { onDataChanged(); }));
    m_changes.push_back(
        m_stock.stockRecordsStream().listen([this](const StockRecords &) { onDataChanged(); }));
    m_changes.push_back(m_projects.projectItemsSubject().listen(
        [this](const ProjectsRepository::ProjectList &) { onDataChanged(); }));
    m_changes.push_back(m_projects.wishlistItemsSubject().listen(
        [this](const ProjectsRepository::ProjectList &) { onDataChanged(); }));
}

void ColorsTabBloc::dispose()
{
    // Set before the subjects are closed, so a change arriving from here on returns early in
    // onDataChanged() and rebuild().
    m_disposed = true;
    m_filterSubject.close();
    m_drillTypeSubject.close();
    m_sections.close();
    m_changes.clear();
}

const ColorSections &ColorsTabBloc::latestSections() const
{
    // A static empty list, so the returned reference stays valid when nothing has been published.
    static const ColorSections none;
    return m_sections.hasValue() ? m_sections.value() : none;
}

void ColorsTabBloc::onFilterTextChanged(const QString &text)
{
    m_filterText = text;
    rebuild();
}

void ColorsTabBloc::onDiscloseStateToggle(const QString &sectionName)
{
    // A section not in the map counts as expanded, so its first toggle stores false. The right
    // side is evaluated before operator[] inserts an entry, so the default of true still applies.
    m_disclosure[sectionName] = !m_disclosure.value(sectionName, true);
    rebuild();
}

void ColorsTabBloc::onChangedLeftoversFilter(FilterLeftoversOptionEnum option)
{
    m_filter = option;
    m_filterSubject.add(option);
    rebuild();
}

void ColorsTabBloc::onSwitchedDrillType(DrillType drillType)
{
    if (m_disposed)
        return;
    // From now on data changes leave the type alone. The preference write is not awaited, so the
    // tab switches at once.
    m_drillTypeChosen = true;
    fireAndForget(m_preferences.setColorsTabDrillType(rawStringValue(drillType)),
                  u"store the colours tab drill type"_s);
    m_drillType = drillType;
    m_drillTypeSubject.add(drillType);
    rebuild();
}

// Picks the type with the most colours in stock, and among equals the one with more kits. With 12
// colours each and 1 kit against 3, the second type wins; on a full tie the type found earlier
// stays, starting from Round. With no data at all the result is Round.
void ColorsTabBloc::followDataDrillType()
{
    // Counts colours, not bags: half a bag weighs as much as twenty. The arrays are indexed by the
    // enum's value, so every DrillType has to stay below 6.
    std::array<int, 6> stocked{};
    for (const CombinedStockRecord &record : m_stock.stockRecords()) {
        for (const DrillType type : kColorsTabDrillTypes) {
            if (record.bagsLeft(type) > 0)
                ++stocked[std::size_t(type)];
        }
    }
    // the collection only: wishlist kits say nothing about the drills the user has
    std::array<int, 6> kits{};
    for (const Project &kit : m_projects.projectItems())
        ++kits[std::size_t(kit.drillType())];
    DrillType best = DrillType::Round;
    for (const DrillType type : kColorsTabDrillTypes) {
        const auto i = std::size_t(type);
        const auto b = std::size_t(best);
        if (stocked[i] > stocked[b] || (stocked[i] == stocked[b] && kits[i] > kits[b]))
            best = type;
    }
    // Listeners hear only of a real change; rebuilding is left to the caller.
    if (best != m_drillType) {
        m_drillType = best;
        m_drillTypeSubject.add(best);
    }
}

void ColorsTabBloc::onDataChanged()
{
    if (m_disposed)
        return;
    // Comes before the rebuild because the cells are computed for m_drillType.
    if (!m_drillTypeChosen)
        followDataDrillType();
    rebuild();
}

// Takes the colour's current data, so an edited custom colour shows its new name and code; if the
// lookup finds nothing, the listed item is used. Stock and kits are looked up by the listed id.
ColorCellData ColorsTabBloc::cellFor(const ColorCodeItem &listed)
{
    ColorCellData cell;
    const std::optional<ColorCodeItem> found = isColorIdForCustomColor(listed.colorId)
                                                   ? m_customColors.colorById(listed.colorId)
                                                   : m_colorCodes.colorById(listed.colorId);
    cell.colorCodeItem = found.value_or(listed);
    cell.stockRecord = m_stock.getStockRecordOrNull(listed.colorId);
    cell.projectsCount = int(m_projects.getProjectsForColor(listed.colorId, m_drillType).size());
    cell.drillType = m_drillType;
    return cell;
}

bool ColorsTabBloc::passesStockFilter(const ColorCellData &cell) const
{
    switch (m_filter) {
    case FilterLeftoversOptionEnum::InStockOnly:
        return cell.bagsInStock() > 0;
    case FilterLeftoversOptionEnum::OutOfStockOnly:
        return cell.bagsInStock() == 0;
    case FilterLeftoversOptionEnum::ClearFilter:
        break;
    }
    return true;
}

bool ColorsTabBloc::matchesSearch(const ColorCellData &cell, const QString &lowered) const
{
    const ColorCodeItem &item = cell.colorCodeItem;
    if (item.colorCode && item.colorCode->toLower().contains(lowered))
        return true;
    return item.colorName && item.colorName->toLower().contains(lowered);
}

// Filters by stock, then by search text, then sorts each section by code number. It reads
// everything again on each call, so callers only set their member first.
void ColorsTabBloc::rebuild()
{
    if (m_disposed)
        return;
    const QString lowered = m_filterText ? m_filterText->toLower() : QString();
    const QList<ColorsCatalogue> &catalogues = m_colorCodes.colorCatalogues();
    // Pointers avoid copying the colour lists and are used only within this call. `sources` and
    // `names` run in parallel, so each append to one needs its partner in the other.
    QList<const QList<ColorCodeItem> *> sources;
    QStringList names;
    sources.append(&m_customColors.customColors());
    names.append(QString::fromUtf16(kCustomColorsSectionName));
    for (const ColorsCatalogue &catalogue : catalogues) {
        sources.append(&catalogue.colors);
        names.append(catalogue.name);
    }
    ColorSections sections;
    std::vector<qint64> numbers;
    std::vector<qsizetype> order;
    for (qsizetype s = 0; s < sources.size(); ++s) {
        QList<ColorCellData> cells;
        for (const ColorCodeItem &color : *sources[s]) {
            ColorCellData cell = cellFor(color);
            if (passesStockFilter(cell))
                cells.append(std::move(cell));
        }
        // Checked before the search on purpose: a section emptied by the stock filter disappears,
        // while one emptied only by the search stays in the list without cells.
        if (cells.isEmpty())
            continue;
        if (!lowered.isEmpty()) {
            cells.removeIf(
                [&](const ColorCellData &cell) { return !matchesSearch(cell, lowered); });
        }
        // each code's number read once, and a stable sort: equal numbers keep table order
        numbers.resize(std::size_t(cells.size()));
        for (qsizetype i = 0; i < cells.size(); ++i)
            numbers[std::size_t(i)] =
                colorCodeNumber(cells[i].colorCodeItem.colorCode.value_or(QString()));
        order.resize(std::size_t(cells.size()));
        std::iota(order.begin(), order.end(), 0);
        // Sorts positions instead of cells. Codes 310, B5200, Blanc and 150 have the numbers 310,
        // 5200, 0 and 150, so the order becomes 2, 3, 0, 1.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return numbers[std::size_t(a)] < numbers[std::size_t(b)];
        });
        SectionWithColors section;
        section.name = names[s];
        // A collapsed section still gets all its cells; the flag only travels along with them.
        section.isExpanded = m_disclosure.value(section.name, true);
        section.cells.reserve(cells.size());
        // Each position occurs once in `order`, so no cell is moved from twice.
        for (const qsizetype i : order)
            section.cells.append(std::move(cells[i]));
        sections.append(std::move(section));
    }
    m_sections.add(std::move(sections));
}

} // namespace dazz
