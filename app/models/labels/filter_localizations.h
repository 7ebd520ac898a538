#pragma once

#include <optional>

#include <QString>

#include "models/project_enums.h"

namespace dazz {

class AppLocalizations;

// Texts of the kit lists' filter options and chips in the current language. The functions
// taking no AppLocalizations use the installed one (currentLocalizations()).
namespace FilterLocalizations {

QString drillTypeTitle(const AppLocalizations &l10n, DrillType drillType);
QString getLocalizedDrillTypeTitle(DrillType drillType);

QString coverageTitle(const AppLocalizations &l10n, FullOrPartialDrillType coverage);
QString getLocalizedCoverageTitle(FullOrPartialDrillType coverage);

// Titles by option id; nothing for an id without its own text.
std::optional<QString> anyTitle(const AppLocalizations &l10n, const QString &optionId);
std::optional<QString> getLocalizedAnyTitle(const QString &optionId);
std::optional<QString> dateFilterTitle(const AppLocalizations &l10n, const QString &optionId);
std::optional<QString> getLocalizedDateFilterTitle(const QString &optionId);
std::optional<QString> ratingFilterTitle(const AppLocalizations &l10n, const QString &optionId);
std::optional<QString> getLocalizedRatingFilterTitle(const QString &optionId);

// Range titles: the bounds are cut to whole numbers; without any bound the text is empty.
QString sizeFilterTitle(const AppLocalizations &l10n,
                        std::optional<double> largest,
                        std::optional<double> smallest,
                        const QString &unit);
QString getLocalizedSizeFilterTitle(std::optional<double> largest,
                                    std::optional<double> smallest,
                                    const QString &unit);
QString priceFilterTitle(const AppLocalizations &l10n,
                         const QString &symbol,
                         std::optional<double> largest,
                         std::optional<double> smallest);
QString getLocalizedPriceFilterTitle(const QString &symbol,
                                     std::optional<double> largest,
                                     std::optional<double> smallest);
QString numberOfDrillsFilterTitle(const AppLocalizations &l10n,
                                  std::optional<double> largest,
                                  std::optional<double> smallest);
QString getLocalizedNumberOfDrillsFilterTitle(std::optional<double> largest,
                                              std::optional<double> smallest);

QString getLocalizedStatusChipLabel(const QString &statusTitle);
QString getLocalizedDrillTypeChipLabel(const QString &drillTypeTitle);
QString getLocalizedCoverageChipLabel(const QString &coverageTitle);
QString getLocalizedRatingChipLabel(const QString &ratingTitle);

} // namespace FilterLocalizations

} // namespace dazz
