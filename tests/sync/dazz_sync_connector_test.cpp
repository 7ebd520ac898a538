/*
 * Tests the sync connector and its neighbours against an HTTP backend running in the test process.
 * The fixture's own connector uploads to a scripted route that records requests and gives canned
 * answers; tests that need real syncing build connectors on the plain base URL, so two databases
 * act as two devices. Retry delays and deadlines run on a fake clock: a test waits for a state
 * with pumpUntil, settles, and only then moves the clock. Route handlers run on the server's
 * threads, hence the mutexes and atomics they share with the tests.
 */
#include "sync/dazz_sync_connector.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "backend_context.h"
#include "backend_fixture.h"
#include "fake_auth.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "run_task.h"
#include "sync/client_identity.h"
#include "sync/sync_database.h"
#include "sync/sync_database_service.h"
#include "sync/sync_errors.h"
#include "sync_test_support.h"

using namespace dazz;
using namespace dazz::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The stand-in takes FakeAuth's tokens, "token-<uid>-<n>", as signed in as <uid>.
void acceptFakeAuthTokens(backend::BackendContext &context)
{
    context.setTokenVerifier([](std::string_view token) -> std::optional<std::string> {
        if (!token.starts_with("token-"))
            return std::nullopt;
        const std::string rest(token.substr(6));
        // Cuts at the last dash, so a uid may contain dashes itself: "token-u1-1" leaves "u1-1"
        // here and gives "u1". With no dash left, the whole rest is the uid.
        return rest.substr(0, rest.rfind('-'));
    });
}

// Answers /scripted/api/sync/upload from a list of canned answers and records each request.
struct ScriptedUpload
{
    struct Answer
    {
        int status;
        std::string body;
    };

    struct Seen
    {
        std::string authorization;
        ordered_json body;
    };

    // An answer comes from `decide` if it is set, otherwise from the front of `answers`. Once that
    // list is empty, a batch is accepted with no errors, so a test scripts only the answers that
    // matter to it.
    void install(backend::BackendContext &context)
    {
        context.server().Post("/scripted/api/sync/upload",
                              [this](const httplib::Request &request, httplib::Response &response) {
                                  // Held for the whole handler, `decide` included, because the
                                  // test thread may read `seen` through requests() at the same
                                  // time.
                                  const std::lock_guard lock(mutex);
                                  seen.push_back({request.get_header_value("authorization"),
                                                  ordered_json::parse(request.body)});
                                  Answer answer{200, R"({"errors":[]})"};
                                  if (decide) {
                                      // The batch was recorded just above, so `decide` judges the
                                      // same parsed body that the test later finds in `seen`.
                                      answer = decide(seen.back().body);
                                  } else if (!answers.empty()) {
                                      answer = answers.front();
                                      answers.pop_front();
                                  }
                                  response.status = answer.status;
                                  response.set_content(answer.body, "application/json");
                              });
        // large enough for the connector's 4 MB batches
        context.limitBody("/scripted", std::size_t{16} << 20);
        acceptFakeAuthTokens(context);
    }

    // For tests that poll while a connected database uploads in the background. Those that read
    // `seen` directly do it when no upload is running, after uploadData() has returned or the
    // retry has succeeded.
    std::size_t requests()
    {
        const std::lock_guard lock(mutex);
        return seen.size();
    }

    std::mutex mutex;
    // answers each batch when set, instead of the list
    std::function<Answer(const ordered_json &body)> decide;
    std::deque<Answer> answers;
    std::vector<Seen> seen;
};

class DazzSyncConnectorTest : public testing::Test
{
protected:
    DazzSyncConnectorTest()
        : m_backend([this](backend::BackendContext &context) { m_script.install(context); })
        , m_http(m_network, m_clock)
    {}

    void SetUp() override
    {
        m_db = openDatabase(u"a"_s);
        m_connector = makeConnector(m_backend.baseUrl() + u"/scripted"_s);
    }

    void TearDown() override
    {
        // `m_other` is opened by the two-device tests alone, so it is often null here.
        for (auto *db : {&m_db, &m_other}) {
            if (!*db)
                continue;
            runTask((*db)->close());
            // The fixture's own reference has to go before the wait, or the weak pointer could
            // never expire. Waiting lets the remaining owners finish while the clock, the HTTP
            // client and the auth object still exist; those go only after TearDown().
            const std::weak_ptr<SyncDatabase> weak = *db;
            db->reset();
            pumpUntil([&] { return weak.expired(); });
        }
    }

    // Each name is a file of its own in the temporary folder, so "a" and "b" are separate devices
    // that share one clock.
    std::shared_ptr<SyncDatabase> openDatabase(const QString &name)
    {
        return runTask(SyncDatabase::open(
            m_dir.filePath(name + u".db"_s), dazzSyncSchema(), SyncDatabaseOptions{&m_clock}));
    }

    // `backendUrl` is where uploads go; the second setting, the endpoint handed out with the
    // credentials, stays the plain base URL. The reporter captures the fixture, so a connector
    // must not report after the fixture is gone.
    std::shared_ptr<DazzSyncConnector> makeConnector(const QString &backendUrl)
    {
        return std::make_shared<DazzSyncConnector>(
            u"u1"_s,
            SyncConnectorSettings{backendUrl, m_backend.baseUrl()},
            m_auth,
            m_http,
            m_identity,
            [this](const QString &error, const QString &stack, const QString &reason) {
                m_reports.push_back({error, stack, reason});
            });
    }

