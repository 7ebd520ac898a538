/*
 * Checks RemoteConfigClient against a backend that serves remote_config.json from its data folder.
 * Values pass through stages: setDefaults gives the fallback, fetch() brings in a new set without
 * showing it, and activate() makes that set readable and tells whether there was one. Requests go
 * through RecordingHttpClient, so the length of its timeouts list is also the number of requests
 * sent. Clients from makeClient share one preference store and one clock, which lets a second
 * client play the part of the app after a restart.
 */
#include "utils/remote_config_client.h"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "backend_fixture.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "log_capture.h"
#include "run_task.h"
#include "utils/http_client.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// Passes requests on and remembers their deadlines.
class RecordingHttpClient final : public HttpClient
{
public:
    explicit RecordingHttpClient(HttpClient &inner)
        : m_inner(inner)
    {}

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // Has to come before the move below, which gives the request away. The task of the inner
        // client is returned as it is.
        timeouts.push_back(request.timeout);
        return m_inner.send(std::move(request));
    }

    std::vector<std::chrono::milliseconds> timeouts;

private:
    // Not owned; the inner client must outlive this one.
    HttpClient &m_inner;
};

// Defaults are strings even for switches: boolean() reads "false" here, while the backend may send
// a JSON true.
const RemoteConfigValues kDefaults{
    {u"version_nudge_update"_s, u"1.0.0"_s},
    {u"version_force_update"_s, u"1.0.0"_s},
    {u"photos_on_hetzner"_s, u"false"_s},
};

class RemoteConfigClientTest : public ::testing::Test
{
protected:
    std::unique_ptr<RemoteConfigClient> makeClient()
    {
        auto client =
            std::make_unique<RemoteConfigClient>(m_http, m_backend.baseUrl(), m_store, m_clock);
        client->setDefaults(kDefaults);
        return client;
    }

    void serve(const char *entries)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the next fetch. Calling serve again replaces the content.
        std::ofstream(m_backend.dataDir().toStdString() + "/remote_config.json") << entries;
    }

    BackendFixture m_backend;
    FakeClock m_clock;
    QNetworkAccessManager m_network;
    // Members are built in the order they are declared, so the network manager and the clock must
    // stand above this client, and this client above the recorder that wraps it.
    NetworkHttpClient m_networkClient{m_network, m_clock};
    RecordingHttpClient m_http{m_networkClient};
    InMemoryPreferences m_store;
};

TEST_F(RemoteConfigClientTest, DefaultsBeforeTheFetchThenFetchedValues)
{
    serve(R"({"version_nudge_update": "2.1.0", "photos_on_hetzner": true})");
    const auto client = makeClient();
    EXPECT_EQ(client->string(u"version_nudge_update"_s), u"1.0.0"_s);
    EXPECT_FALSE(client->boolean(u"photos_on_hetzner"_s));
    // A key with neither a default nor a fetched value gives an empty string, not an error.
    EXPECT_EQ(client->string(u"unknown"_s), QString());

    runTask(client->fetch());
    EXPECT_EQ(client->string(u"version_nudge_update"_s), u"1.0.0"_s); // not yet active
    EXPECT_TRUE(client->activate());
    EXPECT_EQ(client->string(u"version_nudge_update"_s), u"2.1.0"_s);
    // The fetched set does not name this key, so its default still shows through.
    EXPECT_EQ(client->string(u"version_force_update"_s), u"1.0.0"_s);
    EXPECT_TRUE(client->boolean(u"photos_on_hetzner"_s));
    EXPECT_FALSE(client->activate()); // nothing new fetched
    // A single request went out, with a deadline of 60 s.
    EXPECT_THAT(m_http.timeouts, ::testing::ElementsAre(60s));
}

TEST_F(RemoteConfigClientTest, FetchesAgainOnlyAfterTheMinimumInterval)
{
    const auto client = makeClient();
    runTask(client->fetch());
    m_clock.advance(3599s);
    runTask(client->fetch());
    EXPECT_EQ(m_http.timeouts.size(), 1u);

    // The interval holds across runs too.
    const auto restarted = makeClient();
    runTask(restarted->fetch());
    EXPECT_EQ(m_http.timeouts.size(), 1u);

    // 3599 s and this second make 3600 s since the first fetch. The skipped calls in between did
    // not start the interval anew.
    m_clock.advance(1s);
    runTask(restarted->fetch());
    EXPECT_EQ(m_http.timeouts.size(), 2u);
}

TEST_F(RemoteConfigClientTest, ActivatedValuesSurviveARestart)
{
    serve(R"({"version_force_update": "3.0.0"})");
    {
        // The inner scope destroys the first client, so the second can know the value only from
        // m_store. It never fetches.
        const auto client = makeClient();
        runTask(client->fetch());
        ASSERT_TRUE(client->activate());
    }
    const auto restarted = makeClient();
    EXPECT_EQ(restarted->string(u"version_force_update"_s), u"3.0.0"_s);
}

TEST_F(RemoteConfigClientTest, DamagedCacheFallsBackToDefaultsAndStillFetches)
{
    for (const QString &cached : {u"not json"_s, u"[1, 2]"_s, uR"({"a": {"nested": 1}})"_s}) {
        SCOPED_TRACE(cached.toStdString());
        // A new store for each case: with a shared one the second fetch would fall inside the
        // minimum interval, as the clock does not move here.
        InMemoryPreferences store;
        store.seed(u"remote_config_active"_s, cached);
        serve(R"({"version_nudge_update": "2.0.0"})");
        // Installed before the client is built, so that a warning given while it loads the cache
        // is caught too.
        LogCapture log;
        RemoteConfigClient client(m_http, m_backend.baseUrl(), store, m_clock);
        client.setDefaults(kDefaults);
        EXPECT_EQ(client.string(u"version_nudge_update"_s), u"1.0.0"_s);
        EXPECT_THAT(log.lines(LogLevel::Warning), ::testing::SizeIs(1));

        runTask(client.fetch());
        EXPECT_TRUE(client.activate());
        EXPECT_EQ(client.string(u"version_nudge_update"_s), u"2.0.0"_s);
    }
}

TEST_F(RemoteConfigClientTest, FailedFetchKeepsTheActiveValuesAndRetriesNextTime)
{
    serve(R"(["not", "an object"])");
    const auto client = makeClient();
    EXPECT_THROW(runTask(client->fetch()), InvalidResponseError);
    // The failed fetch left nothing behind to activate.
    EXPECT_FALSE(client->activate());
    EXPECT_EQ(client->string(u"version_nudge_update"_s), u"1.0.0"_s);

    serve(R"({"version_nudge_update": "2.2.0"})");
    runTask(client->fetch()); // a failure does not start the interval
    EXPECT_TRUE(client->activate());
    EXPECT_EQ(client->string(u"version_nudge_update"_s), u"2.2.0"_s);
}

TEST_F(RemoteConfigClientTest, BackendServesTheDefaultsWithoutAFile)
{
    const auto client = makeClient();
    runTask(client->fetch());
    // True although the values checked below equal the defaults, so the result does not mean that
    // a visible value changed.
    EXPECT_TRUE(client->activate());
    EXPECT_EQ(client->string(u"version_nudge_update"_s), u"1.0.0"_s);
    EXPECT_EQ(client->string(u"promotions_repo"_s), QString());
    EXPECT_FALSE(client->boolean(u"photos_on_hetzner"_s));
}

} // namespace
} // namespace dazz::test
