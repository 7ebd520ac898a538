/*
 * Drives NetworkHttpClient against a local test server with added routes, while its deadlines run
 * on a fake clock. Requests expected to finish go through send(), which runs the task to its end.
 * Those meant to hang or fail go through record(), which turns the result into an Outcome, and
 * waitUntil() processes events until a condition holds. The /stall route blocks its handler
 * threads at a Gate, so a test can know that a request has arrived and is still unanswered.
 */
#include "utils/http_client.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gmock/gmock.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>

#include "backend_context.h"
#include "backend_fixture.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "run_task.h"

using namespace dazz;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using backend::Json;
using testing::HasSubstr;
using testing::Not;

namespace {

// Holds the stalled route's handlers until the test opens it.
class Gate
{
public:
    // Runs on a server handler thread. The entry is counted before blocking, so entered() tells
    // the test that the request has arrived and not that it was answered.
    void pass()
    {
        ++m_entered;
        // wakes the test's event loop, which waits for this
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

    // Nothing closes the gate again, so handlers arriving later pass straight through. Setting
    // m_open under the lock keeps a waiter from missing the change between testing it and going to
    // sleep.
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

    int entered() const { return m_entered; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    // Atomic because handler threads raise it outside m_mutex while the test thread reads it.
    std::atomic<int> m_entered = 0;
};

// Processes events until `done`; false after a generous real-time ceiling (a hang, not a pause).
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer ceiling;
    ceiling.start();
    while (!done()) {
        if (ceiling.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

struct Outcome
{
    std::optional<HttpResponse> response;
    std::optional<QString> errorType;
    std::optional<QString> errorMessage;
    bool isTimeout = false;
    bool isNetwork = false;
    bool done = false;
};

// Starts running at the call, as QCoro tasks do, so tests hold the returned task and watch
// outcome, which must outlive it. done is set last, after a response or an Error; another kind of
// exception would skip it and stay in the task.
QCoro::Task<> record(QCoro::Task<HttpResponse> task, Outcome &outcome)
{
    try {
        outcome.response = co_await std::move(task);
    } catch (const Error &e) {
        outcome.errorType = e.typeName();
        outcome.errorMessage = e.message();
        outcome.isTimeout = dynamic_cast<const TimeoutError *>(&e) != nullptr;
        outcome.isNetwork = dynamic_cast<const NetworkError *>(&e) != nullptr;
    }
    outcome.done = true;
}

// The streamed send as a plain one, so that record() takes it.
QCoro::Task<HttpResponse> streamedAsResponse(QCoro::Task<HttpStreamed> task)
{
    const HttpStreamed streamed = co_await std::move(task);
    co_return HttpResponse{streamed.status, streamed.headers, {}, streamed.url};
}

void registerTestRoutes(backend::BackendContext &context, Gate &gate)
{
    auto &server = context.server();
    const auto echo = [](const httplib::Request &request, httplib::Response &response) {
        response.set_header("X-Reply", "yes");
        backend::sendJson(response,
                          Json{{"method", request.method},
                               {"body", request.body},
                               {"contentType", request.get_header_value("Content-Type")},
                               {"custom", request.get_header_value("X-Custom")}});
    };
    server.Get("/echo", echo);
    server.Post("/echo", echo);
    server.Put("/echo", echo);
    server.Patch("/echo", echo);
    server.Delete("/echo", echo);
    server.Get(R"(/status/(\d+))",
               [](const httplib::Request &request, httplib::Response &response) {
                   const int status = std::stoi(request.matches[1]);
                   backend::sendError(response, status, "NOPE");
               });
    server.Put("/raw", [](const httplib::Request &request, httplib::Response &response) {
        response.set_content(request.body, "application/octet-stream");
    });
    server.Get("/moved", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("/text");
    });
    server.Get("/text", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("plain words", "text/plain");
    });
    server.Get("/stall", [&gate](const httplib::Request &, httplib::Response &response) {
        gate.pass();
        response.set_content("late", "text/plain");
    });
}

class HttpClientTest : public testing::Test
{
protected:
    HttpClientTest()
        : m_backend(
            [this](backend::BackendContext &context) { registerTestRoutes(context, m_gate); })
    {
        m_network.setProxy(QNetworkProxy::NoProxy); // a proxy in the environment must not matter
    }

    // stopping the backend waits for its handlers, so the stalled ones go first
    void TearDown() override { m_gate.open(); }

    HttpResponse send(HttpRequest request)
    {
        return test::runTask(m_client.send(std::move(request)));
    }

    // Declared before the backend and so destroyed after it, because the /stall handler keeps a
    // reference to the gate.
    Gate m_gate;
    test::BackendFixture m_backend;
    test::FakeClock m_clock;
    QNetworkAccessManager m_network;
    NetworkHttpClient m_client{m_network, m_clock};
};

} // namespace

TEST_F(HttpClientTest, SendsEveryMethodWithHeadersAndJsonBody)
{
    const std::vector<std::pair<HttpMethod, std::string>> methods{
        {HttpMethod::Get, "GET"},
        {HttpMethod::Post, "POST"},
        {HttpMethod::Put, "PUT"},
        {HttpMethod::Patch, "PATCH"},
        {HttpMethod::Delete, "DELETE"},
    };
    for (const auto &[method, name] : methods) {
        SCOPED_TRACE(name);
        HttpRequest request{method, m_backend.url(u"/echo"_s), {}, {}};
        request.withHeader("X-Custom", "kit-42");
        // GET goes out without a body, which is why body and content type are checked for the
        // other methods alone.
        if (method != HttpMethod::Get)
            request.withJson(Json{{"name", "Sunset"}, {"bags", 3}});

        const HttpResponse response = send(request);
        EXPECT_EQ(response.status, 200);
        EXPECT_TRUE(response.isSuccess());
        // The route sets X-Reply and the test asks in lower case, so header lookup must ignore
        // case.
        EXPECT_EQ(response.header("x-reply"), "yes");
        EXPECT_THAT(response.header("Content-Type").toStdString(), HasSubstr("application/json"));
        const Json echoed = response.json();
        EXPECT_EQ(echoed["method"], name);
        EXPECT_EQ(echoed["custom"], "kit-42");
        if (method != HttpMethod::Get) {
            EXPECT_EQ(Json::parse(echoed["body"].get<std::string>()),
                      Json({{"name", "Sunset"}, {"bags", 3}}));
            EXPECT_EQ(echoed["contentType"], "application/json");
        }
    }
}

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerNotAnException)
{
    // These statuses come back as a response with isSuccess() false; if send() threw, the test
    // would end here. The body stays readable, so callers can get at the error message.
    for (const int status : {400, 401, 404, 409, 500, 503}) {
        SCOPED_TRACE(status);
        const HttpResponse response =
            send(HttpRequest::get(m_backend.url(u"/status/%1"_s.arg(status))));
        EXPECT_EQ(response.status, status);
        EXPECT_FALSE(response.isSuccess());
        EXPECT_EQ(response.json()["error"]["message"], "NOPE");
    }
}

TEST_F(HttpClientTest, RawBodyRoundTripsAndNonJsonBodyFailsToParse)
{
    // The length is given because the data starts with a zero byte, where a length taken from the
    // C string would be 0. Four escaped bytes plus the six of " photo" make 10.
    const QByteArray bytes("\x00\x01\xfe\xff photo", 10);
    const HttpResponse raw =
        send(HttpRequest::put(m_backend.url(u"/raw"_s)).withBody(bytes, "image/jpeg"));
    EXPECT_EQ(raw.status, 200);
    EXPECT_EQ(raw.body, bytes);

    const HttpResponse text = send(HttpRequest::get(m_backend.url(u"/text"_s)));
    EXPECT_EQ(text.body, "plain words");
    EXPECT_THROW(text.json(), InvalidResponseError);
}

TEST_F(HttpClientTest, StalledServerTimesOutAtTheDeadlineNotBefore)
{
    Outcome outcome;
    auto run = record(m_client.send(HttpRequest::get(m_backend.url(u"/stall"_s)).withTimeout(5s)),
                      outcome);
    // The clock moves once the request sits at the gate, so the deadline hits a server that has
    // taken the request and does not answer.
    ASSERT_TRUE(waitUntil([this] { return m_gate.entered() == 1; }));

    // This is 1 ms short of the 5 s limit. Processing events gives a timeout that fired too early
    // the chance to arrive before the check; the later 1 ms then reaches 5000.
    m_clock.advance(4999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome.done);

    m_clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&outcome] { return outcome.done; }));
    EXPECT_FALSE(outcome.response);
    EXPECT_EQ(outcome.errorType, u"HttpTimeoutError"_s);
    EXPECT_TRUE(outcome.isTimeout);
    EXPECT_FALSE(outcome.isNetwork);
    EXPECT_THAT(outcome.errorMessage->toStdString(), HasSubstr("/stall timed out after 5000 ms"));
    EXPECT_EQ(m_clock.pendingTimers(), 0U);
}

