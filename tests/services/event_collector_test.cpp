/*
 * Checks how EventCollector queues events, splits them into sessions and uploads them in batches.
 * An event goes from track into the queue, and a timer, a full batch, a lifecycle change or an
 * explicit flush sends it; failed batches return to the queue unless the server blames the client.
 * One fixture uploads over real HTTP through a gate that refuses or forwards, then reads the
 * batches back from the backend's storage. The other answers from a scripted client and looks at
 * the requests directly. Both use the fake clock, so delays and session limits pass only when a
 * test advances it.
 */
#include "services/event_collector.h"

#include <atomic>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "backend_context.h"
#include "backend_fixture.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "storage.h"
#include "utils/http_client.h"
#include "utils/json_preferences_store.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::ElementsAre;
using testing::SizeIs;

namespace dazz::test {
namespace {

// Lets a test make the collector endpoint answer with a status of its choosing, keeping the
// bodies it turned away.
struct EventsGate
{
    // The HTTP server runs its handlers on worker threads while the test changes the status from
    // its own, so both fields below are used under this lock.
    std::mutex mutex;
    int status = 0; // 0 lets requests through
    std::vector<Json> refused;

    void setStatus(int value)
    {
        const std::lock_guard lock(mutex);
        status = value;
    }

    // Returns a copy, so the caller can read it after the lock is gone.
    std::vector<Json> refusedBodies()
    {
        const std::lock_guard lock(mutex);
        return refused;
    }
};

// One request the backend stored.
struct StoredBatch
{
    // Parsed as ordered JSON, which keeps the keys in the order they were sent; the key order
    // assertions depend on that.
    Json body;
    // Empty when the backend stored the batch without a user.
    std::optional<std::string> uid;
    std::string userAgent;
    std::string acceptLanguage;

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Json &event : body["events"])
            result.push_back(event["name"].get<std::string>());
        return result;
    }

    std::vector<std::string> insertIds() const
    {
        std::vector<std::string> result;
        for (const Json &event : body["events"])
            result.push_back(event["insertId"].get<std::string>());
        return result;
    }
};

// Takes a pointer so that each call reads the token as it is then. The variable has to outlive the
// collector that calls this.
QCoro::Task<std::optional<QString>> tokenNow(const std::optional<QString> *token)
{
    co_return *token;
}

// Sleeps on the fake clock far beyond the ten seconds the collector waits, so the token arrives
// only after the upload has gone out.
QCoro::Task<std::optional<QString>> tokenAfterAnHour(Clock *clock)
{
    co_await clock->sleep(std::chrono::hours(1));
    co_return u"too-late"_s;
}

// The User-Agent and "app" assertions spell out these three values.
AppBuild fixedBuild()
{
    return AppBuild{u"1.9.1"_s, u"125"_s, u"10.0.22631"_s};
}

class EventCollectorBackendTest : public testing::Test
{
protected:
    // The setup callback captures this while the fixture is still being built. It only registers
    // handlers; they use m_gate and m_backend.port() later, when requests arrive.
    EventCollectorBackendTest()
        : m_backend([this](backend::BackendContext &context) {
            // One token maps to a user; every other token is rejected.
            context.setTokenVerifier([](std::string_view token) -> std::optional<std::string> {
                if (token == "token-of-ann")
                    return "uid-ann";
                return std::nullopt;
            });
            // the collector talks to the gate, which answers for the test or passes the
            // request on to the real route
            context.server().Post(
                "/gate/api/events",
                [this](const httplib::Request &request, httplib::Response &response) {
                    {
                        // The lock covers only the check and ends with this block, so setStatus is
                        // not held up while the request is forwarded. A refused request returns
                        // here and never reaches storage.
                        const std::lock_guard lock(m_gate.mutex);
                        if (m_gate.status != 0) {
                            m_gate.refused.push_back(Json::parse(request.body));
                            response.status = m_gate.status;
                            return;
                        }
                    }
                    httplib::Headers headers;
                    // Copies a header only if it is present, so that a missing Authorization stays
                    // missing instead of arriving empty.
                    for (const char *name : {"User-Agent", "Accept-Language", "Authorization"}) {
                        if (request.has_header(name))
                            headers.emplace(name, request.get_header_value(name));
                    }
                    // Calls the same server from inside one of its handlers, so a second worker
                    // has to be free to answer while this one waits.
                    httplib::Client client("127.0.0.1", m_backend.port());
                    const auto result =
                        client.Post("/api/events", headers, request.body, "application/json");
                    // If the inner call gets no answer, 599 reports a server error rather than a
                    // false success.
                    response.status = result ? result->status : 599;
                    if (result)
                        response.set_content(result->body, "application/json");
                });
        })
        , m_http(m_network, m_clock)
    {}