    // Writes all rows in one transaction. Ids are padded to three digits, so row 7 is "t007" and
    // the tests can name an entry by its place in the queue.
    void queueTags(int count)
    {
        auto body = [count](SqlTransaction &tx) -> QCoro::Task<> {
            for (int i = 0; i < count; ++i) {
                const SqlParams params{u"t%1"_s.arg(i, 3, 10, QLatin1Char('0'))};
                co_await tx.execute(u"INSERT INTO tags (id, label) VALUES (?, 'x')"_s, params);
            }
        };
        runTask(m_db->writeTransaction(body));
    }

    // Brings the database to rest before a test moves the clock or counts requests. Without it the
    // clock could move before the work that follows an answer, such as starting the retry delay,
    // has run.
    void settle()
    {
        pumpUntil([this] { return m_db->sql().busyCount() == 0; });
        drainEvents();
    }

    QTemporaryDir m_dir;
    // Must stay above `m_backend`: members are built in this order and destroyed in reverse, so
    // the script is there when the routes are installed and outlives the server threads that call
    // into it.
    ScriptedUpload m_script;
    BackendFixture m_backend;
    // Deadlines and retry delays. Tests move it on purpose only: moved while they wait for the
    // stand-in, it runs out the downloads' and uploads' deadlines on a busy machine.
    FakeClock m_clock;
    QNetworkAccessManager m_network;
    // Refers to the network manager and the clock, so both have to be declared before it.
    NetworkHttpClient m_http;
    FakeAuth m_auth{u"u1"_s};
    ClientIdentity m_identity{[]() -> QCoro::Task<std::optional<PackageInfo>> {
        co_return PackageInfo{u"1.9.1"_s, u"125"_s};
    }};
    std::vector<std::array<QString, 3>> m_reports;
    std::shared_ptr<SyncDatabase> m_db;
    std::shared_ptr<SyncDatabase> m_other;
    std::shared_ptr<DazzSyncConnector> m_connector;
};

TEST_F(DazzSyncConnectorTest, SendsTheQueueInOrderedBatchesOfFifty)
{
    queueTags(120);
    runTask(m_connector->uploadData(*m_db));
    ASSERT_EQ(m_script.seen.size(), 3U);
    std::vector<std::size_t> sizes;
    for (const auto &seen : m_script.seen)
        sizes.push_back(seen.body["batch"].size());
    // 120 queued entries make two full batches of 50 and a rest of 20. The ids checked below show
    // that no entry is skipped or repeated where one batch ends and the next begins.
    EXPECT_THAT(sizes, ElementsAre(50U, 50U, 20U));
    EXPECT_EQ(m_script.seen[0].body["batch"][0]["id"], "t000");
    EXPECT_EQ(m_script.seen[1].body["batch"][0]["id"], "t050");
    EXPECT_EQ(m_script.seen[2].body["batch"][19]["id"], "t119");
    // The insert set the label alone, yet the unset columns are sent as explicit nulls.
    // ordered_json keeps objects as ordered lists, so this comparison also fixes the order of the
    // keys.
    EXPECT_EQ(m_script.seen[0].body["batch"][0],
              (ordered_json{{"op", "PUT"},
                            {"table", "tags"},
                            {"id", "t000"},
                            {"data",
                             {{"label", "x"},
                              {"color", nullptr},
                              {"description", nullptr},
                              {"position", nullptr}}}}));
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
}

TEST_F(DazzSyncConnectorTest, AnEmptyQueueReadsNoTokenAndSendsNothing)
{
    runTask(m_connector->uploadData(*m_db));
    // The queue is looked at before the token is asked for, so an idle sync costs no auth call.
    EXPECT_EQ(m_auth.tokenCalls, 0);
    EXPECT_EQ(m_script.requests(), 0U);
}

TEST_F(DazzSyncConnectorTest, ADeleteEntryHasNoData)
{
    runTask(m_db->execute(u"INSERT INTO tags (id, label) VALUES ('gone', 'x')"_s));
    // Takes the insert off the queue without sending it, so that the delete below is the only
    // entry left to upload.
    runTask(m_db->completeBatch(*runTask(m_db->nextCrudBatch(10))));
    runTask(m_db->execute(u"DELETE FROM tags WHERE id = 'gone'"_s));
    runTask(m_connector->uploadData(*m_db));
    ASSERT_EQ(m_script.seen.size(), 1U);
    // The key "data" is missing altogether, not null. The extra pair of braces makes the batch an
    // array holding one object.
    EXPECT_EQ(m_script.seen[0].body,
              (ordered_json{{"batch", {{{"op", "DELETE"}, {"table", "tags"}, {"id", "gone"}}}}}));
}

