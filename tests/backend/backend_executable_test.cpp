/*
 * Runs the built backend executable as a separate process and checks its arguments, its first line
 * of output and its exit codes. `start` launches it, `firstLine` waits for the address line, and
 * `TearDown` kills a process that a failed test left running. One process object serves several
 * launches within a test, so each launch has to finish before the next.
 */
#include <csignal>

#include <gmock/gmock.h>
#include <httplib.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "dazz_build_paths.h"

using testing::HasSubstr;

namespace {

constexpr int kWaitMs = 30'000; // a ceiling for a slow machine, not a pause

class BackendExecutableTest : public testing::Test
{
protected:
    void start(const QStringList &arguments)
    {
        m_process.setProgram(QString::fromUtf8(DAZZ_BACKEND_EXE));
        m_process.setArguments(arguments);
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(kWaitMs));
    }

    // The first stdout line, once it is complete.
    QByteArray firstLine()
    {
        // Output can arrive in pieces, hence the loop. After a timeout or an early exit the empty
        // result fails the caller's match.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kWaitMs))
                return {};
        }
        return m_process.readLine();
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    // Declared before the process and so destroyed after it: the directory outlives the process
    // that writes to it.
    QTemporaryDir m_data;
    QProcess m_process;
};

} // namespace

TEST_F(BackendExecutableTest, PrintsItsAddressFirstAndStopsCleanlyOnSignals)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Port 0 lets the system choose a free port, which the test learns from the printed line.
        // The second round starts on the data left by the first.
        start({QStringLiteral("--port"),
               QStringLiteral("0"),
               QStringLiteral("--data"),
               m_data.filePath(QStringLiteral("data"))});

        const QString line = QString::fromUtf8(firstLine());
        // readLine keeps the newline, so the pattern includes it.
        const auto match =
            QRegularExpression(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)\\n$"))
                .match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int port = match.captured(1).toInt();
        EXPECT_GT(port, 0);

        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10);
        const auto health = client.Get("/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);

        ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), signal), 0);
        ASSERT_TRUE(m_process.waitForFinished(kWaitMs));
        // Death by the signal itself would count as a CrashExit; a normal exit shows that the
        // process handled the signal.
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0);
    }
}

TEST_F(BackendExecutableTest, RejectsBadArgumentsWithUsage)
{
    const QString data = m_data.path();
    // No arguments, each option missing in turn, a port that is no number, one above 65535, a
    // negative one, and an option that is not accepted.
    const std::vector<QStringList> cases{
        {},
        {QStringLiteral("--port"), QStringLiteral("0")},
        {QStringLiteral("--data"), data},
        {QStringLiteral("--port"), QStringLiteral("x1"), QStringLiteral("--data"), data},
        {QStringLiteral("--port"), QStringLiteral("70000"), QStringLiteral("--data"), data},
        {QStringLiteral("--port"), QStringLiteral("-1"), QStringLiteral("--data"), data},
        {QStringLiteral("--port"),
         QStringLiteral("0"),
         QStringLiteral("--data"),
         data,
         QStringLiteral("--host"),
         QStringLiteral("0.0.0.0")},
    };
    for (const auto &arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        start(arguments);
        ASSERT_TRUE(m_process.waitForFinished(kWaitMs));
        EXPECT_EQ(m_process.exitCode(), 2);
        // Stdout is where a caller looks for the address line, so the usage text goes to stderr
        // alone.
        EXPECT_TRUE(m_process.readAllStandardOutput().isEmpty());
        EXPECT_THAT(m_process.readAllStandardError().toStdString(), HasSubstr("usage:"));
    }
}