    // Without a token argument the provider is an empty function and uploads carry no user. The
    // collector appends /api/events to the base URL, so the /gate suffix leads to the route above.
    std::unique_ptr<EventCollector> makeCollector(PreferencesStore &store,
                                                  EventCollector::TokenProvider token = {})
    {
        EventCollector::Providers providers;
        providers.idToken = std::move(token);
        providers.appBuild = fixedBuild;
        providers.localeTag = [] { return u"de-DE"_s; };
        return std::make_unique<EventCollector>(
            m_http, m_backend.baseUrl() + u"/gate"_s, store, m_clock, std::move(providers));
    }

    std::vector<StoredBatch> storedBatches()
    {
        std::vector<StoredBatch> batches;
        for (const auto &row : m_backend.context().storage().query(
                 "SELECT body, uid, user_agent, accept_language FROM analytics_batches "
                 "ORDER BY id")) {
            // A NULL uid becomes nullopt, which keeps "no user" apart from an empty id.
            batches.push_back(
                StoredBatch{Json::parse(row.text("body")),
                            row.isNull("uid") ? std::nullopt : std::optional(row.text("uid")),
                            row.text("user_agent"),
                            row.text("accept_language")});
        }
        return batches;
    }

    // The range excludes its end: from 0 to 3 tracks e0, e1 and e2, each with its number as
    // property n.
    static void trackNumbered(EventCollector &collector, int from, int to)
    {
        for (int i = from; i < to; ++i)
            collector.track(u"e%1"_s.arg(i), {{u"n"_s, qint64(i)}});
    }

    // Declared before m_backend, whose handlers use it, so it is still there until the backend has
    // been destroyed.
    EventsGate m_gate;
    BackendFixture m_backend;
    FakeClock m_clock;
    QNetworkAccessManager m_network;
    NetworkHttpClient m_http;
    InMemoryPreferences m_store;
};

