/*
 * Holds the filters chosen for the kit list and tells one listener about changes. The constructor
 * takes over given selections or starts from the defaults, then counts how many kits pass each
 * countable option. Most updates end in genericUpdateOption, which keeps a group either on its
 * "any" option or on concrete ones, and then in announce. Announcements made before anyone listens
 * are counted and delivered when the listener arrives. Offered options and selections share
 * objects through pointers, so changing an offered custom range also changes it where that same
 * object is selected.
 */
#include "blocs/project_filters_bloc.h"

#include <algorithm>

#include <QSet>

#include "utils/natural_order.h"

namespace dazz {

namespace {

using Kind = BaseFilterOption::Kind;

// Compares IDs, not pointers, so another object standing for the same option is removed too.
void removeId(FilterOptionList &group, const QString &optionId)
{
    group.removeIf([&](const FilterOptionPtr &entry) { return entry->optionId == optionId; });
}

// Finds the range whose bounds the user can edit, or null if the group has none. The dynamic_cast
// passes over options that are not number ranges.
FilterOptionPtr customOf(const FilterOptionList &group, Kind kind)
{
    for (const auto &option : group) {
        const auto *range = dynamic_cast<const NumberRangeOption *>(option.get());
        if (option->kind() == kind && range != nullptr && range->editable)
            return option;
    }
    return nullptr;
}

// A QSet has no order of its own, so the names must be sorted before they are offered.
QStringList sortedNames(const QSet<QString> &names)
{
    QStringList out(names.begin(), names.end());
    std::sort(out.begin(), out.end(), naturalLess);
    return out;
}

} // namespace

// The price presets are built from m_allOptions in the initializer list, so that member must be
// declared before them in the class. They are kept as one list, so that counting, selecting and
// the custom range work on the same objects.
ProjectFiltersBloc::ProjectFiltersBloc(const QList<Project> &projects,
                                       const FilterSelectionsPtr &inForce)
    : m_pricePresets(m_allOptions.priceOptions())
{
    if (inForce) {
        m_selections = inForce->copy();
        // The offered date options start without the user's dates, so the bounds in force are
        // copied onto the offered option of the same type.
        for (const auto &given : inForce->dateFilterOptions) {
            if (given->kind() != Kind::Dates)
                continue;
            const auto &date = static_cast<const DatesFilterOption &>(*given);
            for (const auto &offered : m_allOptions.dateOptions) {
                auto &target = static_cast<DatesFilterOption &>(*offered);
                if (target.dateFilterType == date.dateFilterType) {
                    target.min = date.min;
                    target.max = date.max;
                }
            }
        }
    } else {
        m_selections = std::make_shared<ProjectsFilterSelections>();
        // Announces while no listener can exist yet, so one announcement waits for
        // listenSelectedOptions. Given selections leave none waiting.
        resetAllFilters();
    }

    QSet<QString> shops;
    QSet<QString> artists;
    // Each option is counted by itself, regardless of what is selected: a kit that passes two
    // options adds one to both.
    const auto countable = m_allOptions.optionsForNumResultsCalc(m_pricePresets);
    for (const auto &project : projects) {
        if (project.obtainedFrom())
            shops.insert(*project.obtainedFrom());
        if (project.artistName())
            artists.insert(*project.artistName());
        for (const auto &option : countable) {
            if (option->isPass(project))
                ++option->numberOfResults;
        }
    }
    m_allOptions.knownObtainedFrom = sortedNames(shops);
    m_allOptions.knownArtistNames = sortedNames(artists);
}

// There is one slot, so a new listener replaces the previous one.
Subscription ProjectFiltersBloc::listenSelectedOptions(Listener listener)
{
    *m_listener = std::move(listener);
    // Waiting announcements are delivered one by one, but with the selections as they are now: two
    // changes before listening give two calls with the same content.
    for (; m_pendingAnnouncements > 0; --m_pendingAnnouncements)
        (*m_listener)(*m_selections);
    // The weak pointer lets the subscription outlive the bloc; ending it then does nothing.
    return Subscription([weak = std::weak_ptr<Listener>(m_listener)] {
        if (const auto slot = weak.lock())
            *slot = nullptr;
    });
}

void ProjectFiltersBloc::announce()
{
    if (*m_listener) {
        // Calls a copy, because the listener may unsubscribe or be replaced during the call, which
        // would destroy the function while it runs.
        const auto listener = *m_listener;
        listener(*m_selections);
    } else {
        ++m_pendingAnnouncements;
    }
}

// Keeps a group from becoming empty and from mixing "any" with concrete options. From {any},
// choosing A gives {A}, choosing B gives {A, B}, taking out A leaves {B}, and taking out B brings
// back {any}.
void ProjectFiltersBloc::genericUpdateOption(const FilterOptionPtr &option,
                                             bool chosen,
                                             FilterOptionList &group,
                                             const FilterOptionPtr &anyOption)
{
    if (option->kind() == Kind::Any) {
        // The "any" option clears the group whatever chosen says, so it can't be switched off by
        // itself.
        group = {option};
    } else if (chosen) {
        // Removing before appending prevents a duplicate and swaps in the given object, which may
        // carry new bounds under the same ID.
        removeId(group, option->optionId);
        group.append(option);
        removeId(group, anyOption->optionId);
    } else {
        removeId(group, option->optionId);
        if (group.isEmpty())
            group = {anyOption};
    }
    announce();
}

// As in the other groups, the first offered entry serves as "any", so the offered lists must begin
// with it.
void ProjectFiltersBloc::updateProjectStatuses(const FilterOptionPtr &option, bool chosen)
{
    genericUpdateOption(
        option, chosen, m_selections->projectStatusTypes, m_allOptions.statusOptions.first());
}

void ProjectFiltersBloc::updateRangeOption(const FilterOptionPtr &option,
                                           bool chosen,
                                           Kind kind,
                                           FilterOptionList &group,
                                           const FilterOptionPtr &anyOption)
{
    // A custom range without bounds can only be taken out.
    const auto *range = dynamic_cast<const NumberRangeOption *>(option.get());
    // Turning chosen off sends the option down the removal path, where the group falls back to
    // "any" if nothing else is left.
    if (option->kind() == kind && range != nullptr && !range->hasBounds())
        chosen = false;
    genericUpdateOption(option, chosen, group, anyOption);
}

// The "any" entry of the centimetre list serves for both units, so the group's fallback doesn't
// depend on the unit.
void ProjectFiltersBloc::updateSizeOption(const FilterOptionPtr &option, bool chosen)
{
    updateRangeOption(
        option, chosen, Kind::Size, m_selections->sizeOptions, m_allOptions.sizeOptionsCm.first());
}

void ProjectFiltersBloc::updatePriceOption(const FilterOptionPtr &option, bool chosen)
{
    updateRangeOption(
        option, chosen, Kind::Price, m_selections->priceOptions, m_pricePresets.first());
}

void ProjectFiltersBloc::updateNumberOfDrillsOption(const FilterOptionPtr &option, bool chosen)
{
    updateRangeOption(option,
                      chosen,
                      Kind::NumberOfDrills,
                      m_selections->numberOfDrillsOptions,
                      m_allOptions.numberOfDrillsOptions.first());
}

void ProjectFiltersBloc::updateDrillTypeOption(const FilterOptionPtr &option, bool chosen)
{
    genericUpdateOption(
        option, chosen, m_selections->drillTypeOptions, m_allOptions.drillTypeOptions.first());
}

void ProjectFiltersBloc::updateFullPartialOption(const FilterOptionPtr &option, bool chosen)
{
    genericUpdateOption(
        option, chosen, m_selections->fullPartialOptions, m_allOptions.fullPartialOptions.first());
}

void ProjectFiltersBloc::updateRatingOption(const FilterOptionPtr &option, bool chosen)
{
    genericUpdateOption(
        option, chosen, m_selections->ratingOptions, m_allOptions.ratingOptions.first());
}

// Size ranges belong to one unit, so the chosen ones are dropped when it changes. Unit and sizes
// are both set before the single announcement, so the listener doesn't see one without the other.
void ProjectFiltersBloc::changeSizeMeasurement(SizeMeasureUnit unit)
{
    m_selections->sizeMeasureUnit = unit;
    m_selections->sizeOptions = {m_allOptions.sizeOptionsCm.first()};
    announce();
}

// Dates have no "any" entry; an empty list stands for no date filter. The option must be a
// DatesFilterOption, as the cast is unchecked. Choosing one without either bound just removes the
// earlier one.
void ProjectFiltersBloc::updateDateOption(const FilterOptionPtr &option, bool chosen)
{
    const auto &date = static_cast<const DatesFilterOption &>(*option);
    removeId(m_selections->dateFilterOptions, option->optionId);
    if (chosen && (date.min || date.max))
        m_selections->dateFilterOptions.append(option);
    announce();
}

// The list holds at most one option, which carries all chosen shops. It is replaced as a whole,
// and an option without shops leaves the list empty.
void ProjectFiltersBloc::updateObtainedFromOption(const std::shared_ptr<ObtainedFromOption> &option,
                                                  bool chosen)
{
    m_selections->obtainedFromOptions.clear();
    if (chosen && !option->obtainSources.isEmpty())
        m_selections->obtainedFromOptions.append(option);
    announce();
}

// Follows the same rule as the shops: one option with all the names, or an empty list.
void ProjectFiltersBloc::updateArtistNameOption(const std::shared_ptr<ArtistNameOption> &option,
                                                bool chosen)
{
    m_selections->artistNameOptions.clear();
    if (chosen && !option->artistNames.isEmpty())
        m_selections->artistNameOptions.append(option);
    announce();
}

void ProjectFiltersBloc::updateTags(const QStringList &tagIds)
{
    m_selections->showKitsWithTags(tagIds);
    announce();
}

void ProjectFiltersBloc::updateUntaggedOnly(bool untaggedOnly)
{
    m_selections->showUntaggedKits(untaggedOnly);
    announce();
}

// Takes out one option by passing it to the update method of its kind with chosen off, so the
// fallback to "any" and the announcement happen there. The pointer casts rely on the kind matching
// the option's class.
void ProjectFiltersBloc::unsetOption(const FilterOptionPtr &option)
{
    switch (option->kind()) {
    case Kind::Untagged:
        return updateUntaggedOnly(false);
    case Kind::Tags:
        return updateTags({});
    case Kind::ArtistName:
        return updateArtistNameOption(std::static_pointer_cast<ArtistNameOption>(option), false);
    case Kind::ObtainedFrom:
        return updateObtainedFromOption(std::static_pointer_cast<ObtainedFromOption>(option),
                                        false);
    case Kind::Rating:
        return updateRatingOption(option, false);
    case Kind::FullPartial:
        return updateFullPartialOption(option, false);
    case Kind::DrillType:
        return updateDrillTypeOption(option, false);
    case Kind::Status:
        return updateProjectStatuses(option, false);
    case Kind::NumberOfDrills:
        return updateNumberOfDrillsOption(option, false);
    case Kind::Price:
        return updatePriceOption(option, false);
    case Kind::Size:
        return updateSizeOption(option, false);
    case Kind::Dates:
        return updateDateOption(option, false);
    // There is nothing to take out, so nothing is announced.
    case Kind::Any:
        return;
    }
}

// Writes the groups directly instead of calling the update methods, so the listener hears of one
// change and not of one per group. The size unit is left as the user set it.
void ProjectFiltersBloc::resetAllFilters()
{
    auto &s = *m_selections;
    s.projectStatusTypes = {m_allOptions.statusOptions.first()};
    s.sizeOptions = {m_allOptions.sizeOptionsCm.first()};
    s.priceOptions = {m_pricePresets.first()};
    s.numberOfDrillsOptions = {m_allOptions.numberOfDrillsOptions.first()};
    s.drillTypeOptions = {m_allOptions.drillTypeOptions.first()};
    s.fullPartialOptions = {m_allOptions.fullPartialOptions.first()};
    s.ratingOptions = {m_allOptions.ratingOptions.first()};
    s.obtainedFromOptions = {};
    s.artistNameOptions = {};
    s.dateFilterOptions = {};
    s.tagOptions = {};
    announce();
}

// Looks in the selections, not in the offered presets, so null means that no custom price is in
// force.
FilterOptionPtr ProjectFiltersBloc::customPriceOptionIfPresent() const
{
    return customOf(m_selections->priceOptions, Kind::Price);
}

FilterOptionPtr ProjectFiltersBloc::customSizeOptionIfPresent() const
{
    return customOf(m_selections->sizeOptions, Kind::Size);
}

FilterOptionPtr ProjectFiltersBloc::customNumberOfDrillsOptionIfPresent() const
{
    return customOf(m_selections->numberOfDrillsOptions, Kind::NumberOfDrills);
}

// Returns a reference to the list itself, so updateCustomRange changes the offered option and not
// a copy.
const FilterOptionList &ProjectFiltersBloc::offeredSizes() const
{
    return m_selections->sizeMeasureUnit == SizeMeasureUnit::Cm ? m_allOptions.sizeOptionsCm
                                                                : m_allOptions.sizeOptionsInch;
}

// Writes the bounds into the offered custom option, then selects or removes it. The offered list
// must contain an editable range of this kind, because the result is used at once.
void ProjectFiltersBloc::updateCustomRange(const FilterOptionList &offered,
                                           Kind kind,
                                           FilterOptionList &group,
                                           const FilterOptionPtr &anyOption,
                                           std::optional<double> min,
                                           std::optional<double> max)
{
    const auto custom = customOf(offered, kind);
    auto &range = static_cast<NumberRangeOption &>(*custom);
    range.min = min;
    range.max = max;
    // One bound is enough: a minimum of 10 without a maximum selects the range. With neither, the
    // option is taken out, and an empty group returns to "any".
    genericUpdateOption(custom, min.has_value() || max.has_value(), group, anyOption);
}

void ProjectFiltersBloc::updateCustomPriceOptionValues(std::optional<double> min,
                                                       std::optional<double> max)
{
    updateCustomRange(
        m_pricePresets, Kind::Price, m_selections->priceOptions, m_pricePresets.first(), min, max);
}

// The custom range comes from the list of the current unit, while "any" comes from the centimetre
// list, as in updateSizeOption.
void ProjectFiltersBloc::updateCustomSizeOptionValues(std::optional<double> min,
                                                      std::optional<double> max)
{
    updateCustomRange(offeredSizes(),
                      Kind::Size,
                      m_selections->sizeOptions,
                      m_allOptions.sizeOptionsCm.first(),
                      min,
                      max);
}

void ProjectFiltersBloc::updateCustomNumberOfDrillsOptionValues(std::optional<double> min,
                                                                std::optional<double> max)
{
    updateCustomRange(m_allOptions.numberOfDrillsOptions,
                      Kind::NumberOfDrills,
                      m_selections->numberOfDrillsOptions,
                      m_allOptions.numberOfDrillsOptions.first(),
                      min,
                      max);
}

} // namespace dazz
