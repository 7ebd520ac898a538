#pragma once

#include <QString>

namespace dazz {

class AppLocalizations;
class ColourIssue;
class LocalDateTime;

// The labels every kit colour screen shares. Plain functions; UI thread (they read texts).

// "½ bag" for exactly half a bag, else "2½ bags", "1 bag", "0 bags".
QString bagsAmountLabel(const AppLocalizations &l10n, double bags);
// "Missing from kit", "Not enough", "Not enough · 1½ bags short".
QString colourIssueLabel(const AppLocalizations &l10n, const ColourIssue &issue);
// The day and abbreviated month in the interface language's order, with the year only when
// it is not the year of `today`.
QString
shortDateLabel(const AppLocalizations &l10n, const LocalDateTime &date, const LocalDateTime &today);

} // namespace dazz
