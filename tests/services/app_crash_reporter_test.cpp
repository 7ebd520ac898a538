/*
 * Posts crash reports through a scripted HTTP client and checks the envelopes that come out, then
 * repeats one report over a real connection to a loopback backend. The fixture keeps each request
 * in m_envelopes and each method call that reaches its default host handler in m_hostCalls.
 * Reports recorded on the test's own thread arrive before the recording call returns, so those
 * tests look at m_envelopes at once. Host channel calls, reports from a worker thread and real
 * network traffic need the event loop, which processUntil runs. Qt messages and escaped background
 * errors are tested after start(), while recordError is also used without it.
 */
#include "services/app_crash_reporter.h"

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QTimer>

#include "backend_context.h"
#include "backend_fixture.h"
#include "engine/message_bridge.h"
#include "engine/method_channel.h"
#include "fake_clock.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "storage.h"
#include "sync/client_identity.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/http_client.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using testing::ElementsAre;
using testing::SizeIs;

Q_DECLARE_LOGGING_CATEGORY(lcCrashTest)
Q_LOGGING_CATEGORY(lcCrashTest, "dazz.crash_test")

namespace dazz::test {
namespace {

const QString kDsnKey = u"a1f3c7e9b2d4068a1c3e5f7092b4d6e8"_s;

// Runs the event loop until `done` holds or a guard time passes; waits for deliveries, not
// for time.
bool processUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the timer's context object, so a guard that has not fired yet is dropped when
    // the loop is destroyed on return.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    poll.start(1);
    // A condition that already holds returns without entering the loop. Otherwise it is polled
    // every millisecond.
    if (!done())
        loop.exec();
    // Asked again because the loop also ends on the guard time; a timeout then shows up as false
    // in the caller's assertion.
    return done();
}

// The event item of an envelope body.
Json eventOf(const QByteArray &envelope)
{
    const QList<QByteArray> lines = envelope.split('\n');
    EXPECT_GE(lines.size(), 3);
    const Json item = Json::parse(lines.value(1).toStdString());
    EXPECT_EQ(item["type"], "event");
    return Json::parse(lines.value(2).toStdString());
}

TEST(CrashReleaseTest, AddsTheBuildNumberOnlyWhenKnown)
{
    const struct
    {
        PackageInfo package;
        QString release;
    } cases[] = {
        {{u"1.9.1"_s, u"125"_s}, u"dazzloom-windows@1.9.1+125"_s},
        {{u"1.9.1"_s, u""_s}, u"dazzloom-windows@1.9.1"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.release.toStdString());
        EXPECT_EQ(crashRelease(c.package), c.release);
    }
}

TEST(CrashDsnTest, FindsTheIngestAddress)
{
    // The user part of the address is the public key and the last path segment the project.
    // Whatever stands before that segment stays in front of "/api/", so /prefix/42 becomes
    // /prefix/api/42/envelope/.
    const auto dsn = CrashDsn::parse(u"https://"_s + kDsnKey + u"@o1.ingest.example/prefix/42"_s);
    ASSERT_TRUE(dsn);
    EXPECT_EQ(dsn->publicKey, kDsnKey);
    EXPECT_EQ(dsn->envelopeUrl.toString(), u"https://o1.ingest.example/prefix/api/42/envelope/"_s);

    // Among the rejected forms are an address without a key, a key of another shape, a scheme
    // other than HTTP and a path without a project.
    for (const QString &bad : QStringList{u""_s,
                                          u"https://o1.ingest.example/42"_s,
                                          u"https://ABC@o1.ingest.example/42"_s,
                                          u"ftp://"_s + kDsnKey + u"@host/42"_s,
                                          u"https://"_s + kDsnKey + u"@host/"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(CrashDsn::parse(bad));
    }
}

// Owns everything a reporter is wired to. Declaration order matters: the channel is built from the
// bridge, so the bridge must come first. Reporters are made inside the test bodies and therefore
// go away before these members do.
class AppCrashReporterTest : public testing::Test
{
protected:
    AppCrashReporterTest()
        : m_http([this](const HttpRequest &request) -> std::optional<HttpResponse> {
            m_envelopes.push_back(request);
            return jsonResponse("{}");
        })
        , m_hostChannel(m_bridge.hostSide(), crashReportingChannelName())
    {
        // Records the call and answers it with success. A test that needs other answers replaces
        // this handler, after which m_hostCalls no longer grows.
        m_hostChannel.setMethodCallHandler(
            [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
                m_hostCalls.push_back(call);
                result->success();
            });
    }

    std::unique_ptr<AppCrashReporter> makeReporter(const QString &dsn)
    {
        return std::make_unique<AppCrashReporter>(
            m_http, m_clock, dsn, PackageInfo{u"1.9.1"_s, u"125"_s}, &m_bridge.moduleSide());
    }

    // Plain http with a port and project 7. Nothing has to listen there, since the scripted client
    // takes the request.
    static QString loopbackDsn() { return u"http://"_s + kDsnKey + u"@127.0.0.1:9/7"_s; }

    // back() is undefined on an empty vector, so tests assert that an envelope arrived before they
    // call this.
    Json lastEvent() const { return eventOf(m_envelopes.back().body); }

    std::vector<HttpRequest> m_envelopes;
    ScriptedHttpClient m_http;
    FakeClock m_clock;
    engine::MessageBridge m_bridge;
    engine::MethodChannel m_hostChannel;
    std::vector<engine::MethodCall> m_hostCalls;
};

TEST_F(AppCrashReporterTest, RecordErrorSendsReasonAsMessageWithUserAndTag)
{
    auto reporter = makeReporter(loopbackDsn());
    reporter->setUserIdentifier(u"uid-ann"_s);
    reporter->setCustomKey(u"sync_mode"_s, u"powersync"_s);
    // The error text is split at the colon into exception type and value, while the third argument
    // becomes the event's message.
    reporter->recordError(u"ExportError: disk full"_s, u"inner()\nouter()"_s, u"stats recap"_s);

    ASSERT_THAT(m_envelopes, SizeIs(1));
    const HttpRequest &request = m_envelopes[0];
    EXPECT_EQ(request.url.toString(), u"http://127.0.0.1:9/api/7/envelope/"_s);
    const Json event = lastEvent();
    EXPECT_EQ(event["release"], "dazzloom-windows@1.9.1+125");
    EXPECT_EQ(event["message"]["formatted"], "stats recap");
    EXPECT_EQ(event["level"], "error");
    const Json &exception = event["exception"]["values"][0];
    EXPECT_EQ(exception["type"], "ExportError");
    EXPECT_EQ(exception["value"], "disk full");
    EXPECT_FALSE(exception.contains("mechanism"));
    // The stack text has the innermost call first, but the event lists frames from the outermost
    // inwards, so the order is reversed.
    const Json frames = Json::parse(R"json([{"function":"outer()"},{"function":"inner()"}])json");
    EXPECT_EQ(exception["stacktrace"]["frames"], frames);
    EXPECT_EQ(event["user"], Json({{"id", "uid-ann"}}));
    EXPECT_EQ(event["tags"], Json({{"sync_mode", "powersync"}}));
}

TEST_F(AppCrashReporterTest, RecordErrorWithoutAReasonSendsTheErrorAsMessage)
{
    auto reporter = makeReporter(loopbackDsn());
    // With no reason the whole error text, type included, stands in as the message.
    reporter->recordError(u"ExportError: disk full"_s, {}, QString());
    ASSERT_THAT(m_envelopes, SizeIs(1));
    EXPECT_EQ(lastEvent()["message"]["formatted"], "ExportError: disk full");
}

TEST_F(AppCrashReporterTest, UserAndTagReachTheHostChannel)
{
    auto reporter = makeReporter(QString()); // the channel does not depend on the DSN
    reporter->setUserIdentifier(u"uid-ann"_s);
    reporter->setCustomKey(u"sync_mode"_s, u"powersync"_s);
    reporter->setUserIdentifier(u"uid-ben"_s);
    // The calls come through the event loop, hence the wait. Setting a second user is a third call
    // of its own and does not replace the first one.
    ASSERT_TRUE(processUntil([this] { return m_hostCalls.size() == 3; }));

    using engine::MethodCall;
    using engine::ValueMap;
    EXPECT_THAT(
        m_hostCalls,
        ElementsAre(MethodCall{"setUser", ValueMap{{"id", "uid-ann"}}},
                    MethodCall{"setTag", ValueMap{{"key", "sync_mode"}, {"value", "powersync"}}},
                    MethodCall{"setUser", ValueMap{{"id", "uid-ben"}}}));
    EXPECT_TRUE(m_hostChannel.name().ends_with("/crash_reporting"));
}

TEST_F(AppCrashReporterTest, TakesTheDsnFromTheHost)
{
    const std::string dsn = loopbackDsn().toStdString();
    // Takes the place of the fixture's handler. The address is captured by value, so the handler
    // does not depend on the local string.
    m_hostChannel.setMethodCallHandler(
        [dsn](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
            if (call.method == "getDsn")
                result->success(engine::Value(dsn));
            else
                result->notImplemented();
        });
    EXPECT_EQ(test::runTask(hostCrashDsn(&m_bridge.moduleSide())), loopbackDsn());
    // a host without the channel, and no host at all, leave reporting off
    m_hostChannel.setMethodCallHandler({});
    EXPECT_EQ(test::runTask(hostCrashDsn(&m_bridge.moduleSide())), QString());
    EXPECT_EQ(test::runTask(hostCrashDsn(nullptr)), QString());
}

TEST_F(AppCrashReporterTest, EmptyDsnSendsNothing)
{
    auto reporter = makeReporter(QString());
    // Started on purpose: even with the Qt message handling requested, neither an explicit error
    // nor a warning may lead to a request.
    reporter->start();
    reporter->recordError(u"boom"_s, {}, u"reason"_s);
    qCWarning(lcCrashTest) << "a warning";
    EXPECT_FALSE(reporter->isSending());
    EXPECT_TRUE(m_envelopes.empty());
}

// Records what Qt's previous handler got, to show the reporter still prints.
QStringList &printedMessages()
{
    // A message handler is a plain function pointer and cannot carry state, so the list lives in a
    // static. It outlasts a single test and has to be cleared before use.
    static QStringList messages;
    return messages;
}

void recordingHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    printedMessages().append(message);
}

TEST_F(AppCrashReporterTest, QtWarningsArePrintedAndReportedAsHandled)
{
    printedMessages().clear();
    // Installed before start(), so that the reporter finds it as the previous handler and passes
    // messages on to it.
    const QtMessageHandler outer = qInstallMessageHandler(recordingHandler);
    {
        auto reporter = makeReporter(loopbackDsn());
        reporter->start();
        qCWarning(lcCrashTest) << "widget lost its parent";
        qCInfo(lcCrashTest) << "only printed";

        EXPECT_THAT(printedMessages(), ElementsAre(u"widget lost its parent"_s, u"only printed"_s));
        // Two messages were printed but only the warning was sent; info stays below the reporting
        // level.
        ASSERT_THAT(m_envelopes, SizeIs(1));
        const Json event = lastEvent();
        const Json &exception = event["exception"]["values"][0];
        EXPECT_EQ(exception["type"], "QtWarningMsg");
        EXPECT_EQ(exception["value"], "widget lost its parent");
        // Ordered JSON objects compare their keys in sequence too, so "type" has to come before
        // "handled" here.
        EXPECT_EQ(exception["mechanism"],
                  Json({{"type", AppCrashReporter::kQtMessageMechanism}, {"handled", true}}));
        EXPECT_EQ(event["contexts"][AppCrashReporter::kQtMessageContext]["library"],
                  "dazz.crash_test");
        EXPECT_FALSE(event.contains("message"));
        EXPECT_EQ(event["level"], "warning");

        qCCritical(lcCrashTest) << "no database";
        ASSERT_THAT(m_envelopes, SizeIs(2));
        EXPECT_EQ(lastEvent()["exception"]["values"][0]["type"], "QtCriticalMsg");
        EXPECT_EQ(lastEvent()["level"], "error");
    }
    // the reporter gave the previous handler back
    qCWarning(lcCrashTest) << "after";
    // The inner block has destroyed the reporter, so this message is printed but the count stays
    // at the two envelopes sent before.
    EXPECT_EQ(printedMessages().back(), u"after"_s);
    EXPECT_THAT(m_envelopes, SizeIs(2));
    // Handlers are global to the process; without this, later tests would keep writing into the
    // list.
    qInstallMessageHandler(outer);
}

QCoro::Task<> failingTask()
{
    // The co_return after the throw is never reached, but it makes the function a coroutine. The
    // exception is then stored in the task instead of leaving the call itself.
    throw Error(u"nobody waits for this"_s);
    co_return;
}

TEST_F(AppCrashReporterTest, ErrorEscapingBackgroundWorkIsReportedAsUnhandled)
{
    auto reporter = makeReporter(loopbackDsn());
    reporter->start();
    // Nobody awaits the task, so its error can only surface through the reporter. The description
    // given here ends up as "task" in the event's context.
    fireAndForget(failingTask(), u"photo cleanup"_s);

    ASSERT_THAT(m_envelopes, SizeIs(1));
    const Json event = lastEvent();
    const Json &exception = event["exception"]["values"][0];
    EXPECT_EQ(exception["value"], "nobody waits for this");
    EXPECT_EQ(exception["mechanism"],
              Json({{"type", AppCrashReporter::kBackgroundMechanism}, {"handled", false}}));
    EXPECT_EQ(event["contexts"][AppCrashReporter::kBackgroundMechanism]["task"], "photo cleanup");
}

TEST_F(AppCrashReporterTest, RecordErrorFromAWorkerThreadIsSentFromTheUiThread)
{
    auto reporter = makeReporter(loopbackDsn());
    std::thread worker([&] { reporter->recordError(u"boom"_s, {}, u"worker"_s); });
    // Joining first makes the next check meaningful: recordError has returned, yet nothing was
    // sent from the worker. The envelope appears only once this thread runs its event loop.
    worker.join();
    EXPECT_TRUE(m_envelopes.empty());
    ASSERT_TRUE(processUntil([this] { return !m_envelopes.empty(); }));
    EXPECT_EQ(lastEvent()["message"]["formatted"], "worker");
}

TEST(AppCrashReporterBackendTest, EnvelopeReachesALoopbackDsn)
{
    BackendFixture backend;
    FakeClock clock;
    QNetworkAccessManager network;
    NetworkHttpClient http(network, clock);
    const QString dsn = u"http://%1@127.0.0.1:%2/7"_s.arg(kDsnKey).arg(backend.port());
    // The null pointer means there is no host to talk to. The package has no build number, so the
    // release carries no "+" part.
    AppCrashReporter reporter(http, clock, dsn, PackageInfo{u"1.9.1"_s, u""_s}, nullptr);
    reporter.recordError(u"boom"_s, {}, u"stats recap"_s);

    const auto stored = [&backend] {
        return backend.context().storage().query(
            "SELECT project_id, public_key, event FROM crash_envelopes");
    };
    // Waits for the report to finish before querying, so the stored row can be read once instead
    // of polling the database.
    ASSERT_TRUE(processUntil([&] { return reporter.reportsInFlight() == 0; }));
    const auto rows = stored();
    ASSERT_THAT(rows, SizeIs(1));
    EXPECT_EQ(rows[0].text("project_id"), "7");
    EXPECT_EQ(rows[0].text("public_key"), kDsnKey.toStdString());
    const Json event = Json::parse(rows[0].text("event"));
    EXPECT_EQ(event["release"], "dazzloom-windows@1.9.1");
    EXPECT_EQ(event["message"]["formatted"], "stats recap");
}

} // namespace
} // namespace dazz::test
