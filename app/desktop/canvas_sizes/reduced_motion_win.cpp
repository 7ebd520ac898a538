/*
 * Asks Windows for the client-area animation setting and returns its inverse; a failed query
 * counts as animations on.
 */
#include <windows.h>

#include "desktop/canvas_sizes/reduced_motion.h"

namespace dazz {

bool systemAnimationsDisabled()
{
    BOOL animate = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
        return false;
    return animate == FALSE;
}

} // namespace dazz
