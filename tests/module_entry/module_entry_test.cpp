/*
 * Runs the module's entry point inside a test process and checks what it sets up and what it takes
 * down again. The fixture points folders and service addresses at a temporary directory and a
 * local backend through environment variables, which have to be set before startModule.
 * startModule hands view, messenger, plugins and arguments to dazzModuleMain and runs the event
 * loop until the sign-in page exists. Deleting the view is what ends the module, so the tests on
 * shutdown do that themselves and look at services or logs afterwards.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "backend_fixture.h"
#include "dazz_build_paths.h"
#include "engine/message_bridge.h"
#include "engine/method_channel.h"
#include "engine/module.h"
#include "engine/plugin_registry.h"
#include "log_capture.h"
#include "models/currency.h"
#include "services/app_check_service.h"
#include "services/app_crash_reporter.h"
#include "services/desktop_updater.h"
#include "services/platform_check_service.h"
#include "utils/app_config.h"
#include "utils/crash_reporter.h"
#include "utils/service_registry.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The module's entry point with an engine of its own: the view, both sides of the messenger
// and the plugin registry, with the user's folders in a temporary directory.
class ModuleEntryTest : public testing::Test
{
protected:
    // Runs before the test body, so a test can still replace an address before it starts the
    // module.
    ModuleEntryTest()
    {
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, m_home.path().toUtf8());
        qputenv("DAZZ_BACKEND_URL", m_backend.baseUrl().toUtf8());
    }

    ~ModuleEntryTest() override
    {
        // The view goes first, while the bridge, the backend and the temporary folders still
        // exist, since members are destroyed only after this body. If a test has already deleted
        // it, the QPointer is null and delete does nothing.
        delete m_view.data();
        for (const char *name : {"XDG_CONFIG_HOME",
                                 "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME",
                                 "DAZZ_BACKEND_URL",
                                 "DAZZ_AUTH_URL",
                                 "DAZZ_SECURE_TOKEN_URL",
                                 "DAZZ_EVENT_COLLECTOR_URL",
                                 "DAZZ_REMOTE_CONFIG_URL",
                                 "DAZZ_FEATURE_FLAGS_URL"})
            qunsetenv(name);
    }

    // Call it before startModule, so that the file is there when the module starts. A failed
    // ASSERT returns from this helper but doesn't stop the test that called it. The file is
    // closed, and so flushed, when it goes out of scope.
    void storePreferences(const QByteArray &json)
    {
        ASSERT_TRUE(QDir().mkpath(m_home.path() + u"/DazzLoom"_s));
        QFile file(m_home.path() + u"/DazzLoom/preferences.json"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // Runs the entry point and waits until the start-up has settled on the sign-in page.
    void startModule()
    {
        m_view = new QWidget;
        m_view->resize(1024, 700);
        // Held by the fixture and not by this method, as the module goes on running after
        // dazzModuleMain has returned.
        m_context = std::make_unique<engine::ModuleContext>(engine::ModuleContext{
            *m_view, m_bridge.moduleSide(), m_plugins, m_arguments, m_assetsPath});
        dazzModuleMain(*m_context);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return m_view->findChild<QWidget *>(u"desktopSignInPage"_s) != nullptr; },
            30000))
            << "the sign-in page did not appear";
    }

    QTemporaryDir m_home;
    test::BackendFixture m_backend;
    engine::MessageBridge m_bridge;
    // Takes the host side of m_bridge, which must therefore be declared above it.
    engine::PluginRegistry m_plugins{m_bridge.hostSide(), nullptr};
    std::vector<std::string> m_arguments;
    std::string m_assetsPath = DAZZ_ASSETS_DIR;
    QPointer<QWidget> m_view;
    std::unique_ptr<engine::ModuleContext> m_context;
};

TEST_F(ModuleEntryTest, DefaultCurrencyFollowsTheStoredChoice)
{
    storePreferences(R"({"selected_currency": "EUR"})");
    startModule();
    EXPECT_EQ(defaultCurrency().code(), u"EUR"_s);
}

TEST_F(ModuleEntryTest, ClosingTheViewReleasesEveryProcessWideService)
{
    startModule();
    ASSERT_TRUE(serviceRegistry().isRegistered<AppConfig>());
    ASSERT_NE(std::dynamic_pointer_cast<AppCrashReporter>(crashReporter()), nullptr);

    delete m_view.data();

    EXPECT_FALSE(serviceRegistry().isRegistered<AppConfig>());
    // the hooks into process-wide state went with their services
    EXPECT_EQ(std::dynamic_pointer_cast<AppCrashReporter>(crashReporter()), nullptr);
    EXPECT_EQ(defaultCurrency().code(), u"USD"_s);
}

TEST_F(ModuleEntryTest, RegistersThePlatformAnswersTheAppCheckHolds)
{
    startModule();
    ServiceRegistry &registry = serviceRegistry();
    ASSERT_TRUE(registry.isRegistered<PlatformCheckService>());
    ASSERT_TRUE(registry.isRegistered<AppCheckService>());
    EXPECT_TRUE(registry.get<PlatformCheckService>().isDesktop());
    // Comparing addresses shows that one instance is shared and that the app check has no copy of
    // its own.
    EXPECT_EQ(&registry.get<AppCheckService>().platform(), &registry.get<PlatformCheckService>());
}

// Takes connections and reads what they send, but never answers.
class SilentServer
{
public:
    SilentServer()
    {
        // No port is given, so the system picks a free one and baseUrl asks for it later. EXPECT
        // is used because ASSERT returns from the function and can't stand in a constructor.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the loop takes them all.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
                });
            }
        });
    }

    QString baseUrl() const { return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()); }

    const QByteArray &received() const { return m_received; }

private:
    QTcpServer m_server;
    QByteArray m_received;
};

// Neither the host's updater nor the update policy ever answers. Closing the view must still
// end both waits, with the errors their holders handle; left suspended, their frames leak.
TEST_F(ModuleEntryTest, ClosingTheViewEndsTheWaitsNoOneAnswers)
{
    SilentServer silent;
    // the policy asks the backend address; the rest keep the stand-in
    qputenv("DAZZ_BACKEND_URL", silent.baseUrl().toUtf8());
    qputenv("DAZZ_AUTH_URL", (m_backend.baseUrl() + u"/identitytoolkit/v1"_s).toUtf8());
    qputenv("DAZZ_SECURE_TOKEN_URL", (m_backend.baseUrl() + u"/securetoken/v1"_s).toUtf8());
    for (const char *name :
         {"DAZZ_EVENT_COLLECTOR_URL", "DAZZ_REMOTE_CONFIG_URL", "DAZZ_FEATURE_FLAGS_URL"})
        qputenv(name, m_backend.baseUrl().toUtf8());
    // The results are kept alive here and left unanswered, so the updater's call stays pending
    // until the view closes.
    std::vector<std::unique_ptr<engine::MethodResult>> unanswered;
    engine::MethodChannel updater(m_bridge.hostSide(), desktopUpdaterChannelName());
    updater.setMethodCallHandler(
        [&unanswered](const engine::MethodCall &, std::unique_ptr<engine::MethodResult> result) {
            unanswered.push_back(std::move(result));
        });
    test::LogCapture logs;

    startModule();
    // Both waits must have begun before the view is closed, or there would be nothing to end and
    // nothing logged.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !unanswered.empty()
               && silent.received().contains("/api/desktop-updates/windows/policy");
    }));

    delete m_view.data();
    // The handler refers to the local vector, so it is taken off before the test returns.
    updater.setMethodCallHandler({});

    // Read without running the event loop again, so both messages must already have been logged by
    // now.
    const QString all = logs.all().join(u'\n');
    EXPECT_THAT(all.toStdString(), testing::HasSubstr("Desktop updater status failed"));
    EXPECT_THAT(all.toStdString(),
                testing::HasSubstr("Desktop update policy fetch failed: NetworkError"));
}

} // namespace
} // namespace dazz
