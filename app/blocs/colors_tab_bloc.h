#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>

#include "models/color_code_item.h"
#include "models/project_enums.h"
#include "repos/drills_stock_repository.h"
#include "utils/subject.h"

namespace dazz {

class ColorCodesService;
class CustomColorsRepository;
class DazzSharedPreferences;
class ProjectsRepository;

// The stock filter of the colours page.
enum class FilterLeftoversOptionEnum
{
    ClearFilter,
    InStockOnly,
    OutOfStockOnly,
};

// "FilterLeftoversOptionEnum.InStockOnly".
QString enumText(FilterLeftoversOptionEnum value);

// One colour of the colours page, for the drill type shown.
struct ColorCellData
{
    ColorCodeItem colorCodeItem;
    std::optional<CombinedStockRecord> stockRecord; // none: never stocked
    int projectsCount = 0;                          // kits of that drill type needing it
    DrillType drillType = DrillType::Round;

    // The bags of the cell's drill type; 0 without a record.
    double bagsInStock() const { return stockRecord ? stockRecord->bagsLeft(drillType) : 0; }

    bool operator==(const ColorCellData &) const = default;
};

// A section of the colours page: the custom colours or one catalogue.
struct SectionWithColors
{
    QString name; // "Custom Colors" or the catalogue's name; keys the open setting
    bool isExpanded = true;
    QList<ColorCellData> cells; // after the stock filter and the search, by code number

    bool operator==(const SectionWithColors &) const = default;
};

using ColorSections = QList<SectionWithColors>;

// Every drill type in the order the colours tab lists and weighs them.
inline constexpr std::array<DrillType, 6> kColorsTabDrillTypes{DrillType::Round,
                                                               DrillType::Square,
                                                               DrillType::Special,
                                                               DrillType::CrystalRound,
                                                               DrillType::CrystalSquare,
                                                               DrillType::CrystalSpecial};

// The name of the custom colours' section, the same in every language.
inline constexpr auto kCustomColorsSectionName = u"Custom Colors";

// The number a colour code sorts by: its digits 0-9 read as one integer; 0 without digits or
// when they are too many to read.
qint64 colorCodeNumber(const QString &code);

// The state of the desktop colours page and its sidebar filters: every custom and catalogue
// colour in sections, joined with its stock and kit count for the drill type shown, after the
// stock filter and the search. The drill type is the stored choice, else it follows the data
// (most stocked colours, then most collection kits) until the user picks one. Every change
// rebuilds and publishes the whole list. One per desktop shell, which calls watchAll() after
// construction and dispose() at its end; no call after dispose(). UI thread.
class ColorsTabBloc final
{
public:
    // Every reference outlives the bloc; the catalogues must be loaded.
    ColorsTabBloc(CustomColorsRepository &customColors,
                  DrillsStockRepository &stock,
                  ProjectsRepository &projects,
                  const ColorCodesService &colorCodes,
                  DazzSharedPreferences &preferences);
    ColorsTabBloc(const ColorsTabBloc &) = delete;
    ColorsTabBloc &operator=(const ColorsTabBloc &) = delete;
    ~ColorsTabBloc();

    // Follows the custom colours, the stock and both kit lists from now on.
    void watchAll();
    void dispose();

    BehaviorSubject<ColorSections> &sectionWithColorsStream() { return m_sections; }

    // The latest published list; empty before the first.
    const ColorSections &latestSections() const;

    BehaviorSubject<FilterLeftoversOptionEnum> &selectedFilterLeftoversStream()
    {
        return m_filterSubject;
    }

    BehaviorSubject<DrillType> &selectedDrillTypeStream() { return m_drillTypeSubject; }

    FilterLeftoversOptionEnum selectedLeftoversFilter() const { return m_filter; }

    DrillType selectedDrillType() const { return m_drillType; }

    bool isDrillTypeChosen() const { return m_drillTypeChosen; }

    const ColorCodesService &colorCodes() const { return m_colorCodes; }

    void onFilterTextChanged(const QString &text);
    void onDiscloseStateToggle(const QString &sectionName);
    void onChangedLeftoversFilter(FilterLeftoversOptionEnum option);
    // Stores the choice under "colors_tab_drill_type" (not awaited); it no longer follows
    // the data.
    void onSwitchedDrillType(DrillType drillType);

private:
    void followDataDrillType();
    void onDataChanged();
    void rebuild();
    ColorCellData cellFor(const ColorCodeItem &listed);
    bool passesStockFilter(const ColorCellData &cell) const;
    bool matchesSearch(const ColorCellData &cell, const QString &lowered) const;

    const ColorCodesService &m_colorCodes;
    CustomColorsRepository &m_customColors;
    DrillsStockRepository &m_stock;
    ProjectsRepository &m_projects;
    DazzSharedPreferences &m_preferences;
    QHash<QString, bool> m_disclosure; // only the sections the user toggled
    std::vector<Subscription> m_changes;
    FilterLeftoversOptionEnum m_filter = FilterLeftoversOptionEnum::ClearFilter;
    BehaviorSubject<FilterLeftoversOptionEnum> m_filterSubject{
        FilterLeftoversOptionEnum::ClearFilter};
    DrillType m_drillType = DrillType::Round;
    bool m_drillTypeChosen = false;
    BehaviorSubject<DrillType> m_drillTypeSubject{DrillType::Round};
    BehaviorSubject<ColorSections> m_sections;
    std::optional<QString> m_filterText;
    bool m_disposed = false;
};

} // namespace dazz
