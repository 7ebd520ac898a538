#include "services/collection_export/keep_awake.h"

namespace dazz {

// This build links no D-Bus client, so the desktop's screen saver cannot be asked to wait.
void keepDisplayAwake(bool) {}

} // namespace dazz