TEST_F(HttpClientTest, ClosedPortIsANetworkFailureNotATimeout)
{
    // Listening without a port lets the system pick a free one. It is read before close(), since
    // serverPort() gives 0 once the server no longer listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there now

    Outcome outcome;
    auto run = record(
        m_client.send(HttpRequest::get(QUrl(u"http://127.0.0.1:%1/health"_s.arg(port)))), outcome);
    ASSERT_TRUE(waitUntil([&outcome] { return outcome.done; }));
    EXPECT_EQ(outcome.errorType, u"NetworkError"_s);
    EXPECT_TRUE(outcome.isNetwork);
    EXPECT_FALSE(outcome.isTimeout);
    EXPECT_THAT(outcome.errorMessage->toStdString(), HasSubstr("ConnectionRefused"));
    EXPECT_EQ(m_clock.pendingTimers(), 0U); // the deadline went with the request
}

TEST_F(HttpClientTest, LogsMethodHostPathAndStatusButNoTokenOrQuery)
{
    test::LogCapture log;
    QUrl signedUrl = m_backend.url(u"/echo"_s);
    signedUrl.setQuery(u"X-Signature=abcdef0123&expires=99"_s);
    send(HttpRequest::post(signedUrl).withBearer(u"secret-token-123"_s).withJson(Json::object()));

    // This request is there to fail, so the error path is covered too. Its URL carries a password
    // and a signature besides the bearer token.
    QUrl closed(u"http://user:pw@127.0.0.1:1/private?X-Signature=abcdef0123"_s);
    Outcome failed;
    auto run =
        record(m_client.send(HttpRequest::get(closed).withBearer(u"secret-token-123"_s)), failed);
    ASSERT_TRUE(waitUntil([&failed] { return failed.done; }));

    // The error message is searched together with the log lines, because a caller may log or show
    // it and it must hold none of the secrets either.
    const QString all = log.all().join(u'\n') + u'\n' + failed.errorMessage.value_or(QString());
    EXPECT_THAT(all.toStdString(),
                HasSubstr(u"POST 127.0.0.1:%1/echo -> 200"_s.arg(m_backend.port()).toStdString()));
    EXPECT_THAT(all.toStdString(), HasSubstr("GET 127.0.0.1:1/private"));
    for (const char *secret : {"secret-token-123", "abcdef0123", "pw@"}) {
        SCOPED_TRACE(secret);
        EXPECT_THAT(all.toStdString(), Not(HasSubstr(secret)));
    }
}

