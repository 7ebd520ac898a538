#pragma once

#include <optional>

#include <QDate>
#include <QString>

namespace dazz {

class AppLocalizations;
class Project;

// What kit check says of a matched kit: where it stands in the user's stack ("You ordered
// this on March 4. It hasn't arrived yet."), with an order date of `today`'s year written
// without the year.
QString kitStatusSentence(const AppLocalizations &l10n, const Project &kit, QDate today);
// Size, shop and (for a collection kit) drill type joined by " · "; none when it has none.
std::optional<QString> kitDetailsLine(const AppLocalizations &l10n, const Project &kit);
// The status title kit check shows: a wishlist item's is the wishlist's, whatever is stored.
QString kitStatusTitle(const AppLocalizations &l10n, const Project &kit);

} // namespace dazz
