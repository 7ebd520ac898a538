#pragma once

#include "module_start.h"

namespace dazz {

// The phone layout of the signed-in tree: the mobile tab shell as the navigator's first page
// and the mobile projects flow. Pages not built for the phone yet show their desktop part
// full-screen.
SignedInLayout mobileSignedInLayout();

} // namespace dazz
