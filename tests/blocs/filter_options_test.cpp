/*
 * Checks which kits the list filters let through and how filters are counted, copied, read from
 * JSON and put into words. Single options are taken from the catalogue by id, or built by hand,
 * and asked isPass() about small kits that set just the fields under test. Selections then combine
 * options into groups, where the set of known tags is passed in with each kit. Price texts depend
 * on a currency source shared by the whole process, so a test that sets one has to clear it again
 * before it ends.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "list_fakes.h"
#include "log_capture.h"
#include "models/currency.h"
#include "models/projects_filter_all_options.h"
#include "models/projects_filter_selections.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using test::kit;
using S = ProjectStatusTypes;

FilterOptionPtr findOption(const FilterOptionList &options, const QString &id)
{
    for (const auto &option : options) {
        if (option->optionId == id)
            return option;
    }
    // ADD_FAILURE rather than a fatal assertion, because those return void and cannot be used in a
    // function that returns a value.
    ADD_FAILURE() << "no option " << id.toStdString();
    return nullptr;
}

// The status is fixed, since size options look at the dimensions alone.
Project sized(double width, double height, SizeMeasureUnit unit)
{
    return kit(u"sized"_s, S::Started, {.dimensions = PictureDimensions(width, height, unit)});
}

TEST(FilterOptionsTest, SizePresetsMeetEitherSideAndConvertUnits)
{
    const ProjectsFilterAllOptions catalogue;
    const auto cm = SizeMeasureUnit::Cm;
    const auto inch = SizeMeasureUnit::Inch;

    struct Case
    {
        const char *name;
        QString optionId;
        Project project;
        bool passes;
    };

    // One side inside the range is enough, and the limits count as inside: 20x50 cm meets both
    // "20-40" and "less than 20" through its 20, while 30x15 cm meets "less than 20" through its
    // 15. With 2.54 cm to the inch, 10x12 inch is 25.4x30.48 cm. In the other direction 40 cm is
    // about 15.7 inch and 41 cm about 16.1, so those two cases lie just either side of the upper
    // limit of 16. A width of 30 would fit, yet a missing height fails the kit.
    const Case cases[] = {
        {"cm 20-40 takes 10x12 inch (8-16 inch)", u"size_20_40cm"_s, sized(10, 12, inch), true},
        {"less than 20 cm takes 30x15 cm", u"size_less_than_20_cm"_s, sized(30, 15, cm), true},
        {"20x50 cm is in 20-40", u"size_20_40cm"_s, sized(20, 50, cm), true},
        {"20x50 cm is less than 20", u"size_less_than_20_cm"_s, sized(20, 50, cm), true},
        {"70x80 cm is not in 20-40", u"size_20_40cm"_s, sized(70, 80, cm), false},
        {"8-16 inch takes 40x50 cm (20-40 cm)", u"size_8_16inch"_s, sized(40, 50, cm), true},
        {"8-16 inch refuses 41x50 cm", u"size_8_16inch"_s, sized(41, 50, cm), false},
        {"no height fails",
         u"size_20_40cm"_s,
         kit(u"x"_s, S::Started, {.dimensions = PictureDimensions(30, std::nullopt, cm)}),
         false},
        {"no dimensions fail", u"size_60plus_cm"_s, kit(u"x"_s), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both unit lists are joined so that a case can name an option of either one.
        auto all = catalogue.sizeOptionsCm + catalogue.sizeOptionsInch;
        EXPECT_EQ(findOption(all, c.optionId)->isPass(c.project), c.passes);
    }
}

TEST(FilterOptionsTest, ValueOptionsPassByTheirOwnRule)
{
    const ProjectsFilterAllOptions catalogue;
    const auto prices = catalogue.priceOptions();
    // The id is only a key: the limit tested here is 10, and it is inclusive. Shipping is left out
    // of the sum, or 10 + 5 would fail, and a kit with shipping but no cost does not pass as if it
    // cost nothing.
    const auto upTo10 = findOption(prices, u"price_less_than_5"_s);
    EXPECT_TRUE(upTo10->isPass(kit(u"a"_s, S::Started, {.cost = 10.0, .shippingCost = 5.0})));
    EXPECT_FALSE(upTo10->isPass(kit(u"a"_s, S::Started, {.shippingCost = 5.0})));
    EXPECT_FALSE(upTo10->isPass(kit(u"a"_s, S::Started, {.cost = 10.01})));

    const auto drills = findOption(catalogue.numberOfDrillsOptions, u"drills_5000_to_20000"_s);
    // The lower limit of 5000 is inclusive, and a kit without a drill count fails the range.
    EXPECT_TRUE(drills->isPass(kit(u"a"_s, S::Started, {.numberOfDrills = 5000.0})));
    EXPECT_FALSE(drills->isPass(kit(u"a"_s)));

    EXPECT_TRUE(findOption(catalogue.ratingOptions, u"without_rating"_s)->isPass(kit(u"a"_s)));
    EXPECT_TRUE(findOption(catalogue.ratingOptions, u"rating_3"_s)
                    ->isPass(kit(u"a"_s, S::Started, {.rating = 3.0})));

    // Shop names are compared exactly, including case, and a kit without a shop does not match.
    const ObtainedFromOption shop({u"Shop A"_s});
    EXPECT_TRUE(shop.isPass(kit(u"a"_s, S::Started, {.obtainedFrom = u"Shop A"_s})));
    EXPECT_FALSE(shop.isPass(kit(u"a"_s, S::Started, {.obtainedFrom = u"shop a"_s})));
    EXPECT_FALSE(shop.isPass(kit(u"a"_s)));

    // The same moment serves as both min and max, so passing shows that both ends are inclusive.
    // The second kit has that date in another field, which an "ordered" option must ignore.
    const auto may = LocalDateTime::fromFields(2024, 5, 1);
    DatesFilterOption ordered(
        DatesFilterOptionType::DatesFilerOptionOrdered, u"date_ordered"_s, u"Ordered"_s, may, may);
    EXPECT_TRUE(ordered.isPass(kit(u"a"_s, S::Started, {.dateOrdered = may})));
    EXPECT_FALSE(ordered.isPass(kit(u"a"_s, S::Started, {.dateStarted = may})));
}

TEST(ProjectsFilterSelectionsTest, GroupsCombineWithAndOptionsWithOr)
{
    const QSet<QString> noTags;
    ProjectsFilterSelections selections;
    selections.projectStatusTypes = {std::make_shared<ProjectStatusFilterOption>(S::Started),
                                     std::make_shared<ProjectStatusFilterOption>(S::OnHold)};
    // Two options of one group count as a single applied filter, and meeting either of them is
    // enough.
    EXPECT_EQ(selections.numberOfAppliedFilters(), 1);
    EXPECT_TRUE(selections.isPass(kit(u"a"_s, S::OnHold), noTags));
    EXPECT_FALSE(selections.isPass(kit(u"a"_s, S::CompletedKept), noTags));

    selections.drillTypeOptions = {std::make_shared<DrillTypeFilterOption>(DrillType::Round)};
    EXPECT_EQ(selections.numberOfAppliedFilters(), 2);
    // The status group still accepts this kit; the drill group alone turns it down, which shows
    // that groups are joined with AND.
    EXPECT_FALSE(selections.isPass(kit(u"a"_s, S::OnHold), noTags)); // Square

    // Date options are each a filter of their own.
    const auto y2023 = LocalDateTime::fromFields(2023, 6, 1);
    const auto y2024 = LocalDateTime::fromFields(2024, 6, 1);
    ProjectsFilterSelections dates;
    dates.dateFilterOptions = {
        std::make_shared<DatesFilterOption>(DatesFilterOptionType::DatesFilerOptionOrdered,
                                            u"date_ordered"_s,
                                            u"Ordered"_s,
                                            LocalDateTime::fromFields(2023, 1, 1),
                                            LocalDateTime::fromFields(2023, 12, 31)),
        std::make_shared<DatesFilterOption>(DatesFilterOptionType::DatesFilerOptionStarted,
                                            u"date_started"_s,
                                            u"Started"_s,
                                            LocalDateTime::fromFields(2024, 1, 1),
                                            LocalDateTime::fromFields(2024, 12, 31)),
    };
    // Unlike two statuses, two date options count as two filters and both have to pass. The second
    // kit below has a fitting order date but no start date, so the "started" option refuses it.
    EXPECT_EQ(dates.numberOfAppliedFilters(), 2);
    EXPECT_TRUE(dates.isPass(kit(u"a"_s, S::Started, {.dateOrdered = y2023, .dateStarted = y2024}),
                             noTags));
    EXPECT_FALSE(dates.isPass(kit(u"a"_s, S::Started, {.dateOrdered = y2023}), noTags));

    // Only "any" options: nothing is filtered.
    const ProjectsFilterAllOptions catalogue;
    ProjectsFilterSelections anyOnly;
    // The first entry of each of these catalogue lists is its "any" option. Holding one makes a
    // group non-empty, but it must neither count as a filter nor refuse a kit.
    anyOnly.projectStatusTypes = {catalogue.statusOptions.first()};
    anyOnly.sizeOptions = {catalogue.sizeOptionsCm.first()};
    anyOnly.ratingOptions = {catalogue.ratingOptions.first()};
    EXPECT_EQ(anyOnly.numberOfAppliedFilters(), 0);
    EXPECT_TRUE(anyOnly.isPass(kit(u"a"_s, S::Abandoned), noTags));
    EXPECT_TRUE(anyOnly.activeOptions().isEmpty());
}

TEST(ProjectsFilterSelectionsTest, DeletedTagsDropOutOfTheTagGroup)
{
    // The tags that still exist. "gone" is not among them, so it stands for a tag that was deleted
    // while kits and filters still name it.
    const QSet<QString> personTags{u"t1"_s};
    const auto taggedOnlyDeleted = kit(u"a"_s, S::Started, {.tags = QStringList{u"gone"_s}});
    const auto taggedKnown = kit(u"b"_s, S::Started, {.tags = QStringList{u"gone"_s, u"t1"_s}});

    ProjectsFilterSelections withDeleted;
    withDeleted.showKitsWithTags({u"gone"_s});
    // Both kits carry the very tag that was selected, yet neither passes: a deleted tag can no
    // longer match. The selection does not fall back to letting everything through either.
    EXPECT_FALSE(withDeleted.isPass(taggedOnlyDeleted, personTags));
    EXPECT_FALSE(withDeleted.isPass(taggedKnown, personTags));

    ProjectsFilterSelections untagged;
    untagged.showUntaggedKits(true);
    EXPECT_TRUE(untagged.isUntaggedOnly());
    // A kit whose tags are all deleted counts as untagged, while one remaining known tag, t1, is
    // enough to keep the other kit out.
    EXPECT_TRUE(untagged.isPass(taggedOnlyDeleted, personTags));
    EXPECT_FALSE(untagged.isPass(taggedKnown, personTags));

    // An empty list of tags also removes the "untagged" choice, so the tag group ends up with no
    // options.
    untagged.showKitsWithTags({});
    EXPECT_TRUE(untagged.tagOptions.isEmpty());
    EXPECT_FALSE(untagged.isUntaggedOnly());
}

TEST(ProjectsFilterSelectionsTest, CopyMakesNewObjectsAndKeepsOnlyValueCounts)
{
    ProjectsFilterSelections selections;
    selections.sizeMeasureUnit = SizeMeasureUnit::Inch;
    // The 7 is the number of results, which the copy has to keep for a status option. The date
    // option below gets a 4 that the copy has to drop.
    selections.projectStatusTypes = {std::make_shared<ProjectStatusFilterOption>(S::Started, 7)};
    auto date =
        std::make_shared<DatesFilterOption>(DatesFilterOptionType::DatesFilerOptionFinished,
                                            u"date_finished"_s,
                                            u"Finished"_s,
                                            LocalDateTime::fromMicrosecondsSinceEpoch(123456789));
    date->numberOfResults = 4;
    selections.dateFilterOptions = {date};
    // Title and max are left empty to show that the copy keeps them empty instead of filling in
    // defaults.
    selections.sizeOptions = {std::make_shared<SizeFilterOption>(
        SizeMeasureUnit::Inch, u"custom_size_inch"_s, std::nullopt, 2.5, std::nullopt, true)};
    selections.obtainedFromOptions = {std::make_shared<ObtainedFromOption>(QStringList{u"Shop"_s})};
    selections.showKitsWithTags({u"t1"_s, u"t2"_s});

    const auto copy = selections.copy();
    EXPECT_EQ(copy->sizeMeasureUnit, SizeMeasureUnit::Inch);
    ASSERT_EQ(copy->projectStatusTypes.size(), 1);
    // Compares the pointers: a shared option would let a change to the copy show up in the
    // original selections.
    EXPECT_NE(copy->projectStatusTypes.first(), selections.projectStatusTypes.first());
    EXPECT_EQ(copy->projectStatusTypes.first()->numberOfResults, 7);
    // The lists hold base pointers, so this cast relies on copy() keeping the concrete type of
    // each option; the same goes for the size option below.
    const auto &copiedDate =
        static_cast<const DatesFilterOption &>(*copy->dateFilterOptions.first());
    EXPECT_EQ(copiedDate.numberOfResults, 0);
    EXPECT_EQ(copiedDate.min, date->min);
    EXPECT_EQ(copiedDate.dateFilterType, DatesFilterOptionType::DatesFilerOptionFinished);
    const auto &size = static_cast<const SizeFilterOption &>(*copy->sizeOptions.first());
    EXPECT_EQ(size.min, 2.5);
    EXPECT_FALSE(size.max.has_value());
    EXPECT_TRUE(size.editable);
    EXPECT_FALSE(size.title.has_value());
    EXPECT_EQ(copy->tagIds(), (QStringList{u"t1"_s, u"t2"_s}));
    EXPECT_EQ(copy->numberOfAppliedFilters(), selections.numberOfAppliedFilters());
    // The two forms are equal although the date counts are 4 and 0, so the map form of a date
    // option cannot contain its count.
    EXPECT_EQ(copy->toJson(), selections.toJson());
}

TEST(ProjectsFilterSelectionsTest, UnknownNamesInTheMapFormReadAsFallbacks)
{
    test::LogCapture log;
    // The additional pair of braces around each option makes its value an array with one object in
    // it. The names "metres", "lost" and "Mystery" are the unknown ones.
    nlohmann::ordered_json json = {
        {"sizeMeasureUnit", "metres"},
        {"projectStatusTypes",
         {{{"classType", "ProjectStatusFilterOption"},
           {"status", "lost"},
           {"numberOfResults", 2}}}},
        {"drillTypeOptions", {{{"classType", "Mystery"}, {"optionId", "x"}, {"title", "X"}}}},
    };
    const auto read = ProjectsFilterSelections::fromJson(json);
    // Each unknown name has its own fallback: the unit becomes inches, the status "notReceived",
    // and an unknown class an "any" option, which filters nothing.
    EXPECT_EQ(read->sizeMeasureUnit, SizeMeasureUnit::Inch);
    EXPECT_EQ(read->projectStatusTypes.first()->optionId, u"notReceived"_s);
    EXPECT_EQ(read->drillTypeOptions.first()->kind(), BaseFilterOption::Kind::Any);
    // A group missing from the map reads as empty. That leniency has a limit: the empty object
    // below throws, so at least one of the three keys given above is required.
    EXPECT_TRUE(read->priceOptions.isEmpty());

    EXPECT_THROW(ProjectsFilterSelections::fromJson(nlohmann::ordered_json::object()),
                 nlohmann::json::exception);
}

TEST(ProjectsFilterAllOptionsTest, CatalogueCountsAndFreshPriceLists)
{
    // The source is shared by the process. The checks in this test are EXPECT ones, which go on
    // after a failure, so the reset at the end is reached and later tests do not see euros.
    setDefaultCurrencyCodeSource([] { return u"EUR"_s; });
    const ProjectsFilterAllOptions catalogue;
    const auto first = catalogue.priceOptions();
    const auto second = catalogue.priceOptions();
    // Every call builds new option objects, so a caller that holds one price list does not share
    // its options with the next.
    EXPECT_NE(first.at(1), second.at(1));
    EXPECT_EQ(first.at(1)->title, u"Less than \u20ac10"_s);
    EXPECT_EQ(static_cast<const PriceFilterOption &>(*first.at(1)).max, 10);

    const auto countable = catalogue.optionsForNumResultsCalc();
    // The total over all groups without the "any" and custom options, so adding or removing a
    // countable preset changes this number.
    EXPECT_EQ(countable.size(), 34);
    for (const auto &option : countable) {
        SCOPED_TRACE(option->optionId.toStdString());
        EXPECT_NE(option->kind(), BaseFilterOption::Kind::Any);
        EXPECT_FALSE(option->optionId.startsWith(u"custom"_s));
        EXPECT_EQ(option->numberOfResults, 0);
    }
    setDefaultCurrencyCodeSource({});
}

TEST(FilterOptionTitlesTest, TitlesAndChipsFollowTheLanguage)
{
    setDefaultCurrencyCodeSource([] { return u"USD"_s; });
    const auto english = lookupAppLocalizations(u"en"_s);
    // Tag options store ids, so the context brings the id-to-name map that chips need for their
    // text.
    const FilterTextContext context{*english,
                                    {{u"a"_s, u"A"_s}, {u"b"_s, u"B"_s}, {u"c"_s, u"C"_s}}};
    const ProjectsFilterAllOptions catalogue;
    EXPECT_EQ(findOption(catalogue.sizeOptionsCm, u"size_20_40cm"_s)->getLocalizedTitle(*english),
              u"20-40 cm"_s);
    EXPECT_EQ(findOption(catalogue.numberOfDrillsOptions, u"drills_50000_plus"_s)
                  ->getLocalizedTitleForChip(context),
              u"Drills: More than 50000"_s);
    EXPECT_EQ(catalogue.priceOptions().at(2)->getLocalizedTitleForChip(context),
              u"Price: $10-$20"_s);
    // A custom size without limits has nothing to say and gives no chip, whereas the one below has
    // both limits. Its text keeps the fraction of 2.5 and prints 10 without decimals.
    EXPECT_EQ(
        findOption(catalogue.sizeOptionsCm, u"custom_size_cm"_s)->getLocalizedTitleForChip(context),
        std::nullopt);
    EXPECT_EQ(
        SizeFilterOption(SizeMeasureUnit::Inch, u"custom_size_inch"_s, std::nullopt, 2.5, 10, true)
            .getLocalizedTitleForChip(context),
        u"Size: 2.5 - 10 inch"_s);
    EXPECT_EQ(ArtistNameOption({u"Ann"_s}).getLocalizedTitleForChip(context), u"Artist: Ann"_s);
    // A single artist is shown by name, several only as a count.
    EXPECT_EQ(ArtistNameOption({u"Ann"_s, u"Bo"_s, u"Cy"_s}).getLocalizedTitleForChip(context),
              u"Artist: 3 artists"_s);
    // The ids are given as c, a, b but the chip starts with A and B, so it does not follow the
    // order of selection. Two names are shown and the rest counted: 3 - 2 gives "+1".
    EXPECT_EQ(TagsFilterOption({u"c"_s, u"a"_s, u"b"_s}).getLocalizedTitleForChip(context),
              u"Tags: A, B +1"_s);
    // An id without a name in the context is left out, so only the label remains.
    EXPECT_EQ(TagsFilterOption({u"gone"_s}).getLocalizedTitleForChip(context), u"Tags: "_s);
    EXPECT_EQ(findOption(catalogue.statusOptions, u"onHold"_s)->getLocalizedTitleForChip(context),
              english->filterChipStatus(english->statusOnHold()));

    ProjectsFilterSelections selections;
    // The "any" status and the custom size without limits yield no text, so the untagged choice is
    // the only line left.
    selections.projectStatusTypes = {catalogue.statusOptions.first()};
    selections.sizeOptions = {findOption(catalogue.sizeOptionsCm, u"custom_size_cm"_s)};
    selections.showUntaggedKits(true);
    EXPECT_EQ(selections.activeFilterTexts(context), (QStringList{u"No tags"_s}));
    setDefaultCurrencyCodeSource({});
}

} // namespace
} // namespace dazz
