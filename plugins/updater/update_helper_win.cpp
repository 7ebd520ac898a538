// dazz_update_helper on Windows: waits for the program to exit, then replaces its installed
// folder with the contents of the staged package (a ZIP archive), and starts it again when
// asked. The old folder stays in place unless the new one is complete. The update manager
// starts a copy of it from outside the installed folder, which Windows would not let it move
// while a program of it runs.

#include <string>
#include <vector>

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "update_helper.h"
#include "update_install.h"
#include "windows_command_line.h"

using namespace dazz::updates;

namespace {

std::string utf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

void report(const std::string &text)
{
    const std::string line = "dazz_update_helper: " + text + "\n";
    OutputDebugStringW(wide(line).c_str());
    // a parent that handed the helper an error stream reads the reason there too
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (errors != nullptr && errors != INVALID_HANDLE_VALUE)
        WriteFile(errors, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void waitForExit(long long pid)
{
    if (pid <= 0)
        return;
    if (HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid))) {
        WaitForSingleObject(parent, INFINITE);
        CloseHandle(parent);
    }
}

void restart(const HelperOptions &options)
{
    const std::wstring program = (options.target / L"dazz_loom.exe").wstring();
    std::wstring line;
    appendArgument(line, program);
    for (const auto &argument : options.restartArguments)
        appendArgument(line, wide(argument));
    if (!runProcess(program, line, 0, false))
        report("cannot start the program again");
}

int run(const HelperOptions &options)
{
    waitForExit(options.waitPid);
    const int result = installStagedPackage(options, report);
    // the user asked for a restart: after a failure the kept program comes back rather than none
    if (options.restart)
        restart(options);
    return result;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    int count = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; argv != nullptr && i < count; ++i)
        arguments.push_back(utf8(argv[i]));
    LocalFree(argv);
    const auto options = parseHelperArguments(arguments);
    return options ? run(*options) : kHelperUsage;
}
