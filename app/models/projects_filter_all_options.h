#pragma once

#include "models/filter_options.h"

namespace dazz {

// Every filter option the filters page offers, built anew for each opening of the page.
class ProjectsFilterAllOptions
{
public:
    ProjectsFilterAllOptions();

    // A new list with new objects on every call, titled with the default currency's symbol of
    // that moment; keep the list to keep counts or custom bounds on it.
    FilterOptionList priceOptions() const;
    FilterOptionPtr priceOptionAny() const;
    // The options whose kit counts the page shows: no any options, no custom ranges, no dates.
    FilterOptionList optionsForNumResultsCalc() const;
    // The same with `prices` in place of a fresh price list.
    FilterOptionList optionsForNumResultsCalc(const FilterOptionList &prices) const;

    QStringList knownObtainedFrom;
    QStringList knownArtistNames;
    FilterOptionList statusOptions;
    FilterOptionList dateOptions;
    FilterOptionList sizeOptionsCm;
    FilterOptionList sizeOptionsInch;
    FilterOptionList numberOfDrillsOptions;
    FilterOptionList drillTypeOptions;
    FilterOptionList fullPartialOptions;
    FilterOptionList ratingOptions;
};

} // namespace dazz
