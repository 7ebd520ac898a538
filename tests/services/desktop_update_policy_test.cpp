/*
 * Runs the desktop update policy cubit and its client and checks the urgency they expose, the text
 * they store and the warnings they log. cubitOver builds the cubit over a real HTTP client or a
 * scripted one; the backend fixture adds a server whose answer comes from a policy.json that the
 * test writes. Stored text has the form "1.9.1 required", so a value counts only for the version
 * that wrote it. Time comes from the fake clock, so the fetch time limit passes only when a test
 * advances it.
 */
#include <fstream>

#include <gmock/gmock.h>

#include <QDir>
#include <QNetworkAccessManager>

#include "backend_context.h"
#include "backend_fixture.h"
#include "blocs/desktop_update_policy_cubit.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "log_capture.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "storage.h"
#include "utils/dazz_shared_preferences.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using dazz::test::jsonResponse;
using dazz::test::runTask;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const QString kStoredKey = u"desktop_update_urgency"_s;

// The policy state holder over a given HTTP client, for the running version 1.9.1.
class DesktopUpdatePolicyTest : public testing::Test
{
protected:
    // Preferences are initialized before any test body runs. Tests seed m_store after this, so
    // they rely on values added later still being seen.
    DesktopUpdatePolicyTest() { runTask(m_preferences.initialize()); }

    ~DesktopUpdatePolicyTest() override
    {
        if (m_cubit)
            m_cubit->close();
    }

    DesktopUpdatePolicyCubit &cubitOver(HttpClient &http, const QString &policyUrl)
    {
        m_client = std::make_unique<DesktopUpdatePolicyClient>(http, m_clock, policyUrl);
        // Version and install id are fixed, but the user id is read from m_userId at each call, so
        // a test can sign in between two fetches of the same cubit.
        m_cubit = std::make_unique<DesktopUpdatePolicyCubit>(
            *m_client,
            m_preferences,
            m_clock,
            [] { return test::readyTask(u"1.9.1"_s); },
            [] { return test::readyTask(u"install-1"_s); },
            [this] { return m_userId; });
        return *m_cubit;
    }

    // Reads the raw store rather than the cubit, with nullopt for a missing key. std::get throws
    // if the value was saved as anything but text, which also fails the test.
    std::optional<QString> stored() const
    {
        const auto value = m_store.value(kStoredKey);
        if (!value)
            return std::nullopt;
        return std::get<QString>(*value);
    }

    test::LogCapture m_logs;
    test::FakeClock m_clock;
    test::InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    std::optional<QString> m_userId;
    // Declared before m_cubit, which is built on it, so that it is destroyed after the cubit.
    std::unique_ptr<DesktopUpdatePolicyClient> m_client;
    std::unique_ptr<DesktopUpdatePolicyCubit> m_cubit;
};

// The same against the stand-in backend.
class DesktopUpdatePolicyBackendTest : public DesktopUpdatePolicyTest
{
protected:
    void writePolicy(const std::string &json)
    {
        const QString folder = m_backend.dataDir() + u"/desktop-updates/windows"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        // The temporary stream truncates any earlier policy and closes at the end of this
        // statement, so the file is complete before the next request reads it.
        std::ofstream(QString(folder + u"/policy.json"_s).toStdString()) << json;
    }

    DesktopUpdatePolicyCubit &cubit()
    {
        return cubitOver(m_http, desktopUpdatePolicyUrl(m_backend.baseUrl()));
    }

    // version, install id, user id (or "-") and whether a bearer came, per request
    std::vector<std::string> requestsSeen()
    {
        std::vector<std::string> seen;
        for (const auto &row : m_backend.context().storage().query(
                 "SELECT version, install_id, uid, has_bearer FROM desktop_update_policy_requests "
                 "ORDER BY id")) {
            seen.push_back(row.text("version") + ' ' + row.text("install_id") + ' '
                           + (row.isNull("uid") ? std::string("-") : row.text("uid")) + ' '
                           + std::to_string(row.integer("has_bearer")));
        }
        return seen;
    }

