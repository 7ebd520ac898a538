#pragma once

namespace dazz {

// Whether the system asks programs to leave out animations (Windows: client-area animation
// off); Qt 6.4 has no setting for it. Read when a screen starts. UI thread.
bool systemAnimationsDisabled();

} // namespace dazz
