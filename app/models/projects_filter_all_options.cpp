/*
 * Builds the filter choices offered to the user, as lists of shared option objects. The
 * constructor fills the member lists once, while the price options are made on each call because
 * their titles carry a currency symbol. The calls that gather options for counting walk those
 * lists and append the same objects to one flat list, so whatever is set on an option there also
 * shows in the member list it came from. An option is recognised by its id, and each list except
 * the date list starts with an option that sets no limit.
 */
#include "models/projects_filter_all_options.h"

#include "models/currency.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

using S = ProjectStatusTypes;
using D = DatesFilterOptionType;
// As a bound this leaves that side of the range open. As a title it makes an option without a
// fixed title, as the custom ranges are.
constexpr auto none = std::nullopt;

// The unit is stored in the option, so centimetre and inch ranges are separate objects with ids of
// their own. The bounds are plain numbers in that unit. Setting editable marks a custom range,
// which appendAfterFirst can leave out.
FilterOptionPtr size(SizeMeasureUnit unit,
                     const QString &id,
                     std::optional<QString> title,
                     std::optional<double> min,
                     std::optional<double> max,
                     bool editable = false)
{
    return std::make_shared<SizeFilterOption>(unit, id, std::move(title), min, max, editable);
}

FilterOptionPtr drills(const QString &id,
                       std::optional<QString> title,
                       std::optional<double> min,
                       std::optional<double> max,
                       bool editable = false)
{
    return std::make_shared<NumberOfDrillsFilterOption>(id, std::move(title), min, max, editable);
}

FilterOptionPtr price(const QString &id,
                      std::optional<QString> title,
                      std::optional<double> min,
                      std::optional<double> max,
                      bool editable = false)
{
    return std::make_shared<PriceFilterOption>(id, std::move(title), min, max, editable);
}

// A group's options without those sharing the id of its first (the any option).
void appendAfterFirst(FilterOptionList &out, const FilterOptionList &group, bool dropCustom)
{
    // An empty group is fine, since first() is read only inside the loop. The comparison goes by
    // id and not by position, so a later option repeating the first id is dropped too.
    for (const auto &option : group) {
        if (option->optionId == group.first()->optionId)
            continue;
        // The cast gives null for an option that is no number range. Such an option is kept
        // whatever dropCustom says.
        const auto *range = dynamic_cast<const NumberRangeOption *>(option.get());
        if (dropCustom && range != nullptr && range->editable)
            continue;
        // Appends the pointer and not a copy, so the caller works on the group's own objects.
        out.append(option);
    }
}

} // namespace