    test::BackendFixture m_backend;
    QNetworkAccessManager m_network;
    // Built from m_network, which therefore has to be declared first; m_clock belongs to the base
    // class and already exists.
    NetworkHttpClient m_http{m_network, m_clock};
};

} // namespace

TEST_F(DesktopUpdatePolicyBackendTest, FollowsTheBackendAndStoresItsAnswerForThisVersion)
{
    // The entry for 1.9.1 wins over the default: "none" would apply to other versions,
    // "recommended" applies here.
    writePolicy(R"({"default": "none", "versions": {"1.9.1": "recommended"}})");
    DesktopUpdatePolicyCubit &policy = cubit();
    runTask(policy.start());
    EXPECT_EQ(policy.state(), DesktopUpdateUrgency::Recommended);
    EXPECT_EQ(stored(), u"1.9.1 recommended"_s);
    EXPECT_EQ(m_clock.pendingTimers(), 1u);

    // With no entry for 1.9.1, the default decides, so the same version moves from recommended to
    // required.
    writePolicy(R"({"default": "required"})");
    m_userId = u"ada-uid"_s;
    runTask(policy.refresh());
    EXPECT_EQ(policy.state(), DesktopUpdateUrgency::Required);
    EXPECT_EQ(stored(), u"1.9.1 required"_s);
    // The second row carries the user id but still has 0 for the bearer: the id is sent without a
    // token.
    EXPECT_THAT(requestsSeen(), ElementsAre("1.9.1 install-1 - 0", "1.9.1 install-1 ada-uid 0"));
    EXPECT_THAT(m_logs.lines(LogLevel::Warning), IsEmpty());
}

TEST_F(DesktopUpdatePolicyBackendTest, AnUrgencyStoredForAnotherVersionIsIgnored)
{
    m_store.seed(kStoredKey, u"1.9.0 required"_s);
    std::vector<DesktopUpdateUrgency> seen;
    DesktopUpdatePolicyCubit &policy = cubit();
    // Subscribed before start, so that even a brief switch to the outdated "required" would be
    // recorded.
    const Subscription subscription =
        policy.listen([&seen](DesktopUpdateUrgency urgency) { seen.push_back(urgency); });
    runTask(policy.start());
    EXPECT_EQ(policy.state(), DesktopUpdateUrgency::None);
    EXPECT_THAT(seen, IsEmpty());
    // no policy.json: the stand-in answers "none", which replaces the old version's value
    EXPECT_EQ(stored(), u"1.9.1 none"_s);
}

TEST_F(DesktopUpdatePolicyTest, AStoredRequiredHoldsAtOnceWhileTheBackendIsDown)
{
    QNetworkAccessManager network;
    NetworkHttpClient http(network, m_clock);
    m_store.seed(kStoredKey, u"1.9.1 required"_s);
    DesktopUpdatePolicyCubit &policy =
        cubitOver(http, desktopUpdatePolicyUrl(u"http://127.0.0.1:1"_s));
    // Not wrapped in runTask, because the state has to be checked while the fetch is still open.
    // The task runs up to its first real wait, and by then the stored urgency is already applied.
    auto start = policy.start();
    EXPECT_EQ(policy.state(), DesktopUpdateUrgency::Required) << "before any answer";
    runTask(std::move(start));
    EXPECT_EQ(policy.state(), DesktopUpdateUrgency::Required);
    ASSERT_EQ(m_logs.lines(LogLevel::Warning).size(), 1);
    EXPECT_THAT(m_logs.lines(LogLevel::Warning).front().toStdString(),
                testing::StartsWith("Desktop update policy fetch failed: NetworkError"));
    EXPECT_EQ(stored(), u"1.9.1 required"_s);
}

