#pragma once

#include "desktop/settings/export_page.h"
#include "desktop/settings/settings_services.h"

namespace dazz {

class LocaleService;

// The settings page's export entry: an opener while the collection-export flag is on and the
// signed-in scope has a CollectionExportService, else none. The opener shows the export page
// in a 480 x 640 sheet named "Export Page"; the user is a guest without a current user.
ExportOpenerFor exportOpenerFor(LocaleService &locale, ExportPageServices services);

} // namespace dazz
