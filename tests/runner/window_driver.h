#pragma once

// Steering the real program through its window: the host with the application module from
// its data folder, against the stand-in backend on a free loopback port, in folders of the
// run's own. Steps wait (through the event loop) for the widgets they need by object name.
// The process's exit code is the verdict, so a fault while the program shuts down (and any
// sanitizer report, which ends the process with a non-zero code) fails a run like a failed
// step.

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/prctl.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "dazz_build_paths.h"
#include "engine_window.h"
#include "runner_main.h"
#include "win32_api.h"

namespace dazz::test {

// The one shown widget named `name`, under `parent` when given.
template <typename T = QWidget>
T *shown(const QString &name, const QWidget *parent = nullptr)
{
    const QList<QWidget *> widgets =
        parent ? parent->findChildren<QWidget *>(name) : QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (widget->objectName() == name && widget->isVisible()) {
            if (auto *typed = qobject_cast<T *>(widget))
                return typed;
        }
    }
    return nullptr;
}

// The steps of a run, each waiting (through the event loop) until what it needs is shown.
class Driver final : public QObject
{
public:
    struct Step
    {
        const char *what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    Driver(const char *run, HWND window, std::vector<Step> steps)
        : m_run(run)
        , m_window(window)
        , m_steps(std::move(steps))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &Driver::poll);
        m_timer.start();
        m_deadline = QDeadlineTimer(kStepTime);
    }

    // The step that did not come about, or none.
    const char *failedStep() const { return m_failed; }

    bool finished() const { return m_next == m_steps.size(); }

private:
    // generous: the sanitizer build is slow
    static constexpr int kStepTime = 120000;

    void poll()
    {
        // a step whose action runs an event loop of its own must not start again inside it
        if (m_acting || m_next == m_steps.size())
            return;
        Step &step = m_steps[m_next];
        if (step.ready()) {
            std::fprintf(stderr, "%s: %s\n", m_run, step.what);
            m_acting = true;
            step.act();
            m_acting = false;
            ++m_next;
            m_deadline = QDeadlineTimer(kStepTime);
            return;
        }
        if (m_deadline.hasExpired()) {
            m_failed = step.what;
            std::fprintf(stderr, "%s: shown at the time:", m_run);
            for (const QWidget *widget : QApplication::allWidgets()) {
                if (!widget->isVisible() || widget->objectName().isEmpty())
                    continue;
                std::fprintf(stderr, " %s", qPrintable(widget->objectName()));
                // a label says what went wrong where its text is not the one awaited
                if (const auto *label = qobject_cast<const QLabel *>(widget))
                    std::fprintf(stderr, "(\"%s\")", qPrintable(label->text()));
            }
            std::fprintf(stderr, "\n");
            m_timer.stop();
            PostMessageW(m_window, WM_CLOSE, 0, 0);
        }
    }

    const char *m_run;
    HWND m_window;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_acting = false;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    const char *m_failed = nullptr;
};

