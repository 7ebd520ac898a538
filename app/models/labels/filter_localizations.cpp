/*
 * Chooses the localized text for filter options and their chips. Titles come in pairs: the
 * function taking an AppLocalizations makes the choice, and its getLocalized twin forwards to it
 * with currentLocalizations(), so a change belongs in the first one only. Lookups by id answer
 * none for an unknown id, which lets the caller use another title, while range titles answer an
 * empty string when no bound is set. The chip label functions at the end wrap a title that is
 * already localized.
 */
#include "models/labels/filter_localizations.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"

using namespace Qt::StringLiterals;

namespace dazz::FilterLocalizations {

namespace {

// Toward zero; clamped so a huge typed bound cannot overflow.
int whole(double value)
{
    // NaN has to be caught first: clamp would pass it through, and casting it to int is undefined
    // behaviour.
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    // Clamping comes before the cast because a double outside the int range cannot be converted.
    // So 3.9 gives 3, -3.9 gives -3, and 3e9 gives 2147483647.
    return static_cast<int>(std::trunc(std::clamp(value, lo, hi)));
}

} // namespace

QString drillTypeTitle(const AppLocalizations &l10n, DrillType drillType)
{
    // Without a default branch, compilers can warn when a new DrillType lacks a title here. A
    // value outside the enum falls through to the null string below.
    switch (drillType) {
    case DrillType::Round:
        return l10n.filterDrillTypeRound();
    case DrillType::Square:
        return l10n.filterDrillTypeSquare();
    case DrillType::Special:
        return l10n.filterDrillTypeSpecial();
    case DrillType::CrystalRound:
        return l10n.filterDrillTypeCrystalRound();
    case DrillType::CrystalSquare:
        return l10n.filterDrillTypeCrystalSquare();
    case DrillType::CrystalSpecial:
        return l10n.filterDrillTypeCrystalSpecial();
    }
    return {};
}

QString getLocalizedDrillTypeTitle(DrillType drillType)
{
    return drillTypeTitle(currentLocalizations(), drillType);
}

QString coverageTitle(const AppLocalizations &l10n, FullOrPartialDrillType coverage)
{
    // Only Full is tested, so any other value reads as partial.
    return coverage == FullOrPartialDrillType::Full ? l10n.fullDrill() : l10n.partialDrill();
}

QString getLocalizedCoverageTitle(FullOrPartialDrillType coverage)
{
    return coverageTitle(currentLocalizations(), coverage);
}

// Ids are compared exactly, including case. They must stay equal to the optionId given to the
// OptionAny objects, or the localized title is lost and none is returned.
std::optional<QString> anyTitle(const AppLocalizations &l10n, const QString &optionId)
{
    if (optionId == u"any_status"_s)
        return l10n.filterAnyStatus();
    if (optionId == u"any_size"_s)
        return l10n.filterAnySize();
    if (optionId == u"any_price"_s)
        return l10n.filterAnyPrice();
    if (optionId == u"any_drill_type"_s)
        return l10n.filterAnyDrillType();
    if (optionId == u"any_full_partial"_s)
        return l10n.filterAnyCoverage();
    if (optionId == u"any_rating"_s)
        return l10n.filterAnyRating();
    if (optionId == u"any_number_of_drills"_s)
        return l10n.filterAnyNumberOfDrills();
    return std::nullopt;
}

std::optional<QString> getLocalizedAnyTitle(const QString &optionId)
{
    return anyTitle(currentLocalizations(), optionId);
}

// Keyed by option id and not by DatesFilterOptionType, so a date option with a different id gets
// none even if its type is one of these four.
std::optional<QString> dateFilterTitle(const AppLocalizations &l10n, const QString &optionId)
{
    if (optionId == u"date_ordered"_s)
        return l10n.ordered();
    if (optionId == u"date_received"_s)
        return l10n.received();
    if (optionId == u"date_started"_s)
        return l10n.started();
    if (optionId == u"date_finished"_s)
        return l10n.finished();
    return std::nullopt;
}

std::optional<QString> getLocalizedDateFilterTitle(const QString &optionId)
{
    return dateFilterTitle(currentLocalizations(), optionId);
}

// Only the option for unrated kits has a text of its own here; ids of actual ratings give none.
std::optional<QString> ratingFilterTitle(const AppLocalizations &l10n, const QString &optionId)
{
    if (optionId == u"without_rating"_s)
        return l10n.filterWithoutRating();
    return std::nullopt;
}

std::optional<QString> getLocalizedRatingFilterTitle(const QString &optionId)
{
    return ratingFilterTitle(currentLocalizations(), optionId);
}

// The largest bound comes before the smallest in the parameters but after it in the text. Both
// have the same type, so swapped arguments compile and silently turn the range around.
QString sizeFilterTitle(const AppLocalizations &l10n,
                        std::optional<double> largest,
                        std::optional<double> smallest,
                        const QString &unit)
{
    // Both bounds must be tested first, or a full range would be caught by the next test and lose
    // its lower end. Largest 40.9 and smallest 30.2 give the range 30 to 40.
    if (largest && smallest)
        return l10n.filterSizeRange(whole(*smallest), whole(*largest), unit);
    // The test is for presence, so a bound of 0 still produces a text.
    if (largest)
        return l10n.filterSizeLessThan(whole(*largest), unit);
    if (smallest)
        return l10n.filterSizeMoreThan(whole(*smallest), unit);
    return {};
}

QString getLocalizedSizeFilterTitle(std::optional<double> largest,
                                    std::optional<double> smallest,
                                    const QString &unit)
{
    return sizeFilterTitle(currentLocalizations(), largest, smallest, unit);
}

// Same order of cases as sizeFilterTitle. The symbol goes to the translation as an argument, so
// each language places it itself; the amounts lose their decimals, 19.99 showing as 19.
QString priceFilterTitle(const AppLocalizations &l10n,
                         const QString &symbol,
                         std::optional<double> largest,
                         std::optional<double> smallest)
{
    if (largest && smallest)
        return l10n.filterPriceRange(symbol, whole(*smallest), whole(*largest));
    if (largest)
        return l10n.filterPriceLessThan(symbol, whole(*largest));
    if (smallest)
        return l10n.filterPriceMoreThan(symbol, whole(*smallest));
    return {};
}

QString getLocalizedPriceFilterTitle(const QString &symbol,
                                     std::optional<double> largest,
                                     std::optional<double> smallest)
{
    return priceFilterTitle(currentLocalizations(), symbol, largest, smallest);
}

QString numberOfDrillsFilterTitle(const AppLocalizations &l10n,
                                  std::optional<double> largest,
                                  std::optional<double> smallest)
{
    // The counts go in as text, not as int as in the other ranges. QString::number adds no
    // thousands separators, so 12500.7 becomes "12500".
    const auto digits = [](double value) { return QString::number(whole(value)); };
    if (largest && smallest)
        return l10n.filterNumberOfDrillsRange(digits(*smallest), digits(*largest));
    if (largest)
        return l10n.filterNumberOfDrillsLessThan(digits(*largest));
    if (smallest)
        return l10n.filterNumberOfDrillsMoreThan(digits(*smallest));
    return {};
}

QString getLocalizedNumberOfDrillsFilterTitle(std::optional<double> largest,
                                              std::optional<double> smallest)
{
    return numberOfDrillsFilterTitle(currentLocalizations(), largest, smallest);
}

// Expects a finished title, not an id. The surrounding text is in the installed language, so a
// title from another AppLocalizations would mix two languages.
QString getLocalizedStatusChipLabel(const QString &statusTitle)
{
    return currentLocalizations().filterChipStatus(statusTitle);
}

// Inside this function the parameter hides the drillTypeTitle function of the same name; the next
// function does the same with coverageTitle.
QString getLocalizedDrillTypeChipLabel(const QString &drillTypeTitle)
{
    return currentLocalizations().filterChipDrillType(drillTypeTitle);
}

QString getLocalizedCoverageChipLabel(const QString &coverageTitle)
{
    return currentLocalizations().filterChipCoverage(coverageTitle);
}

QString getLocalizedRatingChipLabel(const QString &ratingTitle)
{
    return currentLocalizations().filterChipRating(ratingTitle);
}

} // namespace dazz::FilterLocalizations
