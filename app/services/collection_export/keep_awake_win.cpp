#include <windows.h>

#include "services/collection_export/keep_awake.h"

namespace dazz {

void keepDisplayAwake(bool awake)
{
    // the request holds for the calling thread, which is the UI thread for every caller
    ::SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED
                                    : ES_CONTINUOUS);
}

} // namespace dazz
