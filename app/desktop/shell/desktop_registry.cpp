#include "desktop/shell/desktop_pages.h"
#include "desktop/stats/desktop_stats_page.h"
#include "pages/settings/desktop_settings_page.h"
#include "utils/user_scope.h"

namespace dazz {

DesktopRegistry defaultDesktopRegistry()
{
    // The projects, colours and wishlist pages and the kit editor join here as their features
    // land; a tab without a page is not listed.
    DesktopRegistry registry;
    registry.pages.append({QStringLiteral("settings"),
                           [](DesktopPageContext &context) -> QWidget * {
                               return new DesktopSettingsPage(
                                   context.scope,
                                   context.locale,
                                   context.scope.isRegistered<SettingsServices>()
                                       ? context.scope.get<SettingsServices>()
                                       : SettingsServices{});
                           },
                           {}});
    registry.pages.append(desktopStatsPageEntry());
    return registry;
}

} // namespace dazz
