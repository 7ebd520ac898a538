/*
 * Gives the title of a kit status in the interface language. One function takes the texts as an
 * argument; the other passes it the texts installed at the time of the call, so a title must be
 * asked for again after a language change.
 */
#include "models/labels/status_localizations.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"

namespace dazz::LocalizedProjectStatus {

QString localizedTitle(ProjectStatusTypes status, const AppLocalizations &l10n)
{
    switch (status) {
    case ProjectStatusTypes::WishList:
        return l10n.statusWishList();
    case ProjectStatusTypes::NotReceived:
        return l10n.statusNotReceived();
    case ProjectStatusTypes::ReceivedNotStarted:
        return l10n.statusReceivedNotStarted();
    case ProjectStatusTypes::Started:
        return l10n.statusStarted();
    case ProjectStatusTypes::OnHold:
        return l10n.statusOnHold();
    case ProjectStatusTypes::CompletedKept:
        return l10n.statusCompletedKept();
    case ProjectStatusTypes::CompletedSold:
        return l10n.statusCompletedSold();
    case ProjectStatusTypes::CompletedGifted:
        return l10n.statusCompletedGifted();
    case ProjectStatusTypes::Abandoned:
        return l10n.statusAbandoned();
    }
    // A status outside the cases yields a null QString, which shows as empty text.
    return {};
}

QString getLocalizedTitle(ProjectStatusTypes status)
{
    return localizedTitle(status, currentLocalizations());
}

} // namespace dazz::LocalizedProjectStatus