TEST_F(DazzSyncConnectorTest, AFailureStatusKeepsTheBatchAndIsRetriedWithANewToken)
{
    // The one scripted answer; the retry finds the list empty and is accepted by default.
    m_script.answers.push_back({500, "backend down"});
    queueTags(1);
    // A connected database uploads and retries by itself, so the failure shows up in the status,
    // where a direct uploadData() call would throw it to the test.
    runTask(m_db->connect(m_connector, 5s));
    pumpUntil([&] { return m_db->currentStatus().uploadError != nullptr; });
    try {
        std::rethrow_exception(m_db->currentStatus().uploadError);
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.message(), u"sync/upload responded 500: backend down"_s);
        EXPECT_EQ(e.status(), 500);
    }
    settle();
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 1);
    // The retry delay is 5 s. At 4.9 s nothing may have been sent, and the last 100 ms completes
    // the delay.
    m_clock.advance(4900ms);
    settle();
    EXPECT_EQ(m_script.requests(), 1U) << "retried before the delay";
    m_clock.advance(100ms);
    pumpUntil([&] { return m_script.requests() == 2U; });
    pumpUntil([&] { return !m_db->currentStatus().uploadError; });
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
    // FakeAuth numbers its tokens, so two different headers prove that the second attempt fetched
    // a token of its own and did not reuse the first.
    EXPECT_NE(m_script.seen[0].authorization, m_script.seen[1].authorization)
        << "the retry did not ask for the token again";
    EXPECT_THAT(m_script.seen[1].authorization, HasSubstr("Bearer token-u1-"));
}

TEST_F(DazzSyncConnectorTest, RefusedEntriesAreKeptWithTheReasonAndReportedOnce)
{
    LogCapture logs;
    // The two ways an error can name its entry: by position in the batch, where index 1 is t001,
    // and by id. The second has no message, which makes its reason the plain word "refused".
    m_script.answers.push_back(
        {200, R"({"errors":[{"index":1,"message":"invalid column x"},{"id":"t002"}]})"});
    queueTags(4);
    runTask(m_connector->uploadData(*m_db));
    // Refused entries leave the upload queue as well. If they stayed, they would be sent again
    // with each upload and hold up the writes behind them.
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
    const auto refused = runTask(m_db->refusedWrites());
    ASSERT_EQ(refused.size(), 2U);
    EXPECT_EQ(refused[0].id, u"t001"_s);
    EXPECT_EQ(refused[0].op, u"PUT"_s);
    EXPECT_EQ(refused[0].table, u"tags"_s);
    EXPECT_EQ(refused[0].reason, u"invalid column x"_s);
    EXPECT_EQ(refused[1].id, u"t002"_s);
    EXPECT_EQ(refused[1].reason, u"refused"_s);
    EXPECT_EQ(m_db->currentStatus().refusedWrites, 2);
    const QString expected = u"sync/upload refused, kept as refused writes: "
                             u"PUT tags/t001: invalid column x; PUT tags/t002: refused"_s;
    EXPECT_THAT(logs.errors(), ElementsAre(expected));
    // Both refusals of one batch are joined into a single report, so a batch with many bad entries
    // does not flood the reporter.
    ASSERT_EQ(m_reports.size(), 1U);
    EXPECT_EQ(m_reports[0][0],
              u"sync/upload refused: PUT tags/t001: invalid column x; PUT tags/t002: refused"_s);
    EXPECT_TRUE(m_reports[0][1].isEmpty());
    EXPECT_EQ(m_reports[0][2], u"PowerSync upload entries rejected by the server"_s);
    // later writes go on, and the refused ones are not sent again
    runTask(m_db->execute(u"INSERT INTO tags (id, label) VALUES ('later', 'x')"_s));
    runTask(m_connector->uploadData(*m_db));
    // Two requests in total: the batch of four and the one with the later write. The report count
    // stays at one because the second was accepted in full.
    EXPECT_EQ(m_script.requests(), 2U);
    EXPECT_EQ(m_reports.size(), 1U);
}

TEST_F(DazzSyncConnectorTest, ARefusedBatchIsHalvedUntilTheRefusedEntryIsAlone)
{
    // Refuses any batch that holds t005, whatever its size, so the connector gets through only by
    // isolating that entry.
    m_script.decide = [](const ordered_json &body) -> ScriptedUpload::Answer {
        for (const auto &entry : body["batch"]) {
            if (entry["id"] == "t005")
                return {413, R"({"error":{"code":413,"message":"BODY_TOO_LARGE"}})"};
        }
        return {200, R"({"errors":[]})"};
    };
    queueTags(8);
    runTask(m_connector->uploadData(*m_db));
    std::vector<std::size_t> sizes;
    for (const auto &seen : m_script.seen)
        sizes.push_back(seen.body["batch"].size());
    // All 8 are refused; the first 4 pass; t004 to t007 are refused, then t004 with t005; t004
    // alone passes. The 3 that remain are refused again, their half is t005 alone, which is set
    // aside, and the last 2 pass.
    EXPECT_THAT(sizes, ElementsAre(8U, 4U, 4U, 2U, 1U, 3U, 1U, 2U));
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
    const auto refused = runTask(m_db->refusedWrites());
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].id, u"t005"_s);
    // The reason is put together from the status and the message inside the JSON error, not from
    // the raw body.
    EXPECT_EQ(refused[0].reason, u"the backend refused it: 413 BODY_TOO_LARGE"_s);
}

