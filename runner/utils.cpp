/*
 * Opens a console for a program that has none, and splits the process's UTF-16 command line into
 * UTF-8 arguments through Utf8FromUtf16, which gives an empty text when a conversion fails.
 */
#include "utils.h"

#include <cstdio>
#include <iostream>

#include "engine/system.h"

namespace dazz::runner {

void CreateAndAttachConsole()
{
    if (AllocConsole() == FALSE)
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    engine::resyncOutputStreams();
}

std::vector<std::string> GetCommandLineArguments()
{
    int argc = 0;
    WCHAR **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr)
        return {};
    std::vector<std::string> arguments;
    // the first one is the program path
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8FromUtf16(argv[i]));
    LocalFree(argv);
    return arguments;
}

std::string Utf8FromUtf16(const WCHAR *utf16)
{
    if (utf16 == nullptr)
        return {};
    // An input length of -1 counts the terminating zero too: "abc" measures 4, so length is 3.
    // Invalid UTF-16 measures 0, length becomes -1 and the result is "".
    const int measured =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, nullptr, 0, nullptr, nullptr);
    const int length = measured - 1; // without the terminating zero
    const int inputLength = static_cast<int>(wcslen(utf16));
    if (length <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    // inputLength leaves the zero out, so the output fits the length bytes exactly.
    const int converted = WideCharToMultiByte(
        CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength, utf8.data(), length, nullptr, nullptr);
    if (converted == 0)
        return {};
    return utf8;
}

} // namespace dazz::runner
