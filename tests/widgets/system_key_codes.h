#pragma once

#include <QtGlobal>

#include "widgets/picture_input.h"

namespace dazz::test {

// The native key codes the platform plugin of this system puts in key events
// (system_key_codes_<os>.cpp).
struct SystemKeyCodes
{
    NativeKeyCodes table;
    quint32 v;  // the V key, unshifted
    quint32 f7; // F7
};

SystemKeyCodes systemKeyCodes();

} // namespace dazz::test