TEST_F(HttpClientTest, StreamedBodyReportsEachChunkOnceTaken)
{
    QByteArray bytes(200'000, Qt::Uninitialized);
    // 65'536 leaves a remainder of 25 when divided by 251, so neighbouring chunks start at
    // different points of the pattern and a repeated or swapped chunk would show in the
    // comparison.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    HttpRequest request = HttpRequest::put(m_backend.url(u"/raw"_s));
    request.withBody(bytes, "application/octet-stream");
    std::vector<qint64> reports;
    request.onBodySent = [&reports](qint64 sent) { reports.push_back(sent); };
    const HttpResponse response = send(std::move(request));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, bytes);
    // These are totals so far, not chunk sizes: three full chunks of 65'536 make 196'608, and the
    // remaining 3'392 bytes bring it to 200'000.
    EXPECT_THAT(reports, testing::ElementsAre(65'536, 131'072, 196'608, 200'000));
}

TEST_F(HttpClientTest, RedirectIsAnsweredAsItIsWhenNotFollowed)
{
    HttpRequest request = HttpRequest::get(m_backend.url(u"/moved"_s));
    // send() takes the request by value, so this passes a copy and the same request can go out
    // again with following turned off.
    EXPECT_EQ(send(request).status, 200) << "followed by default";
    request.followRedirects = false;
    const HttpResponse response = send(request);
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location"), "/text");
}

