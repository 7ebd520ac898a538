#include "desktop/shell/desktop_pages.h"
#include "desktop/stats/desktop_stats_page.h"

namespace dazz {

DesktopRegistry defaultDesktopRegistry()
{
    // The projects, colours, wishlist, statistics and settings pages and the kit editor join
    // here as their features land; until then the shell shows its frame alone.
    DesktopRegistry registry;
    registry.pages.append(desktopStatsPageEntry());
    return registry;
}

} // namespace dazz
