/*
 * Turns kit colour data into short texts for the screen, wording them through the AppLocalizations
 * passed in. A shortage label embeds the bag amount label, so both word an amount alike. Dates
 * take their pattern from a small table keyed by language, while QLocale supplies the month names.
 */
#include "models/labels/project_colour_labels.h"

#include <QDate>
#include <QLocale>

#include "l10n/app_localizations.h"
#include "models/date_time.h"
#include "models/labels/formatting_helpers.h"
#include "models/project.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

struct ShortDatePatterns
{
    QLatin1StringView language;
    QLatin1StringView thisYear;
    QLatin1StringView withYear;
};

// Qt has no date skeletons; these are the common abbreviated forms of each interface language
constexpr ShortDatePatterns kShortDatePatterns[] = {
    {"en"_L1, "MMM d"_L1, "MMM d, yyyy"_L1},
    {"de"_L1, "d. MMM"_L1, "d. MMM yyyy"_L1},
    {"es"_L1, "d MMM"_L1, "d MMM yyyy"_L1},
    {"fr"_L1, "d MMM"_L1, "d MMM yyyy"_L1},
    {"nl"_L1, "d MMM"_L1, "d MMM yyyy"_L1},
    {"uk"_L1, "d MMM"_L1, "d MMM yyyy"_L1},
};

} // namespace

QString bagsAmountLabel(const AppLocalizations &l10n, double bags)
{
    // 0.5 has an exact binary form, so comparing with == is reliable here.
    if (bags == 0.5)
        return l10n.bagsAmountHalf();
    return l10n.bagsAmount(formattedBags(bags), bags);
}

QString colourIssueLabel(const AppLocalizations &l10n, const ColourIssue &issue)
{
    if (issue.issue() == ColourIssueType::Missing)
        return l10n.colorIssueMissing();
    // A shortage is worded only when an amount was recorded; without one the plain text below is
    // used.
    if (const auto bagsShort = issue.bagsShort())
        return l10n.colorIssueNotEnoughShort(bagsAmountLabel(l10n, *bagsShort));
    return l10n.colorIssueNotEnough();
}

QString
shortDateLabel(const AppLocalizations &l10n, const LocalDateTime &date, const LocalDateTime &today)
{
    const QLocale locale(l10n.localeName());
    // Cuts the territory off, so "de_AT" finds the "de" row.
    const QString language = locale.name().section(u'_', 0, 0);
    // Row 0, English, stays in use when no row matches the language, so it must remain first.
    const ShortDatePatterns *patterns = &kShortDatePatterns[0];
    for (const ShortDatePatterns &candidate : kShortDatePatterns) {
        if (candidate.language == language)
            patterns = &candidate;
    }
    const QDate day(date.year(), date.month(), date.day());
    return locale.toString(day,
                           date.year() == today.year() ? QString(patterns->thisYear)
                                                       : QString(patterns->withYear));
}

} // namespace dazz
