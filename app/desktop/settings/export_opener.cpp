/*
 * Turns a user scope into the settings page's export callback in two stages. The outer function
 * looks up the flag, the service and the current user when it is called; the inner one builds the
 * page on request from what was found then.
 */
#include "desktop/settings/export_opener.h"

#include <QSize>

#include "overlays/desktop_overlays.h"
#include "repos/auth_client.h"
#include "repos/user_repository.h"
#include "services/feature_flags.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {

ExportOpenerFor exportOpenerFor(LocaleService &locale, ExportPageServices services)
{
    return
        [&locale, services](UserScope &scope, QWidget *, const QString &source) -> SettingsOpener {
            if (!scope.isRegistered<FeatureFlags>()
                || !scope.get<FeatureFlags>().isOn(kCollectionExportFlag))
                return {};
            if (!scope.isRegistered<CollectionExportService>())
                return {};
            CollectionExportService &service = scope.get<CollectionExportService>();
            bool guest = true;
            if (scope.isRegistered<SettingsServices>()) {
                const UserRepository *users = scope.get<SettingsServices>().users;
                if (users && users->currentUser())
                    guest = isGuest(*users->currentUser());
            }
            // The opener holds references to the scope's service and to the locale service, so
            // both must outlive it; source and guest are copies.
            return [&service, &locale, services, source, guest](QWidget *from) {
                auto *page = new ExportPage(service, locale, services, source, guest);
                openDesktopPageSheet(from, QSize(480, 640), page, u"Export Page"_s);
            };
        };
}

} // namespace dazz