TEST_F(EventCollectorBackendTest, SendsSessionStartTwoSecondsAfterStart)
{
    auto collector = makeCollector(m_store);
    collector->start();
    collector->start(); // a second start does nothing
    m_clock.advance(1999ms);
    // One event, not two: the repeated start added no second session_start.
    EXPECT_EQ(collector->queuedCount(), 1u);

    m_clock.advance(1ms);
    // The timer has only begun the upload; flush waits until the real HTTP exchange is over, so
    // the storage can be read.
    runTask(collector->flush());

    const auto batches = storedBatches();
    ASSERT_THAT(batches, SizeIs(1));
    const StoredBatch &batch = batches[0];
    EXPECT_THAT(batch.names(), ElementsAre("session_start"));
    EXPECT_EQ(batch.userAgent, "DazzLoom/1.9.1 (windows 10.0.22631)");
    EXPECT_EQ(batch.acceptLanguage, "de-DE");
    EXPECT_EQ(batch.uid, std::nullopt);

    std::vector<std::string> keys;
    for (const auto &[key, value] : batch.body.items())
        keys.push_back(key);
    // The order matters here too, not just the set of keys.
    EXPECT_THAT(keys, ElementsAre("surface", "sessionId", "deviceId", "consent", "app", "events"));
    EXPECT_EQ(batch.body["surface"], "windows");
    EXPECT_EQ(batch.body["sessionId"], collector->sessionId().toStdString());
    EXPECT_EQ(batch.body["consent"], Json({{"analytics", true}}));
    EXPECT_EQ(batch.body["app"].dump(),
              R"({"version":"1.9.1","build":"125","osVersion":"10.0.22631"})");

    const Json &event = batch.body["events"][0];
    std::vector<std::string> eventKeys;
    for (const auto &[key, value] : event.items())
        eventKeys.push_back(key);
    EXPECT_THAT(eventKeys, ElementsAre("name", "time", "path", "properties", "insertId"));
    EXPECT_EQ(event["time"], 1'700'000'000'000);
    EXPECT_EQ(event["path"], "");
    EXPECT_EQ(event["properties"], Json::object());
    EXPECT_THAT(event["insertId"].get<std::string>(), testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_THAT(batch.body["sessionId"].get<std::string>(),
                testing::MatchesRegex("s-[0-9a-f]{32}"));
    EXPECT_THAT(batch.body["deviceId"].get<std::string>(),
                testing::MatchesRegex("did-[0-9a-f]{32}"));
}

TEST_F(EventCollectorBackendTest, UploadsAtMostTwentyFiveEventsOfOneSessionPerRequest)
{
    auto collector = makeCollector(m_store);
    // Refusing uploads lets the queue grow past one batch, since events of a 503 go back into it.
    m_gate.setStatus(503);
    collector->start();
    trackNumbered(*collector, 0, 29); // with session_start: 30 events of session A
    runTask(collector->flush());
    // Taken before the pause, because the next tracked event replaces the session id.
    const QString sessionA = collector->sessionId();
    m_clock.advance(30min);
    trackNumbered(*collector, 29, 33); // with session_start: 5 events of session B
    runTask(collector->flush());
    // 30 events of session A and 5 of session B, none lost to the refusals.
    ASSERT_EQ(collector->queuedCount(), 35u);

    m_gate.setStatus(0);
    runTask(collector->flush());

    const auto batches = storedBatches();
    // The 30 events of A go out as 25 and 5. The 5 of B would fit into the second request, but a
    // request holds one session, so they form a third.
    ASSERT_THAT(batches, SizeIs(3));
    EXPECT_THAT(batches[0].body["events"], SizeIs(25));
    EXPECT_THAT(batches[1].body["events"], SizeIs(5));
    EXPECT_THAT(batches[2].names(), ElementsAre("session_start", "e29", "e30", "e31", "e32"));
    EXPECT_EQ(batches[0].body["sessionId"], sessionA.toStdString());
    EXPECT_EQ(batches[1].body["sessionId"], sessionA.toStdString());
    EXPECT_EQ(batches[2].body["sessionId"], collector->sessionId().toStdString());
    EXPECT_NE(sessionA, collector->sessionId());
    EXPECT_EQ(batches[0].names().front(), "session_start");
    // The first batch holds session_start and e0 to e23, which leaves e24 to e28 for the second.
    EXPECT_EQ(batches[1].names().back(), "e28");
    EXPECT_EQ(collector->queuedCount(), 0u);
}

TEST_F(EventCollectorBackendTest, TwentyFifthQueuedEventUploadsAtOnce)
{
    auto collector = makeCollector(m_store);
    collector->start();
    // With session_start this makes 24, one short of a full batch, so nothing is sent yet.
    trackNumbered(*collector, 0, 23);
    EXPECT_EQ(collector->queuedCount(), 24u);
    trackNumbered(*collector, 23, 24); // the 25th, without any time passing
    // Zero although no answer can have come yet: events leave the queue when their upload starts,
    // and return only if it fails.
    EXPECT_EQ(collector->queuedCount(), 0u);
    // Joins the upload already running and finds nothing more to send, hence a single batch.
    runTask(collector->flush());
    EXPECT_THAT(storedBatches(), SizeIs(1));
}

TEST_F(EventCollectorBackendTest, ClientErrorDropsTheBatch)
{
    auto collector = makeCollector(m_store);
    m_gate.setStatus(400);
    collector->start();
    collector->track(u"lost"_s, {});
    runTask(collector->flush());
    // A 400 says that the same body would fail again, so both session_start and "lost" are given
    // up.
    EXPECT_EQ(collector->queuedCount(), 0u);

    m_gate.setStatus(0);
    collector->track(u"kept"_s, {});
    runTask(collector->flush());
    const auto batches = storedBatches();
    ASSERT_THAT(batches, SizeIs(1));
    // The session goes on, so the dropped session_start is not made again.
    EXPECT_THAT(batches[0].names(), ElementsAre("kept"));
}

TEST_F(EventCollectorBackendTest, ServerErrorResendsTheSameEventsAtTheNextFlush)
{
    auto collector = makeCollector(m_store);
    m_gate.setStatus(503);
    collector->start();
    collector->track(u"first"_s, {{u"step"_s, u"one"_s}});
    runTask(collector->flush());
    ASSERT_THAT(m_gate.refusedBodies(), SizeIs(1));
    // session_start and "first" are back in the queue, ahead of whatever is tracked next.
    EXPECT_EQ(collector->queuedCount(), 2u);

    m_gate.setStatus(0);
    collector->track(u"second"_s, {});
    m_clock.advance(2s); // the timer the new event started is the next flush
    runTask(collector->flush());

    const auto batches = storedBatches();
    ASSERT_THAT(batches, SizeIs(1));
    EXPECT_THAT(batches[0].names(), ElementsAre("session_start", "first", "second"));
    // Wraps the refused body so that insertIds can be used on it; the other fields are not needed.
    const StoredBatch refused{m_gate.refusedBodies()[0], {}, {}, {}};
    const auto resent = batches[0].insertIds();
    // Equal ids show that the events were kept as they were and not built anew for the second
    // attempt.
    EXPECT_THAT(refused.insertIds(), ElementsAre(resent[0], resent[1]));
    EXPECT_EQ(batches[0].body["events"][1]["properties"], Json({{"step", "one"}}));
}

TEST_F(EventCollectorBackendTest, KeepsTheNewestFiveHundredEventsWhileTheServerFails)
{
    auto collector = makeCollector(m_store);
    m_gate.setStatus(503);
    collector->start();
    // 601 events with session_start. The cap of 500 drops the oldest 101: session_start and e0 to
    // e99.
    trackNumbered(*collector, 0, 600);
    runTask(collector->flush());
    EXPECT_EQ(collector->queuedCount(), 500u);

    m_gate.setStatus(0);
    runTask(collector->flush());
    const auto batches = storedBatches();
    // 500 events at 25 per request make 20 requests, from e100 to e599.
    ASSERT_THAT(batches, SizeIs(20));
    EXPECT_EQ(batches.front().names().front(), "e100");
    EXPECT_EQ(batches.back().names().back(), "e599");
}

TEST_F(EventCollectorBackendTest, SendsTheSignedInUsersTokenOnly)
{
    std::optional<QString> token;
    // The lambda refers to the local token, so each assignment below takes effect at the next
    // flush.
    auto collector = makeCollector(m_store, [&token] { return tokenNow(&token); });
    collector->start();
    runTask(collector->flush());
    token = u"token-of-ann"_s;
    collector->track(u"signed_in"_s, {});
    runTask(collector->flush());
    // An empty token leads to a batch without a user, just like no token at all.
    token = u""_s;
    collector->track(u"empty_token"_s, {});
    runTask(collector->flush());

    const auto batches = storedBatches();
    ASSERT_THAT(batches, SizeIs(3));
    EXPECT_EQ(batches[0].uid, std::nullopt);
    EXPECT_EQ(batches[1].uid, "uid-ann");
    EXPECT_EQ(batches[2].uid, std::nullopt);
}

TEST_F(EventCollectorBackendTest, DeviceIdSurvivesARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"preferences.json"_s);
    std::string firstId;
    {
        // This scope destroys the first collector and then its store, so the second pair can know
        // the id only from the file.
        JsonPreferencesStore store(file);
        runTask(store.load());
        auto collector = makeCollector(store);
        collector->start();
        runTask(collector->flush());
        firstId = storedBatches().at(0).body["deviceId"].get<std::string>();
    }
    JsonPreferencesStore store(file);
    runTask(store.load());
    // Checked before the second collector exists, so the id cannot be a new one that it made.
    EXPECT_EQ(store.stringValue(EventCollector::kDeviceIdKey), QString::fromStdString(firstId));
    auto collector = makeCollector(store);
    collector->start();
    runTask(collector->flush());
    const auto batches = storedBatches();
    ASSERT_THAT(batches, SizeIs(2));
    EXPECT_EQ(batches[1].body["deviceId"], firstId);
    // The device id lasts, while each collector begins a session of its own.
    EXPECT_NE(batches[1].body["sessionId"], batches[0].body["sessionId"]);
}

