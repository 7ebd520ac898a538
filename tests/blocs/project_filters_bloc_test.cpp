/*
 * Checks how filter choices react to one another, using kits in memory and no database. Each test
 * builds a ProjectFiltersBloc from a kit list and an optional earlier selection, passes options to
 * its update methods and reads the outcome from selections(). Most options come from the bloc's
 * own offered lists, found by id. Status, price, drill count and size fall back to an "any" option
 * when nothing else is chosen, while tags, dates and shops are simply left empty.
 */
#include "blocs/project_filters_bloc.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "list_fakes.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using test::kit;
using S = ProjectStatusTypes;

// Keeps the list's order, so comparing the result checks the order of the options as well as which
// ones are present.
QStringList ids(const FilterOptionList &group)
{
    QStringList out;
    for (const auto &option : group)
        out.append(option->optionId);
    return out;
}

// A missing id is reported with ADD_FAILURE, which does not end the test, and null is returned.
// Callers that dereference the result at once depend on the id being offered.
FilterOptionPtr byId(const FilterOptionList &options, const QString &id)
{
    for (const auto &option : options) {
        if (option->optionId == id)
            return option;
    }
    ADD_FAILURE() << id.toStdString();
    return nullptr;
}

TEST(ProjectFiltersBlocTest, FreshOpeningHoldsAnyOptionsAndCountsEachPresetAlone)
{
    // Kits a and b are started and cost 15, while c is on hold without a cost. The shop is spelt
    // two ways, and b and c share one spelling.
    const QList<Project> kits{
        kit(u"a"_s, S::Started, {.obtainedFrom = u"shop a"_s, .cost = 15.0}),
        kit(u"b"_s,
            S::Started,
            {.obtainedFrom = u"Shop A"_s, .artistName = u"Zed"_s, .cost = 15.0}),
        kit(u"c"_s, S::OnHold, {.obtainedFrom = u"Shop A"_s, .artistName = u"amy"_s}),
    };
    ProjectFiltersBloc filters(kits, nullptr);
    int announced = 0;
    auto listening =
        filters.listenSelectedOptions([&](const ProjectsFilterSelections &) { ++announced; });
    EXPECT_EQ(announced, 1); // the reset before the page listened

    const auto &s = filters.selections();
    EXPECT_EQ(ids(s.projectStatusTypes), (QStringList{u"any_status"_s}));
    EXPECT_EQ(ids(s.priceOptions), (QStringList{u"any_price"_s}));
    EXPECT_TRUE(s.dateFilterOptions.isEmpty());
    EXPECT_TRUE(s.tagOptions.isEmpty());
    // The "any" options sit in the selections but do not count as applied filters.
    EXPECT_EQ(s.numberOfAppliedFilters(), 0);

    const auto &all = filters.allOptions();
    // Three kits give two shops: the exact duplicate is merged, but spellings that differ in case
    // stay separate.
    EXPECT_EQ(all.knownObtainedFrom, (QStringList{u"Shop A"_s, u"shop a"_s}));
    // the language's order, case aside; equal letters put the capital first
    EXPECT_EQ(all.knownArtistNames, (QStringList{u"amy"_s, u"Zed"_s}));
    EXPECT_EQ(byId(all.statusOptions, u"started"_s)->numberOfResults, 2);
    // The "any" option carries 0 and not the total of 3; only real presets are counted.
    EXPECT_EQ(byId(all.statusOptions, u"any_status"_s)->numberOfResults, 0);
    // Both costs of 15 fall between 10 and 20, and c has no cost to match.
    EXPECT_EQ(byId(filters.pricePresets(), u"price_10_to_20"_s)->numberOfResults, 2);
    EXPECT_EQ(byId(filters.pricePresets(), u"custom_price"_s)->numberOfResults, 0);
    EXPECT_EQ(byId(all.ratingOptions, u"without_rating"_s)->numberOfResults, 3);
}