TEST_F(DazzSyncConnectorTest, EntriesThatCannotBeReadOrSentAreKeptAndNeverUploaded)
{
    // SQLite's own arithmetic stores an infinity the binding would refuse
    runTask(m_db->execute(u"INSERT INTO tags (id, label, position) VALUES ('inf', 'x', 9e999)"_s));
    // 5,242,880 characters are over the 4 MB a batch may hold, so halving cannot help: the entry
    // does not fit even when it is alone.
    const SqlParams large{QString(5 * 1024 * 1024, u'x')};
    runTask(m_db->execute(u"INSERT INTO tags (id, label) VALUES ('large', ?)"_s, large));
    queueTags(1);
    runTask(m_connector->uploadData(*m_db));
    // Both bad entries were queued ahead of t000, so a single request with t000 alone shows that
    // they neither go out nor block what follows them.
    ASSERT_EQ(m_script.seen.size(), 1U);
    EXPECT_EQ(m_script.seen[0].body["batch"].size(), 1U);
    EXPECT_EQ(m_script.seen[0].body["batch"][0]["id"], "t000");
    const auto refused = runTask(m_db->refusedWrites());
    ASSERT_EQ(refused.size(), 2U);
    EXPECT_EQ(refused[0].id, u"inf"_s);
    // This reason and the one for the large entry come from the client itself, since the backend
    // never saw either entry.
    EXPECT_THAT(refused[0].reason.toStdString(), HasSubstr("not valid JSON"));
    EXPECT_EQ(refused[1].id, u"large"_s);
    EXPECT_THAT(refused[1].reason.toStdString(), HasSubstr("more than one upload may carry"));
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
}

TEST_F(DazzSyncConnectorTest, TransientFailuresBackOffAndTheEntryIsSentOnceMore)
{
    m_script.answers = {{503, "busy"}, {429, "slow down"}, {200, R"({"errors":[]})"}};
    // The status sits inside a stored exception, which can be read only by rethrowing it. No error
    // yet, or one with another status, gives false, so the lambda can serve as a wait condition.
    const auto failedWith = [this](int status) {
        try {
            if (const auto error = m_db->currentStatus().uploadError)
                std::rethrow_exception(error);
        } catch (const HttpClientError &e) {
            return e.status() == status;
        }
        return false;
    };
    queueTags(1);
    runTask(m_db->connect(m_connector, 5s));
    pumpUntil([&] { return failedWith(503); });
    settle();
    m_clock.advance(5s);
    // Waiting for this very status tells the second failure from the first, which an error check
    // alone could not.
    pumpUntil([&] { return failedWith(429); });
    settle();
    // The delay doubles from 5 s to 10 s after the second failure: nothing may go out at 9.9 s,
    // and the next 100 ms brings the third request.
    m_clock.advance(9900ms);
    settle();
    EXPECT_EQ(m_script.requests(), 2U) << "the second retry did not wait twice as long";
    m_clock.advance(100ms);
    pumpUntil([&] { return m_script.requests() == 3U; });
    pumpUntil([&] { return !m_db->currentStatus().uploadError; });
    settle();
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
    EXPECT_TRUE(runTask(m_db->refusedWrites()).empty()) << "a transient failure refused it";
    // Long past either delay, a request still scheduled after the success would show up in the
    // count.
    m_clock.advance(10min);
    settle();
    EXPECT_EQ(m_script.requests(), 3U);
}

TEST_F(DazzSyncConnectorTest, ErrorsThatAreNoListReportNothing)
{
    // A missing key, null, an object and an empty list each mean that nothing was refused, so the
    // batch counts as accepted.
    for (const char *body :
         {R"({})", R"({"errors":null})", R"({"errors":{"a":1}})", R"({"errors":[]})"}) {
        SCOPED_TRACE(body);
        LogCapture logs;
        m_script.answers.push_back({200, body});
        queueTags(1);
        runTask(m_connector->uploadData(*m_db));
        EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0);
        EXPECT_TRUE(logs.errors().isEmpty());
        EXPECT_TRUE(m_reports.empty());
        // Clears the row for the next round, which inserts t000 again. The delete queues an entry
        // of its own, and completing that batch unsent leaves the queue empty.
        runTask(m_db->execute(u"DELETE FROM tags"_s));
        runTask(m_db->completeBatch(*runTask(m_db->nextCrudBatch(100))));
    }
}

TEST_F(DazzSyncConnectorTest, AnAnswerThatIsNoObjectKeepsTheBatch)
{
    // Valid JSON with status 200, but not an object, so it cannot say which entries were refused.
    // Treating it as success could lose writes; the batch therefore stays queued.
    m_script.answers.push_back({200, "[1, 2]"});
    queueTags(1);
    EXPECT_THROW(runTask(m_connector->uploadData(*m_db)), InvalidResponseError);
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 1);
}

TEST_F(DazzSyncConnectorTest, AChangedUserFailsBeforeAnythingIsRead)
{
    queueTags(1);
    // Another user and nobody signed in at all: both differ from the u1 the connector was made
    // for.
    for (const std::optional<QString> &user :
         {std::optional<QString>(u"u2"_s), std::optional<QString>()}) {
        m_auth.user = user;
        // Round 0 tries the upload and round 1 the credentials, as both have to check the user for
        // themselves.
        for (int op = 0; op < 2; ++op) {
            try {
                if (op == 0)
                    runTask(m_connector->uploadData(*m_db));
                else
                    runTask(m_connector->fetchCredentials());
                ADD_FAILURE() << "no failure";
            } catch (const StateError &e) {
                EXPECT_EQ(e.message(), u"Auth user changed under the sync connector"_s);
            }
        }
    }
    // The check comes before the token is read. Otherwise u1's queued writes could go out under
    // the token of u2.
    EXPECT_EQ(m_auth.tokenCalls, 0);
    EXPECT_EQ(m_script.requests(), 0U);
}