// Without a server: sessions, the queue and the timer.
class EventCollectorTest : public testing::Test
{
protected:
    // Records each body in sending order and answers at once. A test that sets another handler
    // leaves m_bodies empty and has to look at m_http.requests() instead.
    EventCollectorTest()
        : m_http([this](const HttpRequest &request) -> std::optional<HttpResponse> {
            m_bodies.push_back(Json::parse(request.body.toStdString()));
            return jsonResponse("{}", m_status);
        })
    {}

    std::unique_ptr<EventCollector> makeCollector(EventCollector::Providers providers = {})
    {
        // Fills in only the build; the other providers stay empty unless the test sets them.
        if (!providers.appBuild)
            providers.appBuild = fixedBuild;
        return std::make_unique<EventCollector>(
            m_http, u"http://127.0.0.1:9"_s, m_store, m_clock, std::move(providers));
    }

    // Joins the events of all requests into one list, so it shows their order but not how they
    // were batched.
    std::vector<std::string> sentNames() const
    {
        std::vector<std::string> names;
        for (const Json &body : m_bodies) {
            for (const Json &event : body["events"])
                names.push_back(event["name"].get<std::string>());
        }
        return names;
    }

    // Declared before m_http, whose handler uses this and m_bodies.
    int m_status = 200;
    std::vector<Json> m_bodies;
    ScriptedHttpClient m_http;
    FakeClock m_clock;
    InMemoryPreferences m_store;
};

