#pragma once

// Text and command lines for CreateProcessW, on Windows only.

#include <string>

#include <windows.h>

namespace dazz::updates {

inline std::wstring wide(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring result(static_cast<std::size_t>(size - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), size);
    return result;
}

// Appends one argument, quoted so that CommandLineToArgvW reads it back unchanged.
inline void appendArgument(std::wstring &line, const std::wstring &argument)
{
    if (!line.empty())
        line += L' ';
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Starts `program` with the command line `line` (creation `flags`); when `wait`, waits for it
// to end. False when it could not start, or ended with another exit code than 0.
inline bool runProcess(const std::wstring &program, std::wstring line, DWORD flags, bool wait)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(),
                        line.data(),
                        nullptr,
                        nullptr,
                        FALSE,
                        flags,
                        nullptr,
                        nullptr,
                        &startup,
                        &process))
        return false;
    DWORD code = 0;
    if (wait) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

} // namespace dazz::updates
