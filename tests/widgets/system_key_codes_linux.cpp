#include "system_key_codes.h"

namespace dazz::test {

// XKB keysyms: XK_v and XK_F7
SystemKeyCodes systemKeyCodes()
{
    return {NativeKeyCodes::XkbKeysyms, 0x76, 0xFFC4};
}

} // namespace dazz::test
