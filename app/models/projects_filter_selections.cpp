/*
 * Decides whether a kit passes the chosen filters, and turns the selection into JSON and back.
 * isPass tests tags first, then dates, then the groups given by orGroups(), and stops at the first
 * failure; an empty group sets no limit. numberOfAppliedFilters walks the same orGroups(), so
 * testing and counting stay in step. copy() is nothing more than toJson followed by fromJson, so a
 * field has to be handled in both to survive it.
 */
#include "models/projects_filter_selections.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "models/project.h"

using nlohmann::ordered_json;

namespace dazz {

namespace {

// Gives false for an empty group, although an empty group means no limit. Callers therefore check
// for emptiness first.
bool passesAny(const FilterOptionList &group, const Project &project)
{
    return std::any_of(group.begin(), group.end(), [&](const FilterOptionPtr &option) {
        return option->isPass(project);
    });
}

// A group holding just the any option limits nothing, so it does not count as an applied filter.
bool holdsRealOption(const FilterOptionList &group)
{
    return std::any_of(group.begin(), group.end(), [](const FilterOptionPtr &option) {
        return option->kind() != BaseFilterOption::Kind::Any;
    });
}

ordered_json groupJson(const FilterOptionList &group)
{
    // Starting from an array makes an empty group come out as [] and not as null.
    auto out = ordered_json::array();
    for (const auto &option : group)
        out.push_back(option->toJson());
    return out;
}

FilterOptionList groupFromJson(const ordered_json &json, const char *key)
{
    FilterOptionList out;
    const auto found = json.find(key);
    // A missing key and a null value both read as an empty group, that is, no limit.
    if (found == json.end() || found->is_null())
        return out;
    for (const auto &item : *found)
        out.append(BaseFilterOption::fromJson(item));
    return out;
}

} // namespace

std::shared_ptr<ProjectsFilterSelections> ProjectsFilterSelections::copy() const
{
    // Rebuilding from JSON gives the copy option objects of its own, so editing a bound in the
    // copy leaves the original selection alone.
    return fromJson(toJson());
}

ordered_json ProjectsFilterSelections::toJson() const
{
    // The keys must match those read in fromJson. A misspelt group key raises no error there; the
    // group just comes back empty and its filter is lost from the copy.
    return {{"sizeMeasureUnit", rawStringValue(sizeMeasureUnit).toStdString()},
            {"projectStatusTypes", groupJson(projectStatusTypes)},
            {"dateFilterOptions", groupJson(dateFilterOptions)},
            {"sizeOptions", groupJson(sizeOptions)},
            {"priceOptions", groupJson(priceOptions)},
            {"numberOfDrillsOptions", groupJson(numberOfDrillsOptions)},
            {"drillTypeOptions", groupJson(drillTypeOptions)},
            {"fullPartialOptions", groupJson(fullPartialOptions)},
            {"ratingOptions", groupJson(ratingOptions)},
            {"obtainedFromOptions", groupJson(obtainedFromOptions)},
            {"artistNameOptions", groupJson(artistNameOptions)},
            {"tagOptions", groupJson(tagOptions)}};
}

std::shared_ptr<ProjectsFilterSelections>
ProjectsFilterSelections::fromJson(const ordered_json &json)
{
    auto out = std::make_shared<ProjectsFilterSelections>();
    // The unit is required: at() throws when the key is missing, while the groups below may be
    // absent.
    out->sizeMeasureUnit = SizeMeasureBuilder::fromString(
        QString::fromStdString(json.at("sizeMeasureUnit").get<std::string>()));
    out->projectStatusTypes = groupFromJson(json, "projectStatusTypes");
    out->dateFilterOptions = groupFromJson(json, "dateFilterOptions");
    out->sizeOptions = groupFromJson(json, "sizeOptions");
    out->priceOptions = groupFromJson(json, "priceOptions");
    out->numberOfDrillsOptions = groupFromJson(json, "numberOfDrillsOptions");
    out->drillTypeOptions = groupFromJson(json, "drillTypeOptions");
    out->fullPartialOptions = groupFromJson(json, "fullPartialOptions");
    out->ratingOptions = groupFromJson(json, "ratingOptions");
    out->obtainedFromOptions = groupFromJson(json, "obtainedFromOptions");
    out->artistNameOptions = groupFromJson(json, "artistNameOptions");
    out->tagOptions = groupFromJson(json, "tagOptions");
    return out;
}

bool ProjectsFilterSelections::isPass(const Project &project,
                                      const QSet<QString> &personTagIds) const
{
    if (!tagOptions.isEmpty()) {
        const auto &tags = project.tags();
        // Also true for a kit without tags, so that kit takes the branch that needs no copy.
        const bool allKnown = std::all_of(
            tags.begin(), tags.end(), [&](const QString &id) { return personTagIds.contains(id); });
        if (allKnown) {
            if (!passesAny(tagOptions, project))
                return false;
        } else {
            // Keeps just the ids that still exist. A kit tagged a and b, with only a in
            // personTagIds, is tested as if tagged a; one whose ids are all gone is tested with no
            // tags, as an untagged kit would be.
            QStringList known;
            for (const auto &id : tags) {
                if (personTagIds.contains(id))
                    known.append(id);
            }
            // The reduced tag list lives in a temporary copy used for this test alone. The steps
            // below see the kit as it was passed in.
            if (!passesAny(tagOptions, project.copyWith({.tags = known})))
                return false;
        }
    }
    // Each date option must pass: with Ordered and Finished both chosen, a kit failing either one
    // is out.
    for (const auto &option : dateFilterOptions) {
        if (!option->isPass(project))
            return false;
    }
    for (const auto *group : orGroups()) {
        if (!group->isEmpty() && !passesAny(*group, project))
            return false;
    }
    return true;
}

// Dates and tags are left out because isPass and numberOfAppliedFilters treat them on their own. A
// new group combined with OR belongs here, and the array size must grow with it. The pointers lead
// into this object and are valid only as long as it lives.
std::array<const FilterOptionList *, 9> ProjectsFilterSelections::orGroups() const
{
    return {&projectStatusTypes,
            &sizeOptions,
            &priceOptions,
            &numberOfDrillsOptions,
            &drillTypeOptions,
            &fullPartialOptions,
            &ratingOptions,
            &obtainedFromOptions,
            &artistNameOptions};
}

int ProjectsFilterSelections::numberOfAppliedFilters() const
{
    // Each date option counts as one filter, and the tags together as one. Any other group adds at
    // most one: two dates, a tag option, two statuses and an any size give 2 + 1 + 1 + 0 = 4.
    int count = int(dateFilterOptions.size()) + (tagOptions.isEmpty() ? 0 : 1);
    for (const auto *group : orGroups()) {
        if (holdsRealOption(*group))
            ++count;
    }
    return count;
}

FilterOptionList ProjectsFilterSelections::activeOptions() const
{
    FilterOptionList out;
    // Lists single options where numberOfAppliedFilters counts groups, so two chosen statuses give
    // two entries. The result follows this fixed group order, not the order of choosing, and
    // shares its objects with the selection.
    for (const auto *group : {&projectStatusTypes,
                              &dateFilterOptions,
                              &sizeOptions,
                              &priceOptions,
                              &numberOfDrillsOptions,
                              &drillTypeOptions,
                              &fullPartialOptions,
                              &ratingOptions,
                              &obtainedFromOptions,
                              &artistNameOptions,
                              &tagOptions}) {
        for (const auto &option : *group) {
            if (option->kind() != BaseFilterOption::Kind::Any)
                out.append(option);
        }
    }
    return out;
}

QStringList ProjectsFilterSelections::activeFilterTexts(const FilterTextContext &context) const
{
    QStringList out;
    for (const auto &option : activeOptions()) {
        const auto chip = option->getLocalizedTitleForChip(context);
        // An option with no chip title, or an empty one, is skipped. The texts can thus be fewer
        // than activeOptions(), and their positions need not match.
        if (chip && !chip->isEmpty())
            out.append(*chip);
    }
    return out;
}

QStringList ProjectsFilterSelections::tagIds() const
{
    QStringList out;
    for (const auto &option : tagOptions) {
        // The cast is unchecked, so this test of the kind must come before it. It relies on the
        // Tags kind being used by TagsFilterOption alone.
        if (option->kind() == BaseFilterOption::Kind::Tags)
            out += static_cast<const TagsFilterOption &>(*option).tagIds;
    }
    return out;
}

bool ProjectsFilterSelections::isUntaggedOnly() const
{
    return std::any_of(tagOptions.begin(), tagOptions.end(), [](const FilterOptionPtr &option) {
        return option->kind() == BaseFilterOption::Kind::Untagged;
    });
}

void ProjectsFilterSelections::showKitsWithTags(const QStringList &ids)
{
    // Replaces the whole tag choice, including a choice of untagged kits. All ids go into a single
    // option, and an empty list leaves no tag filter.
    tagOptions.clear();
    if (!ids.isEmpty())
        tagOptions.append(std::make_shared<TagsFilterOption>(ids));
}

void ProjectsFilterSelections::showUntaggedKits(bool show)
{
    // Clears in both cases, so calling this with false also removes tags set through
    // showKitsWithTags.
    tagOptions.clear();
    if (show)
        tagOptions.append(std::make_shared<UntaggedOption>());
}

} // namespace dazz
