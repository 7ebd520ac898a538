#pragma once

namespace dazz {

// Asks the system to keep the display on (true) or lets it sleep again (false). Never fails:
// where the system offers no such request, it does nothing.
void keepDisplayAwake(bool awake);

} // namespace dazz
