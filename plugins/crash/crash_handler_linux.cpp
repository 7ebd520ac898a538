/*
 * Writes one short JSON record when a fatal signal or std::terminate strikes, then lets the
 * process die. Arming stores the path and the earlier handlers in static storage; both entry
 * points, onFatalSignal() and onTerminate(), go through writeRecord(), where two atomic flags
 * decide whether anything is written. Disarming puts the earlier handlers back.
 */
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "crash_handler.h"

namespace dazz::crash {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Prepared while running, so that the handler only has to open, write and close.
char recordPath[4096];
std::atomic<bool> handlerArmed{false};
std::atomic<bool> recordWritten{false};
// Filled while arming, in the order of kFatalSignals, so that disarming can restore each by the
// same index.
struct sigaction previousActions[std::size(kFatalSignals)];
std::terminate_handler previousTerminate = nullptr;

// Appends at the text's terminator. Digits arise last first, so 139 is collected as 9, 3, 1 and
// copied backwards. What does not fit is cut, and the text stays terminated.
void appendNumber(char *buffer, std::size_t size, long value)
{
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    unsigned long rest =
        negative ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 && count < 23);
    std::size_t at = std::strlen(buffer);
    if (negative && at + 1 < size)
        buffer[at++] = '-';
    while (count > 0 && at + 1 < size)
        buffer[at++] = digits[--count];
    buffer[at] = '\0';
}

// Async-signal-safe: no allocation, no locks.
void writeRecord(int signalNumber)
{
    // The exchange lets the first caller alone write, even when two threads crash together. The
    // armed flag is tested first, so a disarmed call does not use up that one chance.
    if (!handlerArmed.load() || recordWritten.exchange(true))
        return;
    const int file = ::open(recordPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0)
        return;
    // SIGSEGV gives {"signal":11,"time":1700000000}. The fixed parts take 20 characters and each
    // number at most 20, well within the buffer.
    char text[128] = "{\"signal\":";
    appendNumber(text, sizeof text, signalNumber);
    std::strcat(text, ",\"time\":");
    appendNumber(text, sizeof text, static_cast<long>(::time(nullptr)));
    std::strcat(text, "}\n");
    [[maybe_unused]] const auto written = ::write(file, text, std::strlen(text));
    ::close(file);
}

void onFatalSignal(int signalNumber)
{
    writeRecord(signalNumber);
    // the default action ends the process as it would have without us
    std::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void onTerminate()
{
    // abort() raises SIGABRT and so enters onFatalSignal(), which finds the record already
    // written.
    writeRecord(SIGABRT);
    std::abort();
}

} // namespace

bool armCrashHandler(const std::string &path)
{
    // The terminator needs a place too, so 4095 bytes is the longest path taken.
    if (path.size() >= sizeof recordPath)
        return false;
    std::strcpy(recordPath, path.c_str());
    // Path and flags are set before the handlers go in, as a signal may arrive right after the
    // first sigaction().
    recordWritten = false;
    handlerArmed = true;
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
        struct sigaction action
        {};

        action.sa_handler = &onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(kFatalSignals[i], &action, &previousActions[i]);
    }
    previousTerminate = std::set_terminate(&onTerminate);
    return true;
}

void disarmCrashHandler()
{
    // never armed: there is nothing of ours to take back
    if (!handlerArmed.exchange(false))
        return;
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &previousActions[i], nullptr);
    std::set_terminate(previousTerminate);
}

} // namespace dazz::crash
