#pragma once

#include <array>

#include <QSet>

#include "models/filter_options.h"

namespace dazz {

// The chosen filter options of the kit collection, grouped by what they test. Options of one
// group combine with OR (dates with AND), groups with AND. A mutable object: every applied
// change goes through copy().
class ProjectsFilterSelections
{
public:
    ProjectsFilterSelections() = default;

    // An independent copy through the map form: new option objects; only status, drill-type,
    // coverage and rating options keep their numberOfResults.
    std::shared_ptr<ProjectsFilterSelections> copy() const;
    nlohmann::ordered_json toJson() const;
    // Throws nlohmann::json::exception on a map the copy would never produce.
    static std::shared_ptr<ProjectsFilterSelections> fromJson(const nlohmann::ordered_json &json);

    // `personTagIds`: ids of the tags that still exist; a kit's other tag ids do not count.
    bool isPass(const Project &project, const QSet<QString> &personTagIds) const;
    int numberOfAppliedFilters() const;
    FilterOptionList activeOptions() const;
    QStringList activeFilterTexts(const FilterTextContext &context) const;

    QStringList tagIds() const;
    bool isUntaggedOnly() const;
    void showKitsWithTags(const QStringList &ids);
    void showUntaggedKits(bool show);

    SizeMeasureUnit sizeMeasureUnit = SizeMeasureUnit::Cm;
    FilterOptionList projectStatusTypes;
    FilterOptionList dateFilterOptions;
    FilterOptionList sizeOptions;
    FilterOptionList priceOptions;
    FilterOptionList numberOfDrillsOptions;
    FilterOptionList drillTypeOptions;
    FilterOptionList fullPartialOptions;
    FilterOptionList ratingOptions;
    FilterOptionList obtainedFromOptions;
    FilterOptionList artistNameOptions;
    FilterOptionList tagOptions;

private:
    // The groups whose options combine with OR, in the order they are tested.
    std::array<const FilterOptionList *, 9> orGroups() const;
};

using FilterSelectionsPtr = std::shared_ptr<ProjectsFilterSelections>;

} // namespace dazz
