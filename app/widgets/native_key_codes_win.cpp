/*
 * Names the Windows virtual-key table as the one `isNativeVKey()` reads.
 */
#include "widgets/picture_input.h"

namespace dazz {

NativeKeyCodes platformNativeKeyCodes()
{
    return NativeKeyCodes::WindowsVirtualKeys;
}

} // namespace dazz
