/*
 * Gives the account page tests a common base: it installs texts and a theme, and hands the pages
 * fakes in place of the real services. A page calls an operation on the fake actions, which notes
 * the call, looks its name up in a script and then finishes, throws, or parks its coroutine in the
 * gate. A test can so look at a page in the middle of a request and then open the gate, which
 * resumes the request before open() returns. Analytics events become plain text lines for
 * comparison.
 */
#pragma once

#include <coroutine>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QStringList>
#include <QTest>

#include "blocs/start_up_actions.h"
#include "fake_auth_client.h"
#include "fake_clock.h"
#include "l10n/locale_service.h"
#include "log_capture.h"
#include "repos/user_repository.h"
#include "scripted_http_client.h"
#include "services/analytics_manager.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"

namespace dazz::test {

// Lays out what changed since the last event loop turn, so clicks land on the real geometry.
inline void settle()
{
    // Only layout requests are delivered here; other posted events stay queued until the event
    // loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A mouse click where the user would see the button.
inline void clickButton(QAbstractButton *button)
{
    settle();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Holds coroutines until the test opens it.
class Gate
{
public:
    Gate() = default;
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    // Resumes whatever is still parked, so a test that ends early does not strand a request half
    // way.
    ~Gate() { open(); }

    // Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
    struct Awaiter
    {
        Gate *gate;

        bool await_ready() const { return gate->m_open; }

        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiting.push_back(handle); }

        void await_resume() const {}
    };

    Awaiter wait() { return Awaiter{this}; }

    void open()
    {
        // Set before anything resumes, so a coroutine that waits again passes straight through
        // await_ready. Nothing closes the gate again: it holds requests once per fixture.
        m_open = true;
        // The list is moved out first, so the loop does not walk a vector that resumed code could
        // change.
        auto waiting = std::exchange(m_waiting, {});
        for (auto handle : waiting)
            handle.resume();
    }

    std::size_t waiting() const { return m_waiting.size(); }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

// A StartUpActions whose answers the test scripts: each operation records its call, may wait
// for the gate, and then throws the scripted error, if any.
class FakeStartUpActions final : public StartUpActions
{
public:
    struct Step
    {
        bool hold = false;
        std::exception_ptr error;
        // thrown before the first wait, as an operation failing at once does
        bool failAtOnce = false;
    };

    // Keyed by the name each operation passes to run(), which for
    // retryToSignInAndContinueInitialization is just "retry".
    std::map<QString, Step> script;
    QStringList calls;
    Gate gate;

    QCoro::Task<> login(QString email, QString password) override
    {
        return run(QStringLiteral("login"), QStringLiteral("login %1 %2").arg(email, password));
    }

    QCoro::Task<> createAccount(QString email, QString password) override
    {
        return run(QStringLiteral("createAccount"),
                   QStringLiteral("createAccount %1 %2").arg(email, password));
    }

    QCoro::Task<> logout() override
    {
        return run(QStringLiteral("logout"), QStringLiteral("logout"));
    }

    QCoro::Task<> deleteAccount() override
    {
        return run(QStringLiteral("deleteAccount"), QStringLiteral("deleteAccount"));
    }

    QCoro::Task<> requestDesktopAccess() override
    {
        return run(QStringLiteral("requestDesktopAccess"), QStringLiteral("requestDesktopAccess"));
    }

    QCoro::Task<> checkDesktopAccessAgain() override
    {
        return run(QStringLiteral("checkDesktopAccessAgain"),
                   QStringLiteral("checkDesktopAccessAgain"));
    }

    QCoro::Task<> retryToSignInAndContinueInitialization() override
    {
        return run(QStringLiteral("retry"), QStringLiteral("retry"));
    }

private:
    // The strings are taken by value, so they live in the coroutine frame and survive a wait at
    // the gate.
    QCoro::Task<> run(QString name, QString call)
    {
        calls.append(call);
        // A copy, because a test may change or clear the script while this coroutine is suspended.
        // A name that is not in the script gets a default Step, which neither waits nor throws.
        const Step step = script[name];
        if (step.error && step.failAtOnce)
            std::rethrow_exception(step.error);
        if (step.hold)
            co_await gate.wait();
        if (step.error)
            std::rethrow_exception(step.error);
    }
};

class RecordingSink final : public AnalyticsSink
{
public:
    void start() override {}

    void track(QString name, AnalyticsParameters parameters) override
    {
        QString line = name;
        // Only string parameters reach the line, as in "desktop_sign_up_phone_answered
        // uses_phone=yes"; values of other types are left out.
        for (const auto &[key, value] : parameters) {
            if (const auto *text = std::get_if<QString>(&value))
                line += QStringLiteral(" ") + key + QStringLiteral("=") + *text;
        }
        events.append(line);
    }

    QCoro::Task<> flush() override { co_return; }

    QStringList events;
};

class NoEvents final : public AccountEventSink
{
public:
    void loginSuccess() override {}

    void signupSuccess(const QString &) override {}

    void sendResetPasswordEmail() override {}

    void passwordChanged() override {}

    void setUserIdentifier(const QString &) override {}
};

// Texts, theme and the fakes a page test needs; the language is English unless a test
// switches it.
class AuthPageTest : public testing::Test
{
protected:
    AuthPageTest()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        m_auth.user = AuthUser{QStringLiteral("ada-uid"),
                               QStringLiteral("ada@example.com"),
                               false,
                               {QStringLiteral("password")}};
    }

    void setLanguage(const QString &code) { m_locale.setLocale(code); }

    // The first lambda of m_locale reads this, so it has to be constructed earlier. It stays empty
    // here, and the second lambda offers English alone.
    std::optional<QString> m_language;
    LocaleService m_locale{[this] { return m_language; },
                           [] { return QStringList{QStringLiteral("en")}; }};
    LogCapture m_logs;
    FakeClock m_clock;
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    FakeAuthClient m_auth;
    ScriptedHttpClient m_http;
    NoEvents m_accountEvents;
    UserRepository m_users{m_auth, m_http, QStringLiteral("http://127.0.0.1:1"), m_accountEvents};
    // Declared last and so destroyed first: requests that the gate's destructor resumes still find
    // the other fakes alive.
    FakeStartUpActions m_actions;
};

} // namespace dazz::test