TEST_F(DesktopUpdatePolicyTest, AnswersThatAreNoUrgencyChangeNothing)
{
    // An answer that must be ignored, with the beginnings of the warnings it should log. An empty
    // list means that it is ignored silently.
    struct Case
    {
        const char *name;
        HttpResponse response;
        QStringList warnings;
    };

    const std::vector<Case> cases{
        {"not an object", jsonResponse("[\"required\"]"), {}},
        {"an unknown name", jsonResponse(R"({"update": "urgent"})"), {}},
        {"no member", jsonResponse(R"({"policy": "required"})"), {}},
        {"a name that is no text", jsonResponse(R"({"update": 2})"), {}},
        {"status 503",
         jsonResponse(R"({"update": "required"})", 503),
         {u"Desktop update policy responded 503"_s}},
        {"not JSON",
         jsonResponse("required"),
         {u"Desktop update policy fetch failed: InvalidResponseError: "_s}},
    };
    test::ScriptedHttpClient http;
    m_store.seed(kStoredKey, u"1.9.1 recommended"_s);
    DesktopUpdatePolicyCubit &policy = cubitOver(http, desktopUpdatePolicyUrl(u"http://x"_s));
    // Start settles on "recommended", a value other than none, so the loop can tell an ignored
    // answer from a reset.
    http.setHandler(
        [](const HttpRequest &) { return jsonResponse(R"({"update": "recommended"})"); });
    runTask(policy.start());
    // Forgets what start may have written, so the final check covers only the bad answers.
    m_store.clearWrittenKeys();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_logs.clear();
        http.setHandler([&c](const HttpRequest &) { return c.response; });
        runTask(policy.refresh());
        EXPECT_EQ(policy.state(), DesktopUpdateUrgency::Recommended);
        const QStringList warnings = m_logs.lines(LogLevel::Warning);
        // Stops here on a different count, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(warnings.size(), c.warnings.size());
        for (qsizetype i = 0; i < warnings.size(); ++i)
            EXPECT_TRUE(warnings[i].startsWith(c.warnings[i])) << warnings[i].toStdString();
    }
    EXPECT_THAT(m_store.writtenKeys(), IsEmpty());
}

TEST_F(DesktopUpdatePolicyTest, SendsTheVersionAndPlainIdsWithinTenSeconds)
{
    test::ScriptedHttpClient http;
    // The URL already has a query: version=0 must be replaced by 1.9.1, while channel=beta stays.
    DesktopUpdatePolicyClient client(http, m_clock, u"http://x/policy?channel=beta&version=0"_s);
    // With no handler set, both requests stay open, so their headers can be inspected before the
    // clock moves.
    auto signedOut = client.fetch(u"install-1"_s, std::nullopt, u"1.9.1"_s);
    auto signedIn = client.fetch(u"install-1"_s, u"ada-uid"_s, u"1.9.1"_s);
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(http.requests()[0].url, QUrl(u"http://x/policy?channel=beta&version=1.9.1"_s));
    EXPECT_EQ(http.requests()[0].method, HttpMethod::Get);
    EXPECT_EQ(http.requests()[0].headers, (HttpHeaders{{"X-DazzLoom-Install", "install-1"}}));
    EXPECT_EQ(http.requests()[1].headers,
              (HttpHeaders{{"X-DazzLoom-Install", "install-1"}, {"X-DazzLoom-Uid", "ada-uid"}}));

    // 9999 ms leaves the fetch waiting and 1 ms more reaches the 10000 ms limit. A timeout gives
    // nullopt, not an exception.
    m_clock.advance(9999ms);
    EXPECT_FALSE(signedOut.isReady());
    m_clock.advance(1ms);
    EXPECT_EQ(runTask(std::move(signedOut)), std::nullopt);
    EXPECT_EQ(runTask(std::move(signedIn)), std::nullopt);
    EXPECT_EQ(m_logs.lines(LogLevel::Warning).front(),
              u"Desktop update policy fetch failed: TimeoutError: desktop update policy timed out "
              u"after 10000 ms"_s);
    // An answer that arrives after its fetch has given up must do no harm.
    http.release(jsonResponse(R"({"update": "required"})"));
}