TEST_F(DazzSyncConnectorTest, CredentialsCarryTheEndpointTokenAndExpiry)
{
    const auto credentials = runTask(m_connector->fetchCredentials());
    // The plain base URL, without the "/scripted" prefix that this connector's uploads use.
    EXPECT_EQ(credentials.endpoint, m_backend.baseUrl());
    EXPECT_EQ(credentials.token, u"token-u1-1"_s);
    EXPECT_EQ(credentials.expiresAt, Instant(std::chrono::seconds(1'800'000'000)));
    EXPECT_TRUE(credentials.userId.isEmpty());
}

TEST_F(DazzSyncConnectorTest, UploadRequestHeadersComeInTheirOrder)
{
    const HttpHeaders identity = runTask(m_identity.clientHeaders());
    // Builds the request without sending it, so order, timeout and address can be checked exactly
    // as the connector sets them.
    const HttpRequest request = m_connector->uploadRequest(u"tok"_s, identity, "{}");
    std::vector<std::string> names;
    for (const auto &[name, value] : request.headers)
        names.push_back(name.toStdString() + "=" + value.toStdString());
    EXPECT_THAT(names,
                ElementsAre("content-type=application/json",
                            "authorization=Bearer tok",
                            "x-dazzloom-platform=windows",
                            "x-dazzloom-build=125"));
    EXPECT_EQ(request.timeout, 60s);
    EXPECT_EQ(request.url.toString(), m_backend.baseUrl() + u"/scripted/api/sync/upload"_s);
}

TEST_F(DazzSyncConnectorTest, TwoDatabasesOfOneUserConvergeThroughTheService)
{
    // On the plain base URL the backend's own upload route answers, not the scripted one, so what
    // one device sends can reach the other.
    auto first = makeConnector(m_backend.baseUrl());
    auto second = makeConnector(m_backend.baseUrl());
    m_other = openDatabase(u"b"_s);
    runTask(m_db->connect(first, 5s));
    runTask(m_other->connect(second, 5s));
    // Both finish their first sync before the write, so the row has to arrive as a live change and
    // not as part of the first download.
    pumpUntil(
        [&] { return m_db->currentStatus().hasSynced && m_other->currentStatus().hasSynced; });

    std::optional<QString> seenInOther;
    auto watch = m_other->watch(
        u"SELECT projectName FROM projects WHERE id = 'k1'"_s, {}, [&](const SqlRows &rows) {
            // The watch may first run while the row is not there, so empty results leave
            // `seenInOther` unset and the wait below goes on.
            if (!rows.empty())
                seenInOther = rows[0].value(u"projectName"_s).text();
        });
    runTask(m_db->execute(
        u"INSERT OR REPLACE INTO projects (id, projectName, isWishList, cost) VALUES ('k1', 'Owl', 0, 3)"_s));
    // The fake clock moves only for the watch's throttle, once the row is there: moved while
    // the row travels, it would run out the sync's deadlines on a busy machine.
    ASSERT_TRUE(pumpUntil([&] {
        return runTask(m_other->getOptional(u"SELECT id FROM projects WHERE id = 'k1'"_s))
            .has_value();
    }));
    ASSERT_TRUE(pumpUntil([&] {
        m_clock.advance(30ms);
        return seenInOther.has_value();
    }));
    EXPECT_EQ(seenInOther, u"Owl"_s);
    EXPECT_EQ(runTask(m_other->uploadQueueCount()), 0) << "a downloaded row was queued";
    const auto row = runTask(m_other->getOptional(u"SELECT cost FROM projects WHERE id = 'k1'"_s));
    // Written as the integer 3 on one device, the cost reads back as the real number 3.0 on the
    // other.
    EXPECT_EQ(row->value(u"cost"_s), SqlValue(3.0));
}

TEST_F(DazzSyncConnectorTest, AnOfflineEditOfAKitDeletedElsewhereIsKeptAsRefused)
{
    auto first = makeConnector(m_backend.baseUrl());
    auto second = makeConnector(m_backend.baseUrl());
    m_other = openDatabase(u"b"_s);
    runTask(m_db->connect(first, 5s));
    runTask(m_other->connect(second, 5s));
    const auto kitIn = [](const std::shared_ptr<SyncDatabase> &db) {
        return runTask(db->getOptional(u"SELECT * FROM projects WHERE id = 'k1'"_s));
    };
    runTask(m_db->execute(
        u"INSERT INTO projects (id, projectName, isWishList, cost) VALUES ('k1', 'Owl', 0, 3)"_s));
    ASSERT_TRUE(pumpUntil([&] { return kitIn(m_other).has_value(); }));
    // B goes offline and edits the kit while A deletes it
    runTask(m_other->disconnect());
    runTask(m_other->execute(u"UPDATE projects SET projectName = 'Edited' WHERE id = 'k1'"_s));
    runTask(m_db->execute(u"DELETE FROM projects WHERE id = 'k1'"_s));
    // The deletion has to reach the server before the second device reconnects. In the other order
    // the edit would find its row still there and be accepted.
    ASSERT_TRUE(pumpUntil([&] { return runTask(m_db->uploadQueueCount()) == 0; }));
    runTask(m_other->connect(second, 5s));
    // Two things have to happen, in either order: the edit comes back refused, and the download
    // removes the kit locally.
    ASSERT_TRUE(pumpUntil([&] {
        return m_other->currentStatus().refusedWrites == 1 && !kitIn(m_other).has_value();
    }));
    const auto refused = runTask(m_other->refusedWrites());
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].op, u"PATCH"_s);
    EXPECT_EQ(refused[0].id, u"k1"_s);
    EXPECT_EQ(refused[0].reason, u"row does not exist"_s);
    // The refused entry keeps the edited values, so the user's text is not lost with the row.
    EXPECT_TRUE(refused[0].data.value_or(QString()).contains(u"Edited"_s));
    // and A, downloading again, gets no partial row back
    runTask(m_db->execute(u"INSERT INTO tags (id, label) VALUES ('later', 'x')"_s));
    // The tag is a marker: once it is on the second device, that device has downloaded changes
    // made after the refusal, and a kit that came back would be visible.
    ASSERT_TRUE(pumpUntil([&] {
        return runTask(m_other->getOptional(u"SELECT id FROM tags WHERE id = 'later'"_s))
            .has_value();
    }));
    EXPECT_FALSE(kitIn(m_db).has_value());
    EXPECT_FALSE(kitIn(m_other).has_value());
}

// A device that sent a kit up but had not downloaded yet gets the whole history on its first
// download, deletions included: a kit deleted elsewhere meanwhile goes from it too.
TEST_F(DazzSyncConnectorTest, AKitDeletedBeforeTheFirstDownloadGoesFromTheDeviceThatMadeIt)
{
    const auto kitIn = [](const std::shared_ptr<SyncDatabase> &db) {
        return runTask(db->getOptional(u"SELECT id FROM projects WHERE id = 'k1'"_s));
    };
    runTask(m_db->execute(
        u"INSERT INTO projects (id, projectName, isWishList) VALUES ('k1', 'Owl', 0)"_s));
    // A direct upload without connect() sends the queue but downloads nothing, which leaves the
    // checkpoint at 0 as asserted below.
    runTask(makeConnector(m_backend.baseUrl())->uploadData(*m_db));
    ASSERT_EQ(runTask(m_db->uploadQueueCount()), 0);
    ASSERT_EQ(m_db->checkpoint(), 0);

    m_other = openDatabase(u"b"_s);
    runTask(m_other->connect(makeConnector(m_backend.baseUrl()), 5s));
    ASSERT_TRUE(pumpUntil([&] { return kitIn(m_other).has_value(); }));
    runTask(m_other->execute(u"DELETE FROM projects WHERE id = 'k1'"_s));
    // The deletion must be on the server before the first device connects, so that its first
    // download already contains it.
    ASSERT_TRUE(pumpUntil([&] { return runTask(m_other->uploadQueueCount()) == 0; }));

    runTask(m_db->connect(makeConnector(m_backend.baseUrl()), 5s));
    ASSERT_TRUE(pumpUntil([&] { return m_db->currentStatus().hasSynced; }));
    EXPECT_FALSE(kitIn(m_db).has_value());
    EXPECT_GT(m_db->checkpoint(), 0);
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0) << "the downloaded deletion was queued";
}

