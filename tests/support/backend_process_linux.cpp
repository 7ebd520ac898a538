/*
 * Starts the backend program as a child process and learns its address from its output. The
 * constructor launches it, waits for one line and takes the base URL and port from that. The
 * destructor asks the child to end, and kills it if that takes too long.
 */
#include <csignal>
#include <stdexcept>

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

#include "backend_process.h"
#include "dazz_build_paths.h"

namespace dazz::test {

struct BackendProcess::Child
{
    QProcess process;
};

BackendProcess::BackendProcess(const QString &dataDir, const QStringList &arguments, int port)
    : m_child(std::make_unique<Child>())
{
    QProcess &backend = m_child->process;
    backend.setProgram(QString::fromUtf8(DAZZ_BACKEND_PROGRAM));
    backend.setArguments(
        QStringList{
            QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"), dataDir}
        + arguments);
    backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // a program that crashes must not leave the backend running (holding the test's output
    // open, so that the run would only end at its time limit)
    backend.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    backend.start();
    if (!backend.waitForStarted(30000))
        throw std::runtime_error("the backend did not start");
    QDeadlineTimer deadline(60000);
    while (!backend.canReadLine() && !deadline.hasExpired())
        backend.waitForReadyRead(int(deadline.remainingTime()));
    static const QRegularExpression listening(
        QStringLiteral("^listening on (http://127\\.0\\.0\\.1:(\\d+))$"));
    // With port 0 the real port is known only from this line: one ending in ":4321" gives 4321.
    // After a timeout the text does not match.
    const auto match = listening.match(QString::fromUtf8(backend.readLine()).trimmed());
    // Throwing here skips the destructor below, but m_child is destroyed, and its QProcess kills a
    // child still running.
    if (!match.hasMatch())
        throw std::runtime_error("the backend did not say where it listens");
    m_baseUrl = match.captured(1);
    m_port = match.captured(2).toInt();
}

BackendProcess::~BackendProcess()
{
    m_child->process.terminate();
    if (!m_child->process.waitForFinished(30000))
        m_child->process.kill();
}

} // namespace dazz::test
