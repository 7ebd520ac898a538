#pragma once

#include "desktop/shell/desktop_pages.h"

namespace dazz {

// The kit editor the desktop projects flow opens, over the signed-in user's objects.
DesktopProjectEditorFactory desktopProjectEditorFactory();
// Offers to record a finished kit's leftovers over the navigator the editor stood on.
DesktopLeftoversOffer desktopLeftoversOffer();

} // namespace dazz
