/*
 * Starts the Linux backend from a Windows test program and talks to it through marker files. The
 * constructor removes old markers, converts the data folder to a Linux path, launches the script
 * through the shell and polls until the listening line gives the address and port. The destructor
 * leaves a stop marker and polls for the one that reports the end.
 */
#include <stdexcept>
#include <string>

#include <windows.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include "backend_process.h"
#include "dazz_build_paths.h"
#include "windows_command_line.h"

// Under wine the stand-in is the Linux program, started through wine_backend.sh, which tells
// its port and its end by files in the data folder.

namespace dazz::test {
namespace {

using UnixFileName = char *(CDECL *)(const WCHAR *);
using DosFileName = WCHAR *(CDECL *)(const char *);

// wine's own conversions between its drives and Linux paths; none on Windows itself
template <typename Function>
Function wineExport(const char *name)
{
    // The module handle is borrowed: GetModuleHandleW adds no reference, so none is released. A
    // missing export gives null, which both callers test.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<Function>(
               reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)))
                  : nullptr;
}

QString unixPathOf(const QString &windowsPath)
{
    const auto convert = wineExport<UnixFileName>("wine_get_unix_file_name");
    if (!convert)
        throw std::runtime_error("the Linux stand-in runs only under wine");
    // The temporary string lives until convert() has returned, so its buffer can be passed
    // directly.
    char *unix =
        convert(reinterpret_cast<const WCHAR *>(QDir::toNativeSeparators(windowsPath).utf16()));
    if (!unix)
        throw std::runtime_error("wine has no Linux path for the backend's data folder");
    // The text is copied out first, because the buffer belongs to the process heap and is freed
    // next.
    const QString path = QString::fromUtf8(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}

std::wstring windowsPathOf(const char *unixPath)
{
    const auto convert = wineExport<DosFileName>("wine_get_dos_file_name");
    WCHAR *dos = convert ? convert(unixPath) : nullptr;
    if (!dos)
        throw std::runtime_error("the Linux stand-in runs only under wine");
    std::wstring path(dos);
    HeapFree(GetProcessHeap(), 0, dos);
    return path;
}

// Polls for a file the script writes, until the deadline.
void waitForFile(const QString &path, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(10);
}

} // namespace

// No process handle is kept; the folder is all the destructor needs to reach the backend.
struct BackendProcess::Child
{
    QString dataDir;
};

BackendProcess::BackendProcess(const QString &dataDir, const QStringList &arguments, int port)
    : m_child(std::make_unique<Child>(Child{dataDir}))
{
    // Markers left by an earlier run on this folder, as after a fixture's restart, would mislead
    // the polling: an old .backend-out would give a stale address, and an old .backend-done would
    // end the destructor's wait at once.
    for (const char *name : {".backend-out", ".backend-stop", ".backend-done"})
        QFile::remove(QDir(dataDir).filePath(QString::fromLatin1(name)));
    std::wstring line;
    // The first word of a command line is the program's own name; the script path after it is the
    // shell's first argument.
    updates::appendArgument(line, L"sh");
    for (const QString &argument : QStringList{QString::fromUtf8(DAZZ_WINE_BACKEND_SCRIPT),
                                               QString::fromUtf8(DAZZ_BACKEND_PROGRAM),
                                               unixPathOf(dataDir),
                                               QStringLiteral("--port"),
                                               QString::number(port)}
                                       + arguments)
        updates::appendArgument(line, argument.toStdWString());
    const std::wstring shell = windowsPathOf("/bin/sh");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant one.
    if (!CreateProcessW(shell.c_str(),
                        line.data(),
                        nullptr,
                        nullptr,
                        FALSE,
                        0,
                        nullptr,
                        nullptr,
                        &startup,
                        &started))
        throw std::runtime_error("the backend did not start");
    // a Linux program has no Windows handles to wait on
    if (started.hProcess)
        CloseHandle(started.hProcess);
    if (started.hThread)
        CloseHandle(started.hThread);

    // The trailing \s* takes the line end that readLine() keeps.
    static const QRegularExpression listening(
        QStringLiteral("^listening on (http://127\\.0\\.0\\.1:(\\d+))\\s*$"));
    QFile out(QDir(dataDir).filePath(QStringLiteral(".backend-out")));
    QDeadlineTimer deadline(60000);
    for (;;) {
        // The file may not exist yet or may still lack the line, so each round opens it afresh and
        // reads from the start.
        if (out.open(QIODevice::ReadOnly)) {
            const auto match = listening.match(QString::fromUtf8(out.readLine()));
            out.close();
            if (match.hasMatch()) {
                m_baseUrl = match.captured(1);
                m_port = match.captured(2).toInt();
                return;
            }
        }
        // Checked after the read, so a line that arrives during the last sleep still counts.
        if (deadline.hasExpired())
            throw std::runtime_error("the backend did not say where it listens");
        QThread::msleep(10);
    }
}

BackendProcess::~BackendProcess()
{
    const QDir data(m_child->dataDir);
    QFile stop(data.filePath(QStringLiteral(".backend-stop")));
    // Opening for writing creates the file; it stays empty, since its presence is the signal.
    if (stop.open(QIODevice::WriteOnly))
        stop.close();
    // requests in flight finish first; a backend that does not end is the run's to stop
    waitForFile(data.filePath(QStringLiteral(".backend-done")), 30000);
}

} // namespace dazz::test