// Qt deletes a reply that its network manager takes with it without finishing it, so only the
// client can end a send still waiting when it goes.
TEST_F(HttpClientTest, SendsStillWaitingEndWhenTheClientGoes)
{
    const std::vector<std::pair<const char *, bool>> cases{{"send", false}, {"streamed", true}};
    for (const auto &[name, streamed] : cases) {
        SCOPED_TRACE(name);
        auto network = std::make_unique<QNetworkAccessManager>();
        network->setProxy(QNetworkProxy::NoProxy);
        auto client = std::make_unique<NetworkHttpClient>(*network, m_clock);
        // The gate belongs to the fixture and keeps counting across cases: the first case waits
        // for 1, the second for 2.
        const int entered = m_gate.entered();
        HttpRequest request = HttpRequest::get(m_backend.url(u"/stall"_s));
        Outcome outcome;
        auto run = record(streamed ? streamedAsResponse(client->sendStreamed(request, {}))
                                   : client->send(request),
                          outcome);
        ASSERT_TRUE(waitUntil([&] { return m_gate.entered() == entered + 1; }));

        // No events are processed between the reset and the check, so the destructor itself has to
        // end the send. The network manager is still alive here and goes afterwards.
        client.reset();
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(outcome.errorType, u"NetworkError"_s);
        EXPECT_THAT(outcome.errorMessage->toStdString(), HasSubstr("/stall failed: the client"));
        EXPECT_EQ(m_clock.pendingTimers(), 0U);
        network.reset();
    }
}

TEST_F(HttpClientTest, ClosingEndsTheWaitingSendsAndRefusesLaterOnes)
{
    Outcome waiting;
    auto run = record(m_client.send(HttpRequest::get(m_backend.url(u"/stall"_s))), waiting);
    ASSERT_TRUE(waitUntil([this] { return m_gate.entered() == 1; }));

    m_client.close();
    // As with destruction, the waiting send has ended by the time close() returns.
    ASSERT_TRUE(waiting.done);
    EXPECT_TRUE(waiting.isNetwork);

    Outcome later;
    auto refused = record(m_client.send(HttpRequest::get(m_backend.url(u"/stall"_s))), later);
    // Already done without the event loop running, and the gate still counts 1 below, so the
    // request did not reach the server.
    EXPECT_TRUE(later.done) << "refused before any connection";
    EXPECT_TRUE(later.isNetwork);
    EXPECT_THAT(later.errorMessage->toStdString(), HasSubstr("the client was closed"));
    EXPECT_EQ(m_gate.entered(), 1);
}