// The work log and the tags are one column each: each device adds a session and a tag to the
// same kit offline, and after both have synced every addition is on both and on the server.
// A field typed on both keeps the later upload, as before.
TEST_F(DazzSyncConnectorTest, OfflineAdditionsToOneKitsWorkLogAndTagsAreAllKept)
{
    auto first = makeConnector(m_backend.baseUrl());
    auto second = makeConnector(m_backend.baseUrl());
    m_other = openDatabase(u"b"_s);
    runTask(m_db->connect(first, 5s));
    runTask(m_other->connect(second, 5s));
    const auto session = [](const char *id) {
        return u"{\"recordId\":\"%1\",\"timeStarted\":1}"_s.arg(QLatin1String(id));
    };
    const auto kitIn = [](const std::shared_ptr<SyncDatabase> &db) {
        return runTask(db->getOptional(
            u"SELECT projectName, workLogRecords, tags FROM projects WHERE id = 'k1'"_s));
    };
    const SqlParams created{QString(u"["_s + session("s0") + u"]"_s), u"[\"t0\"]"_s};
    runTask(m_db->execute(u"INSERT INTO projects (id, projectName, isWishList, workLogRecords, "
                          u"tags) VALUES ('k1', 'Owl', 0, ?, ?)"_s,
                          created));
    ASSERT_TRUE(pumpUntil([&] { return kitIn(m_other).has_value(); }));

    runTask(m_db->disconnect());
    runTask(m_other->disconnect());

    // Both edits are written while neither device is connected, so each starts from the same
    // synced row.
    const struct
    {
        std::shared_ptr<SyncDatabase> db;
        const char *session;
        const char *tag;
        const char *name;
    } offline[] = {{m_db, "a", "ta", "Owl A"}, {m_other, "b", "tb", "Owl B"}};

    for (const auto &device : offline) {
        // Each device writes the whole column: the common first entry plus its own. One holds the
        // tags t0 and ta, the other t0 and tb, so simply keeping the later value would lose an
        // addition.
        const SqlParams added{
            QString(u"["_s + session("s0") + u","_s + session(device.session) + u"]"_s),
            u"[\"t0\",\"%1\"]"_s.arg(QLatin1String(device.tag)),
            QString::fromLatin1(device.name)};
        runTask(device.db->execute(u"UPDATE projects SET workLogRecords = ?, tags = ?, "
                                   u"projectName = ? WHERE id = 'k1'"_s,
                                   added));
    }
    runTask(m_db->connect(first, 5s));
    // The first device's upload is finished before the second connects. This makes "Owl B" the
    // later upload and the expected name everywhere.
    ASSERT_TRUE(pumpUntil([&] { return runTask(m_db->uploadQueueCount()) == 0; }));
    runTask(m_other->connect(second, 5s));

    const auto hasEverything = [&](const std::shared_ptr<SyncDatabase> &db) {
        const auto kit = kitIn(db);
        const QString log = kit->value(u"workLogRecords"_s).text().value_or(QString());
        const QString tags = kit->value(u"tags"_s).text().value_or(QString());
        // Three records are s0, a and b, each once; a merge that doubled s0 would count four. The
        // quotes around a and b keep the search from matching those letters inside other words.
        return log.count(u"recordId"_s) == 3 && log.contains(u"\"a\""_s) && log.contains(u"\"b\""_s)
               && tags.contains(u"ta"_s) && tags.contains(u"tb"_s);
    };
    // The first device has to download the merged row too, so the wait covers both databases and
    // the name that the first one did not write.
    ASSERT_TRUE(pumpUntil([&] {
        return runTask(m_other->uploadQueueCount()) == 0 && hasEverything(m_other)
               && hasEverything(m_db)
               && kitIn(m_db)->value(u"projectName"_s) == SqlValue(u"Owl B"_s);
    }));
    EXPECT_TRUE(hasEverything(m_db));
    EXPECT_TRUE(hasEverything(m_other));
    EXPECT_EQ(kitIn(m_db)->value(u"tags"_s), kitIn(m_other)->value(u"tags"_s));
    // The later upload's own list comes first, t0 and tb, and the tag it lacked, ta, is appended.
    // Both devices must hold the same order, not just the same tags.
    EXPECT_EQ(kitIn(m_other)->value(u"tags"_s), SqlValue(u"[\"t0\",\"tb\",\"ta\"]"_s));
    EXPECT_EQ(runTask(m_db->uploadQueueCount()), 0) << "a merged row came back as a change";

    // and the server holds it all: a fresh device downloads it
    auto third = openDatabase(u"c"_s);
    runTask(third->connect(makeConnector(m_backend.baseUrl()), 5s));
    ASSERT_TRUE(pumpUntil([&] { return third->currentStatus().hasSynced; }));
    EXPECT_TRUE(hasEverything(third));
    EXPECT_EQ(kitIn(third)->value(u"projectName"_s), SqlValue(u"Owl B"_s));
    // TearDown() closes `m_db` and `m_other` only, so this third database is closed and waited for
    // here, in the same steps.
    runTask(third->close());
    const std::weak_ptr<SyncDatabase> weak = third;
    third.reset();
    ASSERT_TRUE(pumpUntil([&] { return weak.expired(); }));
}

