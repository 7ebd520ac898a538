#include "desktop/shell/desktop_pages.h"

namespace dazz {

DesktopRegistry defaultDesktopRegistry()
{
    // The projects, colours, wishlist, statistics and settings pages and the kit editor join
    // here as their features land; until then the shell shows its frame alone.
    return {};
}

} // namespace dazz