TEST(ProjectFiltersBlocTest, PresetGroupsSwapBetweenAnyAndChosenOptions)
{
    ProjectFiltersBloc filters({}, nullptr);
    const auto &all = filters.allOptions();
    const auto started = byId(all.statusOptions, u"started"_s);
    const auto onHold = byId(all.statusOptions, u"onHold"_s);
    filters.updateProjectStatuses(started, true);
    filters.updateProjectStatuses(onHold, true);
    EXPECT_EQ(ids(filters.selections().projectStatusTypes),
              (QStringList{u"started"_s, u"onHold"_s}));
    // The first status option is "any". Passing it clears both chosen statuses, even with the flag
    // false.
    filters.updateProjectStatuses(all.statusOptions.first(), false);
    EXPECT_EQ(ids(filters.selections().projectStatusTypes), (QStringList{u"any_status"_s}));
    filters.updateProjectStatuses(started, true);
    // Removing the last chosen status brings "any" back, so the group does not end up empty.
    filters.updateProjectStatuses(started, false);
    EXPECT_EQ(ids(filters.selections().projectStatusTypes), (QStringList{u"any_status"_s}));

    // A custom range without bounds cannot be chosen; with a bound it replaces "any".
    filters.updateNumberOfDrillsOption(byId(all.numberOfDrillsOptions, u"custom_drills"_s), true);
    EXPECT_EQ(ids(filters.selections().numberOfDrillsOptions),
              (QStringList{u"any_number_of_drills"_s}));
    // Setting a bound selects the custom option by itself, with no second call to choose it. One
    // bound is enough: 30 as minimum leaves the maximum open.
    filters.updateCustomNumberOfDrillsOptionValues(30, std::nullopt);
    EXPECT_EQ(ids(filters.selections().numberOfDrillsOptions), (QStringList{u"custom_drills"_s}));
    const auto custom =
        std::static_pointer_cast<NumberRangeOption>(filters.customNumberOfDrillsOptionIfPresent());
    // Stops the test before a null pointer is dereferenced below.
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->min, 30);
    EXPECT_FALSE(custom->max.has_value());
    filters.updateCustomNumberOfDrillsOptionValues(std::nullopt, std::nullopt);
    EXPECT_EQ(ids(filters.selections().numberOfDrillsOptions),
              (QStringList{u"any_number_of_drills"_s}));

    filters.updateSizeOption(byId(all.sizeOptionsCm, u"size_20_40cm"_s), true);
    // A custom size joins the chosen preset and does not replace it.
    filters.updateCustomSizeOptionValues(5, 9);
    EXPECT_EQ(ids(filters.selections().sizeOptions),
              (QStringList{u"size_20_40cm"_s, u"custom_size_cm"_s}));
    // Both chosen sizes are centimetre options, so changing the unit drops them and returns to
    // "any".
    filters.changeSizeMeasurement(SizeMeasureUnit::Inch);
    EXPECT_EQ(ids(filters.selections().sizeOptions), (QStringList{u"any_size"_s}));
    EXPECT_EQ(filters.selections().sizeMeasureUnit, SizeMeasureUnit::Inch);
}

TEST(ProjectFiltersBlocTest, GivenSelectionsAreNeverChangedAndDatesKeepTheirBounds)
{
    auto given = std::make_shared<ProjectsFilterSelections>();
    const auto may = LocalDateTime::fromFields(2024, 5, 1);
    given->dateFilterOptions = {std::make_shared<DatesFilterOption>(
        DatesFilterOptionType::DatesFilerOptionStarted, u"date_started"_s, u"Started"_s, may)};
    given->showKitsWithTags({u"t1"_s});
    // The bloc receives a shared pointer to these selections, so a snapshot is needed to show that
    // later updates leave the caller's object alone.
    const auto before = given->toJson();

    ProjectFiltersBloc filters({}, given);
    // This reference is read again after the reset, so it relies on the bloc keeping the same
    // option object.
    const auto &offeredStarted = static_cast<const DatesFilterOption &>(
        *byId(filters.allOptions().dateOptions, u"date_started"_s));
    EXPECT_EQ(offeredStarted.min, may);
    // Selections handed in are taken as they are: an empty status group is not filled with "any".
    EXPECT_TRUE(filters.selections().projectStatusTypes.isEmpty());

    filters.resetAllFilters();
    filters.updateTags({u"t2"_s});
    EXPECT_EQ(given->toJson(), before);
    EXPECT_TRUE(filters.selections().dateFilterOptions.isEmpty());
    // The reset removes the date from the selections, yet the offered option keeps its May bound
    // and can be chosen again.
    EXPECT_EQ(offeredStarted.min, may);

    filters.updateDateOption(byId(filters.allOptions().dateOptions, u"date_started"_s), true);
    EXPECT_EQ(filters.selections().dateFilterOptions.size(), 1);
    filters.unsetOption(filters.selections().tagOptions.first());
    EXPECT_TRUE(filters.selections().tagOptions.isEmpty());
    const auto json = filters.selections().toJson();
    // No rating has been chosen, so unsetting the first rating option must leave the selections
    // exactly as they were.
    filters.unsetOption(filters.allOptions().ratingOptions.first());
    EXPECT_EQ(filters.selections().toJson(), json);
}

TEST(ProjectFiltersBlocTest, ShopChoiceIsOneOptionOrNone)
{
    ProjectFiltersBloc filters({}, nullptr);
    filters.updateObtainedFromOption(std::make_shared<ObtainedFromOption>(QStringList{u"A"_s}),
                                     true);
    EXPECT_EQ(filters.selections().obtainedFromOptions.size(), 1);
    // An option without shop names clears the group, although the flag says to select it.
    filters.updateObtainedFromOption(std::make_shared<ObtainedFromOption>(QStringList{}), true);
    EXPECT_TRUE(filters.selections().obtainedFromOptions.isEmpty());
}

} // namespace
} // namespace dazz