// Fills the option lists but leaves knownObtainedFrom and knownArtistNames empty.
ProjectsFilterAllOptions::ProjectsFilterAllOptions()
{
    statusOptions.append(std::make_shared<OptionAny>(u"any_status"_s, u"Any Status"_s));
    for (const auto status : {S::NotReceived,
                              S::ReceivedNotStarted,
                              S::Started,
                              S::OnHold,
                              S::CompletedKept,
                              S::CompletedSold,
                              S::CompletedGifted,
                              S::Abandoned})
        statusOptions.append(std::make_shared<ProjectStatusFilterOption>(status));

    // There is no any option here, because choosing no date already means no date limit. For that
    // reason this list must not go through appendAfterFirst, which would drop the Ordered option
    // as if it were the any option.
    dateOptions = {
        std::make_shared<DatesFilterOption>(
            D::DatesFilerOptionOrdered, u"date_ordered"_s, u"Ordered"_s),
        std::make_shared<DatesFilterOption>(
            D::DatesFilerOptionReceived, u"date_received"_s, u"Received"_s),
        std::make_shared<DatesFilterOption>(
            D::DatesFilerOptionStarted, u"date_started"_s, u"Started"_s),
        std::make_shared<DatesFilterOption>(
            D::DatesFilerOptionFinished, u"date_finished"_s, u"Finished"_s),
    };

    const auto cm = SizeMeasureUnit::Cm;
    // Neighbouring ranges share a bound: 20 closes the first and opens the second. Change both
    // together, because moving only the second to 25 would leave sizes between 20 and 25 in
    // neither.
    sizeOptionsCm = {
        std::make_shared<OptionAny>(u"any_size"_s, u"Any Size"_s),
        size(cm, u"size_less_than_20_cm"_s, u"Less than 20 cm"_s, none, 20),
        size(cm, u"size_20_40cm"_s, u"20-40 cm"_s, 20, 40),
        size(cm, u"size_40_60cm"_s, u"40-60 cm"_s, 40, 60),
        size(cm, u"size_60plus_cm"_s, u"More than 60 cm"_s, 60, none),
        size(cm, u"custom_size_cm"_s, none, none, none, true),
    };
    const auto inch = SizeMeasureUnit::Inch;
    // These are round numbers of their own, not converted centimetres: 8 inch is 20.32 cm, so the
    // first range here is not quite the first one above. The any option has the same id in both
    // lists.
    sizeOptionsInch = {
        std::make_shared<OptionAny>(u"any_size"_s, u"Any Size"_s),
        size(inch, u"size_less_than_8_inch"_s, u"Less than 8 inch"_s, none, 8),
        size(inch, u"size_8_16inch"_s, u"8-16 inch"_s, 8, 16),
        size(inch, u"size_16_32inch"_s, u"16-32 inch"_s, 16, 32),
        size(inch, u"size_32plus_inch"_s, u"More than 32 inch"_s, 32, none),
        size(inch, u"custom_size_inch"_s, none, none, none, true),
    };

    numberOfDrillsOptions = {
        std::make_shared<OptionAny>(u"any_number_of_drills"_s, u"Any"_s),
        drills(u"drills_less_than_5000"_s, u"Less than 5,000"_s, none, 5000),
        drills(u"drills_5000_to_20000"_s, u"5,000-20,000"_s, 5000, 20000),
        drills(u"drills_20000_to_50000"_s, u"20,000-50,000"_s, 20000, 50000),
        drills(u"drills_50000_plus"_s, u"More than 50,000"_s, 50000, none),
        drills(u"custom_drills"_s, none, none, none, true),
    };

    drillTypeOptions = {
        std::make_shared<OptionAny>(u"any_drill_type"_s, u"Any Type"_s),
        std::make_shared<DrillTypeFilterOption>(DrillType::Round),
        std::make_shared<DrillTypeFilterOption>(DrillType::Square),
    };

    fullPartialOptions = {
        std::make_shared<OptionAny>(u"any_full_partial"_s, u"Any"_s),
        std::make_shared<FullPartialFilterOption>(FullOrPartialDrillType::Full),
        std::make_shared<FullPartialFilterOption>(FullOrPartialDrillType::Partial),
    };

    // Rating 0 stands for a kit without a rating and is a real choice, unlike the any option
    // before it. It therefore stays in the list made for counting.
    ratingOptions = {
        std::make_shared<OptionAny>(u"any_rating"_s, u"Any rating"_s),
        std::make_shared<RatingFilterOption>(0, u"without_rating"_s, u"Without rating"_s),
    };
    // Rating 3, for example, gets the id rating_3 and the title 3.
    for (int rating = 1; rating <= 5; ++rating) {
        ratingOptions.append(std::make_shared<RatingFilterOption>(
            rating, u"rating_"_s + QString::number(rating), QString::number(rating)));
    }
}

FilterOptionList ProjectsFilterAllOptions::priceOptions() const
{
    // The symbol is read on each call, so a changed default currency shows up in the next list.
    // Ids and bounds do not depend on it: with $ the second range is titled $10-$20, with another
    // symbol it still has the id price_10_to_20 and runs from 10 to 20, with no conversion.
    const auto s = defaultCurrency().symbol();
    return {
        std::make_shared<OptionAny>(u"any_price"_s, u"Any Price"_s),
        price(u"price_less_than_5"_s, u"Less than "_s + s + u"10"_s, none, 10),
        price(u"price_10_to_20"_s, s + u"10-"_s + s + u"20"_s, 10, 20),
        price(u"price_20_to_50"_s, s + u"20-"_s + s + u"50"_s, 20, 50),
        price(u"price_50_plus"_s, u"More than "_s + s + u"50"_s, 50, none),
        price(u"custom_price"_s, none, none, none, true),
    };
}

FilterOptionPtr ProjectsFilterAllOptions::priceOptionAny() const
{
    // Builds a whole price list and keeps its first option. The returned pointer shares ownership,
    // so the option outlives the temporary list.
    return priceOptions().first();
}

FilterOptionList ProjectsFilterAllOptions::optionsForNumResultsCalc() const
{
    // The price objects in this result are new and belong to no list the caller already has. A
    // caller that shows a price list and wants the counts on it must pass that list to the other
    // overload.
    return optionsForNumResultsCalc(priceOptions());
}

FilterOptionList
ProjectsFilterAllOptions::optionsForNumResultsCalc(const FilterOptionList &prices) const
{
    FilterOptionList out;
    // Custom ranges are dropped from the size, price and drill groups, the ones that have them.
    // With a list from priceOptions() the result holds 34 options: 8 statuses, 4 each for both
    // size units, prices and drill counts, 2 drill types, 2 for full or partial, and 6 ratings.
    appendAfterFirst(out, statusOptions, false);
    appendAfterFirst(out, sizeOptionsCm, true);
    appendAfterFirst(out, sizeOptionsInch, true);
    appendAfterFirst(out, prices, true);
    appendAfterFirst(out, numberOfDrillsOptions, true);
    appendAfterFirst(out, drillTypeOptions, false);
    appendAfterFirst(out, fullPartialOptions, false);
    appendAfterFirst(out, ratingOptions, false);
    return out;
}

} // namespace dazz
