// dazz_update_helper on Windows: waits for the program to exit, checks the staged package
// again, runs it (our installer) and starts the program again when asked.

#include <string>
#include <vector>

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "file_sha256.h"
#include "update_helper.h"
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
    OutputDebugStringW(wide("dazz_update_helper: " + text + "\n").c_str());
}

int run(const HelperOptions &options)
{
    if (options.waitPid > 0) {
        if (HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(options.waitPid))) {
            WaitForSingleObject(parent, INFINITE);
            CloseHandle(parent);
        }
    }
    // checked again here: the staged file may have changed while the program ran on
    const auto digest = sha256OfFile(options.package);
    if (!digest || *digest != options.sha256) {
        report("the package does not match the release manifest; nothing was installed");
        return kHelperFailed;
    }
    const std::wstring package = options.package.wstring();
    std::wstring line;
    appendArgument(line, package);
    appendArgument(line, L"--target");
    appendArgument(line, options.target.wstring());
    if (options.silent)
        appendArgument(line, L"--silent");
    if (!runProcess(package, line, 0, true)) {
        report("the installer failed; the installed program was kept");
        return kHelperFailed;
    }
    if (options.restart) {
        const std::wstring program = (options.target / L"dazz_loom.exe").wstring();
        std::wstring restartLine;
        appendArgument(restartLine, program);
        for (const auto &argument : options.restartArguments)
            appendArgument(restartLine, wide(argument));
        if (!runProcess(program, restartLine, 0, false))
            report("cannot start the program again");
    }
    return kHelperInstalled;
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
