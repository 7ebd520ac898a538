/*
 * Writes one short JSON record for an unhandled exception or std::terminate, then lets the process
 * end. Arming converts the path and saves the earlier filter and terminate handler;
 * onUnhandledException() and onTerminate() both use writeRecord(), which two atomic flags limit to
 * one record. Disarming restores what was saved.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include <windows.h>

#include "crash_handler.h"

namespace dazz::crash {
namespace {

// Prepared while running, so that the filter only has to create, write and close.
wchar_t recordPath[MAX_PATH];
std::atomic<bool> handlerArmed{false};
std::atomic<bool> recordWritten{false};
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
std::terminate_handler previousTerminate = nullptr;

// `kind` becomes the JSON key, so an access violation, 0xC0000005, is written as
// "exception":3221225477 in decimal.
void writeRecord(const char *kind, unsigned long code)
{
    // The exchange lets one caller through, and a disarmed call stops before it and leaves the
    // flag alone.
    if (!handlerArmed.load() || recordWritten.exchange(true))
        return;
    const HANDLE file = CreateFileW(
        recordPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    char text[128];
    const int length = std::snprintf(text,
                                     sizeof text,
                                     "{\"%s\":%lu,\"time\":%lld}\n",
                                     kind,
                                     code,
                                     static_cast<long long>(std::time(nullptr)));
    DWORD written = 0;
    if (length > 0)
        WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS *exception)
{
    // Either pointer may be null; the code is then recorded as 0.
    writeRecord("exception",
                exception != nullptr && exception->ExceptionRecord != nullptr
                    ? exception->ExceptionRecord->ExceptionCode
                    : 0);
    // the system ends the process as it would have without us
    return previousFilter != nullptr ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void onTerminate()
{
    writeRecord("signal", 22); // SIGABRT's number on Windows
    std::abort();
}

} // namespace

bool armCrashHandler(const std::string &path)
{
    // The -1 includes the terminator in the conversion. A path that does not fit in MAX_PATH
    // characters with it gives 0, and arming stops before any handler is installed.
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, recordPath, MAX_PATH);
    if (length == 0)
        return false;
    // Set before the filter goes in, so that a crash right afterwards is already recorded.
    recordWritten = false;
    handlerArmed = true;
    previousFilter = SetUnhandledExceptionFilter(&onUnhandledException);
    previousTerminate = std::set_terminate(&onTerminate);
    return true;
}

void disarmCrashHandler()
{
    // never armed: there is nothing of ours to take back
    if (!handlerArmed.exchange(false))
        return;
    // Relies on the values armCrashHandler() saved, which the armed flag above vouches for.
    SetUnhandledExceptionFilter(previousFilter);
    std::set_terminate(previousTerminate);
}

} // namespace dazz::crash
