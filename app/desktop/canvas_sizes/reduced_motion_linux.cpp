#include "desktop/canvas_sizes/reduced_motion.h"

namespace dazz {

// Linux desktops have no one setting for it here; animations stay on.
bool systemAnimationsDisabled()
{
    return false;
}

} // namespace dazz
