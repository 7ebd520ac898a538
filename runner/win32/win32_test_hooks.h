#pragma once

// What tests and the Linux start-up set or read in the Win32 subset: the process's console
// and debugger, its command line, the registry file, and what the host did to its windows.
// Window-thread only, like the windows themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32/windows_subset.h"

namespace dazz::runner::win32 {

// The UTF-16 command line GetCommandLineW returns, program path first. Until set, it is
// made from the process's arguments.
void setCommandLine(std::u16string commandLine);
// Whether the process was started from a console (AttachConsole succeeds; default yes) and
// whether a debugger is attached (default no).
void setParentConsole(bool present);
void setDebuggerPresent(bool present);

struct CallCounts
{
    int attachConsole = 0;
    int allocConsole = 0;
    int coInitialize = 0;
    int coUninitialize = 0;
    int enableNonClientDpiScaling = 0;
};

CallCounts callCounts();

// The file that backs the registry; DAZZ_WIN32_REGISTRY, else a file in the user's config
// folder. Setting it to an empty path restores that default.
void setRegistryFile(std::string path);
// Writes (or with no value removes) a DWORD under HKEY_CURRENT_USER.
void setRegistryDword(const std::u16string &subKey,
                      const std::u16string &name,
                      std::optional<DWORD> value);

// The bytes last given to DwmSetWindowAttribute for the window and attribute.
std::optional<std::vector<std::uint8_t>> dwmAttribute(HWND window, DWORD attribute);
// The next CreateWindowExW fails.
void failNextCreateWindow();
bool isClassRegistered(const std::u16string &className);
// The number of live top-level windows made by CreateWindowExW.
int liveWindowCount();
// Dispatches the posted messages that are waiting, as the message loop would, after letting
// Qt deliver its events; returns false once WM_QUIT was among them (its exit code in
// *exitCode).
bool pumpMessages(int *exitCode = nullptr);
// Forgets the recorded calls and attributes and restores the defaults above.
void resetForTest();

} // namespace dazz::runner::win32
