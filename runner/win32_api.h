#pragma once

// The one Win32 header of the host: the real API on Windows, our Linux subset elsewhere.

#if defined(_WIN32)
#include <windows.h>
// after windows.h, which they need
#include <dwmapi.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>
#else
#include "win32/windows_subset.h"
#endif

#include <string>

namespace dazz::runner {

// Wide text as the Win32 API takes it (UTF-16).
using WString = std::basic_string<WCHAR>;

} // namespace dazz::runner
