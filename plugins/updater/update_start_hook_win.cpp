#include <cstdlib>
#include <cwchar>

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "update_start_hook.h"

namespace dazz::updates {
namespace {

// What the installer and the update helper pass when they start the program for a step of
// their own; the program has nothing more to do then.
constexpr const wchar_t *kHookArguments[] = {
    L"--dazz-updater-installed",
    L"--dazz-updater-updated",
    L"--dazz-updater-obsolete",
    L"--dazz-updater-uninstall",
};

} // namespace

void runStartHook()
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    bool hook = false;
    for (const wchar_t *name : kHookArguments)
        hook = hook || (arguments != nullptr && count >= 2 && std::wcscmp(arguments[1], name) == 0);
    LocalFree(arguments);
    if (hook)
        std::exit(0);
}

} // namespace dazz::updates