TEST_F(EventCollectorTest, SessionEndsAfterThirtyMinutesOfMonotonicTime)
{
    auto collector = makeCollector();
    collector->start();
    const QString first = collector->sessionId();

    // Also lets the two-second timer fire, which sends session_start in a request of its own.
    m_clock.advance(29min);
    collector->track(u"same"_s, {});
    EXPECT_EQ(collector->sessionId(), first);

    // a wall clock moved by hours is no inactivity
    m_clock.setNow(m_clock.now() + 5h);
    collector->track(u"after_clock_change"_s, {});
    EXPECT_EQ(collector->sessionId(), first);

    // Exactly thirty minutes after the last event is already enough to end the session.
    m_clock.advance(30min);
    collector->track(u"later"_s, {});
    EXPECT_NE(collector->sessionId(), first);
    runTask(collector->flush());
    EXPECT_THAT(
        sentNames(),
        ElementsAre("session_start", "same", "after_clock_change", "session_start", "later"));
    std::vector<std::string> sessions;
    for (const Json &body : m_bodies)
        sessions.push_back(body["sessionId"].get<std::string>());
    // Three requests: session_start alone, then "same" with "after_clock_change", both sent for
    // the first session, then session_start with "later" for the new one.
    EXPECT_THAT(sessions,
                ElementsAre(first.toStdString(),
                            first.toStdString(),
                            collector->sessionId().toStdString()));
}

TEST_F(EventCollectorTest, LifecycleFlushesAndResumingLateStartsASession)
{
    auto collector = makeCollector();
    collector->start();
    collector->onLifecycleChanged(AppLifecycleState::Paused);
    // No waiting is needed, because the scripted client answers within the call.
    EXPECT_THAT(m_bodies, SizeIs(1));
    const QString first = collector->sessionId();

    m_clock.advance(10min);
    collector->onLifecycleChanged(AppLifecycleState::Resumed);
    // Ten minutes are too short for a new session, so resuming queued no session_start.
    EXPECT_EQ(collector->queuedCount(), 0u);

    // The second resume comes thirty minutes after the first and forty after the start, so the
    // session has ended. Resuming opens the next one by itself, without a tracked event.
    m_clock.advance(30min);
    collector->onLifecycleChanged(AppLifecycleState::Resumed);
    EXPECT_NE(collector->sessionId(), first);
    collector->onLifecycleChanged(AppLifecycleState::Hidden);
    EXPECT_THAT(sentNames(), ElementsAre("session_start", "session_start"));
}

