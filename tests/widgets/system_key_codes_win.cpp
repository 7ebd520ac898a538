#include "system_key_codes.h"

namespace dazz::test {

// virtual keys: VK_V (0x56) and VK_F7 (0x76)
SystemKeyCodes systemKeyCodes()
{
    return {NativeKeyCodes::WindowsVirtualKeys, 0x56, 0x76};
}

} // namespace dazz::test