TEST(ClientIdentityTest, HeadersAndVersionFollowThePackageInformation)
{
    struct Case
    {
        const char *name;
        std::optional<PackageInfo> info;
        std::vector<std::string> headers;
        QString version;
    };

    // The build adds "+125" to the version and a header of its own; an empty build leaves out
    // both. Without package information the platform header remains and the version is "unknown".
    const std::vector<Case> cases{
        {"with build",
         PackageInfo{u"1.9.1"_s, u"125"_s},
         {"x-dazzloom-platform=windows", "x-dazzloom-build=125"},
         u"1.9.1+125"_s},
        {"empty build",
         PackageInfo{u"1.9.1"_s, QString()},
         {"x-dazzloom-platform=windows"},
         u"1.9.1"_s},
        {"unavailable", std::nullopt, {"x-dazzloom-platform=windows"}, u"unknown"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        ClientIdentity identity([&]() -> QCoro::Task<std::optional<PackageInfo>> {
            ++reads;
            // A failed read is remembered like a good one: the calls below still add up to a
            // single read.
            if (!c.info)
                throw Error(u"no package info"_s);
            co_return c.info;
        });
        // Both tasks are created before either is waited for, so two callers that come close
        // together must share one read.
        auto a = identity.clientHeaders();
        auto b = identity.clientHeaders();
        const HttpHeaders first = runTask(std::move(a));
        const HttpHeaders second = runTask(std::move(b));
        std::vector<std::string> names;
        for (const auto &[name, value] : first)
            names.push_back(name.toStdString() + "=" + value.toStdString());
        EXPECT_EQ(names, c.headers);
        EXPECT_EQ(first, second);
        EXPECT_EQ(runTask(identity.clientAppVersion()), c.version);
        EXPECT_EQ(runTask(identity.clientAppVersion()), c.version);
        EXPECT_EQ(reads, 1) << "package information read more than once";
    }
    EXPECT_EQ(clientPlatform(), u"windows"_s);
}

// Full downloads while uploads commit, one new row per upload and so one change each: every
// answer's checkpoint counts exactly the changes it carries. A checkpoint older than its rows
// would send a later download back over them (and, before, past the deletions among them).
TEST(SyncStreamTest, ADownloadsCheckpointCoversExactlyItsChangesWhileUploadsCommit)
{
    BackendFixture backend(&acceptFakeAuthTokens);
    const httplib::Headers auth{{"authorization", "Bearer token-u1-1"}};
    constexpr int kRows = 300;
    std::atomic<bool> uploading = true;
    std::atomic<int> failedUploads = 0;
    // Uploads on a thread with a client of its own, so that commits fall in the middle of the
    // downloads below.
    std::thread uploader([&] {
        httplib::Client client("127.0.0.1", backend.port());
        for (int i = 0; i < kRows; ++i) {
            const ordered_json entry{{"op", "PUT"},
                                     {"table", "tags"},
                                     {"id", "t" + std::to_string(i)},
                                     {"data", {{"label", "x"}}}};
            // array() is spelled out because braces around a single JSON value may be taken as a
            // copy of it, not as a list of one.
            const ordered_json body{{"batch", ordered_json::array({entry})}};
            const auto result =
                client.Post("/api/sync/upload", auth, body.dump(), "application/json");
            if (!result || result->status != 200)
                ++failedUploads;
        }
        // Reached after failed uploads too, which are only counted, so the download loop is sure
        // to end.
        uploading = false;
    });
    httplib::Client client("127.0.0.1", backend.port());
    int downloads = 0;
    std::vector<std::string> mismatches;
    do {
        // Checkpoint 0 asks for the whole history each time, so the answers grow as the uploads
        // commit.
        const auto result = client.Get("/api/sync/stream?checkpoint=0", auth);
        if (!result || result->status != 200) {
            mismatches.push_back("no answer");
            // Leaves the loop, not the test, because the thread still has to be joined: destroying
            // a running std::thread ends the process.
            break;
        }
        const auto answer = ordered_json::parse(result->body);
        ++downloads;
        const auto checkpoint = answer["checkpoint"].get<std::size_t>();
        // The backend starts empty and each upload adds one change, so after 120 uploads the
        // answer must carry 120 changes at checkpoint 120. Any difference means that the two were
        // read at different moments.
        if (answer["changes"].size() != checkpoint)
            mismatches.push_back(std::to_string(answer["changes"].size())
                                 + " changes at checkpoint " + std::to_string(checkpoint));
    } while (uploading);
    uploader.join();
    EXPECT_EQ(failedUploads, 0);
    EXPECT_THAT(mismatches, testing::IsEmpty()) << "of " << downloads << " downloads";
}

// Holds every upload at the stand-in until the test lets go, as a backend slow to answer.
class StalledUploads
{
public:
    void install(backend::BackendContext &context)
    {
        context.server().Post("/stalled/api/sync/upload",
                              [this](const httplib::Request &, httplib::Response &response) {
                                  // Counted before the handler blocks, so entered() == 1 tells the
                                  // test that an upload has arrived and is still unanswered.
                                  ++m_entered;
                                  // wakes the test's event loop, which waits for this
                                  QMetaObject::invokeMethod(
                                      QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
                                  std::unique_lock lock(m_mutex);
                                  // Checks the flag before sleeping, so an upload that comes after
                                  // open() passes straight through.
                                  m_changed.wait(lock, [this] { return m_open; });
                                  response.set_content(R"({"errors":[]})", "application/json");
                              });
        acceptFakeAuthTokens(context);
    }

    void open()
    {
        {
            // Setting the flag under the mutex keeps a handler from checking it, missing the
            // change and then sleeping through the notification.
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
    std::atomic<int> m_entered = 0;
};

// The module's shutdown with an upload under way: the network ends first, then the services
// go, the last registered first, so the sync service before the auth and HTTP clients its
// connector uses. Nothing may resume into them afterwards, even once the retry delay is over.
TEST(SyncShutdownTest, AnUploadUnderWayEndsWithTheServicesItUses)
{
    QTemporaryDir dir;
    StalledUploads stalled;
    BackendFixture backend([&stalled](backend::BackendContext &c) { stalled.install(c); });
    // released before the stand-in stops, whatever the test's outcome
    const std::unique_ptr<StalledUploads, void (*)(StalledUploads *)> release(
        &stalled, [](StalledUploads *s) { s->open(); });
    FakeClock clock;
    ClientIdentity identity{[]() -> QCoro::Task<std::optional<PackageInfo>> {
        co_return PackageInfo{u"1.9.1"_s, u"125"_s};
    }};
    auto network = std::make_unique<QNetworkAccessManager>();
    auto http = std::make_unique<NetworkHttpClient>(*network, clock);
    auto auth = std::make_unique<FakeAuth>(u"u1"_s);
    const SyncConnectorSettings settings{backend.baseUrl() + u"/stalled"_s, backend.baseUrl()};
    // The connectors it makes hold references to the auth and HTTP objects, so the service has to
    // be destroyed before them.
    auto service = std::make_unique<SyncDatabaseService>(
        [&dir] { return dir.path(); },
        [&](const QString &userId) {
            return std::make_shared<DazzSyncConnector>(
                userId, settings, *auth, *http, identity, UploadErrorReporter());
        },
        clock);
    // Held weakly so that the test does not keep the database alive, and its expiry shows that the
    // last owner has let go.
    std::weak_ptr<SyncDatabase> database = runTask(service->open(u"u1"_s));
    runTask(database.lock()->execute(u"INSERT INTO tags (id, label) VALUES ('t', 'x')"_s));
    // From here on one upload hangs in the backend, which is the state the shutdown has to cope
    // with.
    ASSERT_TRUE(pumpUntil([&] { return stalled.entered() == 1; }));

    http->close();
    service.reset();
    auth.reset();
    http.reset();
    network.reset();
    // Twenty minutes of fake time, with the event loop run after each, give a leftover retry or a
    // suspended coroutine its chance to wake up after the objects are gone.
    for (int i = 0; i < 20; ++i) {
        clock.advance(1min);
        drainEvents();
    }
    // Only now is the held upload answered, after its client is gone, so a late answer is covered
    // as well.
    stalled.open();
    pumpUntil([&] { return database.expired(); });
    EXPECT_EQ(stalled.entered(), 1) << "an upload was sent after shutdown";
}

} // namespace
