// The host program as dazz_loom runs it, with the application module from its data folder,
// against the stand-in backend on a free loopback port, steered the way a new user goes:
// sign up, reach the shell, sign out, sign in again, close the window. The process's exit
// code is the verdict, so a fault while the program shuts down (and any sanitizer report,
// which ends the process with a non-zero code) fails it like a failed step.

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "engine_window.h"
#include "runner_main.h"
#include "win32_api.h"

using namespace Qt::StringLiterals;

namespace {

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

// The steps of the run, each waiting (through the event loop) until what it needs is shown.
class Driver final : public QObject
{
public:
    struct Step
    {
        const char *what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    Driver(HWND window, std::vector<Step> steps)
        : m_window(window)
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
        if (m_next == m_steps.size())
            return;
        Step &step = m_steps[m_next];
        if (step.ready()) {
            std::fprintf(stderr, "run and close: %s\n", step.what);
            step.act();
            ++m_next;
            m_deadline = QDeadlineTimer(kStepTime);
            return;
        }
        if (m_deadline.hasExpired()) {
            m_failed = step.what;
            std::fprintf(stderr, "run and close: shown at the time:");
            for (const QWidget *widget : QApplication::allWidgets()) {
                if (widget->isVisible() && !widget->objectName().isEmpty())
                    std::fprintf(stderr, " %s", qPrintable(widget->objectName()));
            }
            std::fprintf(stderr, "\n");
            m_timer.stop();
            PostMessageW(m_window, WM_CLOSE, 0, 0);
        }
    }

    HWND m_window;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    const char *m_failed = nullptr;
};

void typeInto(const QString &name, const QString &text)
{
    auto *edit = shown<QLineEdit>(name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// click() rather than a synthesized mouse event: the button may not have its final geometry
// yet when it first shows, and a press outside it would be lost
void click(const QString &name, const QWidget *parent = nullptr)
{
    shown<QPushButton>(name, parent)->click();
}

bool signInFormShown()
{
    return shown<QLineEdit>(u"emailEdit"_s) && shown<QLineEdit>(u"passwordEdit"_s)
           && shown<QPushButton>(u"mainButton"_s)
           && shown<QPushButton>(u"mainButton"_s)->isEnabled();
}

std::vector<Driver::Step> newUserSteps(HWND window)
{
    const QString email = u"run.close@example.com"_s;
    const QString password = u"Secret-12345"_s;
    const auto shell = [] { return shown(u"desktopShell"_s); };
    // the shell's account footer opens the settings page, whose Logout row asks to sign out
    const auto openSettings = [shell] {
        if (auto *button = shown<QAbstractButton>(u"accountFooter"_s, shell()))
            button->click();
    };
    const auto signIn = [email, password] {
        typeInto(u"emailEdit"_s, email);
        typeInto(u"passwordEdit"_s, password);
        click(u"mainButton"_s);
    };
    return {
        {"sign-in page shown",
         [] { return shown<QPushButton>(u"signUpLink"_s) != nullptr; },
         [] { click(u"signUpLink"_s); }},
        {"phone question answered",
         [] { return shown<QPushButton>(u"phoneNoButton"_s) != nullptr; },
         [] { click(u"phoneNoButton"_s); }},
        {"signed up", signInFormShown, signIn},
        {"shell reached after sign-up",
         [shell] { return shell() && shown<QAbstractButton>(u"accountFooter"_s, shell()); },
         openSettings},
        {"settings page shown",
         [shell] { return shown<QAbstractButton>(u"logoutButton"_s, shell()) != nullptr; },
         [shell] {
             if (auto *button = shown<QAbstractButton>(u"logoutButton"_s, shell()))
                 button->click();
         }},
        // a shell may ask before it signs out
        {"sign-out confirmed",
         [shell] { return shown(u"confirmLogoutDialog"_s) || !shell(); },
         [] {
             if (QWidget *dialog = shown(u"confirmLogoutDialog"_s))
                 click(u"yesButton"_s, dialog);
         }},
        {"signed out and signed in", [shell] { return !shell() && signInFormShown(); }, signIn},
        {"shell reached after sign-in",
         [shell] { return shell() != nullptr; },
         [window] { PostMessageW(window, WM_CLOSE, 0, 0); }},
    };
}

// The stand-in backend as a child process; its base address, or empty when it did not start.
QString startBackend(QProcess &backend, const QString &dataFolder)
{
    backend.setProgram(QStringLiteral(DAZZ_BACKEND_PROGRAM));
    backend.setArguments({u"--port"_s, u"0"_s, u"--data"_s, dataFolder, u"--allow-all-desktop"_s});
    backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backend.start();
    if (!backend.waitForStarted(30000))
        return {};
    QDeadlineTimer deadline(60000);
    while (!backend.canReadLine() && !deadline.hasExpired())
        backend.waitForReadyRead(int(deadline.remainingTime()));
    static const QRegularExpression listening(u"^listening on (http://127\\.0\\.0\\.1:\\d+)$"_s);
    const auto match = listening.match(QString::fromUtf8(backend.readLine()).trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // the user's folders of this run only
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8());
    qunsetenv("DAZZ_CONFIG");

    QApplication application(argc, argv);
    QProcess backend;
    const QString backendUrl = startBackend(backend, home.path() + u"/backend"_s);
    if (backendUrl.isEmpty()) {
        std::fprintf(stderr, "run and close: the backend did not start\n");
        return 1;
    }
    qputenv("DAZZ_BACKEND_URL", backendUrl.toUtf8());

    std::unique_ptr<Driver> driver;
    dazz::runner::RunnerOptions options;
    options.windowCreated = [&driver](dazz::runner::EngineWindow &window) {
        driver = std::make_unique<Driver>(window.GetHandle(), newUserSteps(window.GetHandle()));
    };
    const int status = dazz::runner::RunnerMain(options);
    const bool finished = driver && driver->finished();
    const char *failed = driver ? driver->failedStep() : "window created";
    driver.reset();

    backend.terminate();
    if (!backend.waitForFinished(30000))
        backend.kill();

    if (status != 0 || !finished) {
        std::fprintf(stderr,
                     "run and close: failed: exit code %d, step not reached: %s\n",
                     status,
                     failed ? failed : "(closed early)");
        return 1;
    }
    std::fprintf(stderr, "run and close: passed\n");
    return 0;
}