TEST_F(EventCollectorTest, EmptyNameChangesNothing)
{
    auto collector = makeCollector();
    collector->track(QString(), {{u"a"_s, qint64(1)}});
    EXPECT_EQ(collector->queuedCount(), 0u);
    // The name is checked before anything else happens: no session was opened and no upload
    // scheduled.
    EXPECT_EQ(m_clock.pendingTimers(), 0u);
    collector->track(u"first"_s, {}); // the first real event still opens the session
    // Two events, because track opens a session even when start was never called.
    EXPECT_EQ(collector->queuedCount(), 2u);
}

TEST_F(EventCollectorTest, FirstEventAfterAFlushSetsTheDeadline)
{
    auto collector = makeCollector();
    collector->start();
    m_clock.advance(1500ms);
    collector->track(u"within"_s, {}); // the pending timer keeps its deadline
    // 1500 and 500 ms add up to two seconds after session_start. If "within" had restarted the
    // timer, nothing would be sent before 3500 ms.
    m_clock.advance(500ms);
    EXPECT_THAT(m_bodies, SizeIs(1));
    EXPECT_THAT(sentNames(), ElementsAre("session_start", "within"));
}

TEST_F(EventCollectorTest, FlushesDuringADrainShareIt)
{
    m_http.setHandler({}); // every request waits until released
    auto collector = makeCollector();
    collector->start();
    bool firstDone = false;
    bool secondDone = false;
    // Takes its pointers as parameters, which are copied into the coroutine; captures would live
    // in the lambda object instead.
    auto first = [](EventCollector *c, bool *done) -> QCoro::Task<> {
        co_await c->flush();
        *done = true;
    };
    auto one = first(collector.get(), &firstDone);
    collector->track(u"meanwhile"_s, {});
    auto two = first(collector.get(), &secondDone);
    // The second flush joins the running drain instead of sending "meanwhile" in parallel.
    EXPECT_EQ(m_http.pendingCount(), 1u);

    m_http.release(jsonResponse("{}")); // the drain picks up "meanwhile" in the same run
    // The first answer only frees the drain to send "meanwhile"; both callers wait until the queue
    // is empty.
    EXPECT_FALSE(firstDone);
    EXPECT_EQ(m_http.requests().size(), 2u);
    m_http.release(jsonResponse("{}"));
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(secondDone);
    // The second flush caused no third request once the shared drain was over.
    EXPECT_EQ(m_http.requests().size(), 2u);
}

TEST_F(EventCollectorTest, LateTokenIsWaitedForTenSecondsAtMost)
{
    EventCollector::Providers providers;
    providers.idToken = [this] { return tokenAfterAnHour(&m_clock); };
    m_http.setHandler([](const HttpRequest &) { return std::optional(jsonResponse("{}")); });
    auto collector = makeCollector(std::move(providers));
    collector->start();
    auto flushing = collector->flush();
    // The upload is held back while the token is awaited.
    EXPECT_TRUE(m_http.requests().empty());
    m_clock.advance(10s);
    ASSERT_EQ(m_http.requests().size(), 1u);
    // The batch goes out without a user instead of being lost. Header names ignore case, so they
    // are compared in lower case.
    for (const auto &[name, value] : m_http.requests()[0].headers)
        EXPECT_NE(name.toLower(), "authorization");
    m_clock.advance(1h); // the abandoned token request finishes harmlessly
}

TEST_F(EventCollectorTest, NetworkFailureKeepsTheBatch)
{
    m_http.setHandler([](const HttpRequest &) -> std::optional<HttpResponse> {
        // A failure without any status arrives as an exception, and session_start still has to
        // return to the queue.
        throw NetworkError(u"refused"_s, QNetworkReply::ConnectionRefusedError);
    });
    auto collector = makeCollector();
    collector->start();
    runTask(collector->flush());
    EXPECT_EQ(collector->queuedCount(), 1u);
}

TEST_F(EventCollectorTest, DeviceIdIsMadeOnceAndStored)
{
    const QString id = runTask(EventCollector::storedDeviceId(m_store));
    EXPECT_TRUE(id.startsWith(u"did-"_s));
    EXPECT_EQ(runTask(EventCollector::storedDeviceId(m_store)), id);
    // A single entry: the second call found the stored id and wrote nothing.
    EXPECT_EQ(m_store.writtenKeys(), QStringList{EventCollector::kDeviceIdKey});
}

} // namespace
} // namespace dazz::test