inline void typeInto(const QString &name, const QString &text, const QWidget *parent = nullptr)
{
    auto *edit = shown<QLineEdit>(name, parent);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// click() rather than a synthesized mouse event: the button may not have its final geometry
// yet when it first shows, and a press outside it would be lost
inline void click(const QString &name, const QWidget *parent = nullptr)
{
    shown<QAbstractButton>(name, parent)->click();
}

inline bool signInFormShown()
{
    return shown<QLineEdit>(QStringLiteral("emailEdit"))
           && shown<QLineEdit>(QStringLiteral("passwordEdit"))
           && shown<QPushButton>(QStringLiteral("mainButton"))
           && shown<QPushButton>(QStringLiteral("mainButton"))->isEnabled();
}

inline void signIn(const QString &email, const QString &password)
{
    typeInto(QStringLiteral("emailEdit"), email);
    typeInto(QStringLiteral("passwordEdit"), password);
    click(QStringLiteral("mainButton"));
}

// From the sign-in page through the sign-up form; the shell comes next.
inline std::vector<Driver::Step> signUpSteps(const QString &email, const QString &password)
{
    return {
        {"sign-in page shown",
         [] { return shown<QPushButton>(QStringLiteral("signUpLink")) != nullptr; },
         [] { click(QStringLiteral("signUpLink")); }},
        {"phone question answered",
         [] { return shown<QPushButton>(QStringLiteral("phoneNoButton")) != nullptr; },
         [] { click(QStringLiteral("phoneNoButton")); }},
        {"signed up", signInFormShown, [email, password] { signIn(email, password); }},
    };
}

// The stand-in backend as a child process; its base address, or empty when it did not start.
inline QString startBackend(QProcess &backend, const QString &dataFolder)
{
    backend.setProgram(QString::fromUtf8(DAZZ_BACKEND_PROGRAM));
    backend.setArguments({QStringLiteral("--port"),
                          QStringLiteral("0"),
                          QStringLiteral("--data"),
                          dataFolder,
                          QStringLiteral("--allow-all-desktop")});
    backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // a program that crashes must not leave the backend running (holding the test's output
    // open, so that the run would only end at its time limit)
    backend.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    backend.start();
    if (!backend.waitForStarted(30000))
        return {};
    QDeadlineTimer deadline(60000);
    while (!backend.canReadLine() && !deadline.hasExpired())
        backend.waitForReadyRead(int(deadline.remainingTime()));
    static const QRegularExpression listening(
        QStringLiteral("^listening on (http://127\\.0\\.0\\.1:\\d+)$"));
    const auto match = listening.match(QString::fromUtf8(backend.readLine()).trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

using StepsFor = std::function<std::vector<Driver::Step>(HWND window, const QString &home)>;
// Changes the program's options once the backend runs, its data in `home` + "/backend".
using AdjustRun = std::function<void(runner::RunnerOptions &options, const QString &home)>;

// The whole run: the program's folders in a temporary home, the backend, the program with
// `steps` driving its window; 0 when every step came about and the program ended with 0.
inline int runProgramThrough(
    int argc, char **argv, const char *run, const StepsFor &steps, const AdjustRun &adjust = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // the user's folders and temporary files of this run only
    QTemporaryDir home;
    for (const char *name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"})
        qputenv(name, home.path().toUtf8());
    qunsetenv("DAZZ_CONFIG");

    QApplication application(argc, argv);
    QProcess backend;
    const QString backendUrl = startBackend(backend, home.path() + QStringLiteral("/backend"));
    if (backendUrl.isEmpty()) {
        std::fprintf(stderr, "%s: the backend did not start\n", run);
        return 1;
    }
    qputenv("DAZZ_BACKEND_URL", backendUrl.toUtf8());

    std::unique_ptr<Driver> driver;
    runner::RunnerOptions options;
    // runs side by side must not hand their start to each other
    options.instanceName =
        std::string("dazz-window-run-") + std::to_string(QCoreApplication::applicationPid());
    options.windowCreated = [&driver, &steps, &home, run](runner::EngineWindow &window) {
        driver = std::make_unique<Driver>(
            run, window.GetHandle(), steps(window.GetHandle(), home.path()));
    };
    if (adjust)
        adjust(options, home.path());
    const int status = runner::RunnerMain(options);
    const bool finished = driver && driver->finished();
    const char *failed = driver ? driver->failedStep() : "window created";
    driver.reset();

    backend.terminate();
    if (!backend.waitForFinished(30000))
        backend.kill();

    if (status != 0 || !finished) {
        std::fprintf(stderr,
                     "%s: failed: exit code %d, step not reached: %s\n",
                     run,
                     status,
                     failed ? failed : "(closed early)");
        return 1;
    }
    std::fprintf(stderr, "%s: passed\n", run);
    return 0;
}

} // namespace dazz::test
