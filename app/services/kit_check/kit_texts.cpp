/*
 * Builds the short texts that describe a matched kit: its status title, a sentence on where it
 * stands, and a line of details. The functions keep no state and take their wording from the
 * localizations passed in. Wishlist membership is tested ahead of the stored status, and order
 * dates are formatted by a small table of patterns per language.
 */
#include "services/kit_check/kit_texts.h"

#include <QLocale>
#include <QStringList>

#include "l10n/app_localizations.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/project_labels.h"
#include "models/labels/status_localizations.h"
#include "models/project.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Month and day, and the same with the year, as each language writes a date in a sentence
// (Qt's own long formats carry the weekday).
struct OrderDatePatterns
{
    QLatin1StringView language;
    QLatin1StringView monthDay;
    QLatin1StringView yearMonthDay;
};

// Text in single quotes is copied literally by QLocale; unquoted, the d of the Spanish "de" would
// be replaced by the day number. The English entry must stay first, because orderDate() falls back
// to it.
constexpr OrderDatePatterns kOrderDatePatterns[] = {
    {"en"_L1, "MMMM d"_L1, "MMMM d, yyyy"_L1},
    {"de"_L1, "d. MMMM"_L1, "d. MMMM yyyy"_L1},
    {"es"_L1, "d 'de' MMMM"_L1, "d 'de' MMMM 'de' yyyy"_L1},
    {"fr"_L1, "d MMMM"_L1, "d MMMM yyyy"_L1},
    {"nl"_L1, "d MMMM"_L1, "d MMMM yyyy"_L1},
    {"uk"_L1, "d MMMM"_L1, "d MMMM yyyy 'р'."_L1},
};

QString orderDate(const AppLocalizations &l10n, QDate date, QDate today)
{
    const QLocale locale(l10n.localeName());
    // Cuts the locale name at either separator, so "de_AT" and "de-AT" both give "de".
    const QString language = l10n.localeName().section(u'_', 0, 0).section(u'-', 0, 0);
    // A language missing from the table keeps the English pattern, while the month name still
    // comes from the user's locale.
    const OrderDatePatterns *patterns = &kOrderDatePatterns[0];
    for (const OrderDatePatterns &candidate : kOrderDatePatterns) {
        if (candidate.language == language)
            patterns = &candidate;
    }
    // With `today` in 2025, an English date reads "March 4" for 2025 and "March 4, 2024" for the
    // year before.
    const QLatin1StringView pattern =
        date.year() == today.year() ? patterns->monthDay : patterns->yearMonthDay;
    return locale.toString(date, QString(pattern));
}

} // namespace

QString kitStatusTitle(const AppLocalizations &l10n, const Project &kit)
{
    return LocalizedProjectStatus::localizedTitle(
        kit.isWishList() ? ProjectStatusTypes::WishList : kit.status(), l10n);
}

QString kitStatusSentence(const AppLocalizations &l10n, const Project &kit, QDate today)
{
    // Goes first because a wishlist kit may have another status stored, which the switch would
    // otherwise describe.
    if (kit.isWishList())
        return l10n.kitStatusWishlist();
    switch (kit.status()) {
    case ProjectStatusTypes::WishList:
        return l10n.kitStatusWishlist();
    case ProjectStatusTypes::NotReceived:
        // The order date is optional; without one the sentence just says that the kit was ordered.
        if (const auto &ordered = kit.dateOrdered()) {
            const QDate date(ordered->year(), ordered->month(), ordered->day());
            return l10n.kitStatusOrderedOn(orderDate(l10n, date, today));
        }
        return l10n.kitStatusOrdered();
    case ProjectStatusTypes::ReceivedNotStarted:
        return l10n.kitStatusInStack();
    case ProjectStatusTypes::Started:
        return l10n.kitStatusWorking();
    case ProjectStatusTypes::OnHold:
        return l10n.kitStatusOnHold();
    case ProjectStatusTypes::CompletedKept:
        return l10n.kitStatusFinishedKept();
    case ProjectStatusTypes::CompletedSold:
        return l10n.kitStatusFinishedSold();
    case ProjectStatusTypes::CompletedGifted:
        return l10n.kitStatusFinishedGifted();
    case ProjectStatusTypes::Abandoned:
        return l10n.kitStatusAbandoned();
    }
    // Reached only by a status value outside the cases above. Leaving out a `default` lets the
    // compiler warn when a new status is not handled.
    return l10n.kitStatusInStack();
}

std::optional<QString> kitDetailsLine(const AppLocalizations &l10n, const Project &kit)
{
    QStringList parts;
    // as the rest of the desktop writes a size ("20 × 86 in"), in the user's language
    if (const auto size = projectDimensionsLabel(l10n, kit.dimensions()))
        parts.append(*size);
    // A shop name made only of spaces counts as missing, so the line gets no empty part between
    // separators.
    if (const QString shop = kit.obtainedFrom().value_or(QString()).trimmed(); !shop.isEmpty())
        parts.append(shop);
    // A collection kit thus has at least this part, and only a wishlist item can end up with no
    // line at all.
    if (!kit.isWishList())
        parts.append(FilterLocalizations::drillTypeTitle(l10n, kit.drillType()));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u" · "_s);
}

} // namespace dazz
