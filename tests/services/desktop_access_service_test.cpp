/*
 * Tests how the desktop access service asks a server about a user, and how the gate turns the
 * answer into a decision. A scripted client supplies answers or failures, a fake clock drives the
 * time limits, and a fake token source says who is signed in. Checking access reports trouble as
 * "no answer" plus a log line, whereas requesting access throws. The gate builds on the check and
 * falls back on a stored answer when there is none.
 */
#include "services/desktop_access_service.h"

#include <map>

#include <gmock/gmock.h>

#include "fake_clock.h"
#include "log_capture.h"
#include "run_task.h"
#include "scripted_http_client.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::FakeClock;
using dazz::test::jsonResponse;
using dazz::test::LogCapture;
using dazz::test::runTask;
using dazz::test::ScriptedHttpClient;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Her uid must equal the initial uid of FakeTokenSource, or the service refuses to ask on her
// behalf.
const AuthUser kAda{u"ada-uid"_s, u"ada@example.com"_s, false, {u"password"_s}};

// Stands in for the sign-in state. Tests change uid to sign the user out or to put somebody else
// in her place, and the token text carries the uid, so the headers show whose token was sent.
class FakeTokenSource final : public AuthTokenSource
{
public:
    std::optional<QString> uid = u"ada-uid"_s;
    int tokenRequests = 0;

    std::optional<QString> signedInUserId() const override { return uid; }

    QCoro::Task<IdTokenResult> idToken(bool) override
    {
        ++tokenRequests;
        // This is a coroutine, so the exception reaches whoever awaits the task, not the plain
        // call.
        if (!uid)
            throw AuthException(u"no-current-user"_s, u"nobody is signed in"_s);
        co_return IdTokenResult{u"token-of-"_s + *uid, Instant{}};
    }
};

// Keeps the remembered answers in a map. A user without an entry counts as not allowed, but tests
// can look into stored to tell "refused" from "never answered". Counting writes shows whether an
// equal value was stored again.
class MemoryAllowances final : public DesktopAccessAllowances
{
public:
    std::map<QString, bool> stored;
    int writes = 0;

    bool desktopAccessAllowedForUser(const QString &uid) const override
    {
        const auto it = stored.find(uid);
        return it != stored.end() && it->second;
    }

    QCoro::Task<> setDesktopAccessAllowedForUser(const QString &uid, bool allowed) override
    {
        ++writes;
        stored[uid] = allowed;
        co_return;
    }
};

class DesktopAccessServiceTest : public testing::Test
{
protected:
    LogCapture m_logs;
    FakeClock m_clock;
    ScriptedHttpClient m_http;
    FakeTokenSource m_tokens;
    // Declared last because it is built from the members above, and so is also destroyed before
    // them.
    DesktopAccessService m_service{m_http, m_clock, u"http://127.0.0.1:1"_s, m_tokens};
};

} // namespace

// Three kinds of failure are told apart. A refusing status code logs an error, an exception such
// as a network or JSON failure logs a warning, and a well-formed object without a known status
// logs neither. All of them give no access value.
TEST_F(DesktopAccessServiceTest, CheckReadsTheAnswerOrGivesNoneWithTheRightLogLine)
{
    // The status is matched exactly, so "Allowed" is unknown, while extra keys are ignored. In the
    // 403 case the body says "allowed", yet the status code decides and the body is not believed.
    const struct
    {
        const char *name;
        std::function<std::optional<HttpResponse>(const HttpRequest &)> answer;
        std::optional<DesktopAccess> access;
        QStringList errors;
        QStringList warnings;
    } cases[] = {
        {"allowed",
         [](auto &) { return jsonResponse(R"({"status":"allowed"})"); },
         DesktopAccess::Allowed,
         {},
         {}},
        {"requested",
         [](auto &) { return jsonResponse(R"({"status":"requested","x":1})"); },
         DesktopAccess::Requested,
         {},
         {}},
        {"none",
         [](auto &) { return jsonResponse(R"({"status":"none"})"); },
         DesktopAccess::None,
         {},
         {}},
        {"unknown value",
         [](auto &) { return jsonResponse(R"({"status":"Allowed"})"); },
         std::nullopt,
         {},
         {}},
        {"no value",
         [](auto &) { return jsonResponse(R"({"state":"allowed"})"); },
         std::nullopt,
         {},
         {}},
        {"refused",
         [](auto &) { return jsonResponse(R"({"status":"allowed"})", 403); },
         std::nullopt,
         {u"desktop-access responded 403"_s},
         {}},
        {"not JSON",
         [](auto &) { return jsonResponse("<html>"); },
         std::nullopt,
         {},
         {u"desktop-access fetch failed: InvalidResponseError: answer from  is not JSON (status 200): the answer is not valid JSON (at byte 1)"_s}},
        {"not an object",
         [](auto &) { return jsonResponse(R"(["allowed"])"); },
         std::nullopt,
         {},
         {u"desktop-access fetch failed: InvalidResponseError: desktop-access answered something other than an object"_s}},
        {"unreachable",
         [](auto &) -> std::optional<HttpResponse> {
             throw NetworkError(
                 u"GET 127.0.0.1:1/api/desktop-access failed: ConnectionRefusedError"_s,
                 QNetworkReply::ConnectionRefusedError);
         },
         std::nullopt,
         {},
         {u"desktop-access fetch failed: NetworkError: GET 127.0.0.1:1/api/desktop-access failed: ConnectionRefusedError"_s}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is shared by all cases, so it is emptied to compare only the lines of this
        // one.
        m_logs.clear();
        m_http.setHandler(c.answer);
        EXPECT_EQ(runTask(m_service.fetchAccess(kAda)), c.access);
        EXPECT_EQ(m_logs.errors(), c.errors);
        EXPECT_EQ(m_logs.lines(LogLevel::Warning), c.warnings);
    }
    // This is the request of the last case: it is recorded even though its handler threw.
    const HttpRequest &request = m_http.requests().back();
    EXPECT_EQ(request.method, HttpMethod::Get);
    EXPECT_EQ(request.url, QUrl(u"http://127.0.0.1:1/api/desktop-access"_s));
    EXPECT_EQ(request.headers, (HttpHeaders{{"Authorization", "Bearer token-of-ada-uid"}}));
}

// Unlike fetchAccess, requestAccess has no quiet outcome: whatever goes wrong arrives as a
// DesktopAccessException, and nothing is logged. An answer with status 200 but no usable value
// still fails, with the text "responded 200".
TEST_F(DesktopAccessServiceTest, RequestSendsItsBodyInOrderAndWrapsEveryFailure)
{
    const struct
    {
        const char *name;
        std::function<std::optional<HttpResponse>(const HttpRequest &)> answer;
        std::optional<DesktopAccess> access;
        QString error;
    } cases[] = {
        {"allowed",
         [](auto &) { return jsonResponse(R"({"status":"allowed"})"); },
         DesktopAccess::Allowed,
         {}},
        {"requested",
         [](auto &) { return jsonResponse(R"({"status":"requested"})"); },
         DesktopAccess::Requested,
         {}},
        {"server error",
         [](auto &) { return jsonResponse(R"({"status":"allowed"})", 500); },
         std::nullopt,
         u"DesktopAccessException: desktop-access/request responded 500"_s},
        {"not JSON",
         [](auto &) { return jsonResponse("Thanks!"); },
         std::nullopt,
         u"DesktopAccessException: desktop-access/request responded 200"_s},
        {"unknown value",
         [](auto &) { return jsonResponse(R"({"status":"maybe"})"); },
         std::nullopt,
         u"DesktopAccessException: desktop-access/request responded 200"_s},
        {"unreachable",
         [](auto &) -> std::optional<HttpResponse> {
             throw NetworkError(u"POST x failed: HostNotFoundError"_s,
                                QNetworkReply::HostNotFoundError);
         },
         std::nullopt,
         u"DesktopAccessException: NetworkError: POST x failed: HostNotFoundError"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_logs.clear();
        m_http.setHandler(c.answer);
        try {
            EXPECT_EQ(runTask(m_service.requestAccess(kAda, u"1.9.1+125"_s, u"Windows 11"_s)),
                      c.access);
            // Reached only if nothing was thrown, so a case that expects an error fails here.
            // Conversely, an unexpected exception is compared with an empty text and fails in the
            // handler below.
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const DesktopAccessException &error) {
            EXPECT_EQ(error.toString(), c.error);
        }
        EXPECT_THAT(m_logs.all(), IsEmpty());
    }
    const HttpRequest &request = m_http.requests().back();
    EXPECT_EQ(request.method, HttpMethod::Post);
    EXPECT_EQ(request.url, QUrl(u"http://127.0.0.1:1/api/desktop-access/request"_s));
    // Compared as text, which fixes the order of the keys too. The OS version comes before the app
    // version here, although the call takes them the other way round.
    EXPECT_EQ(request.body,
              R"({"platform":"windows","osVersion":"Windows 11","appVersion":"1.9.1+125"})");
    EXPECT_EQ(request.headers,
              (HttpHeaders{{"Content-Type", "application/json"},
                           {"Authorization", "Bearer token-of-ada-uid"}}));
}

TEST_F(DesktopAccessServiceTest, GivesUpAfterFiveSeconds)
{
    // An empty optional leaves the request unanswered, so only the clock can end it.
    m_http.setHandler([](const HttpRequest &) { return std::optional<HttpResponse>(); });
    auto check = m_service.fetchAccess(kAda);
    auto request = m_service.requestAccess(kAda, u"1"_s, u"os"_s);
    // The limit is exact: at 4999 ms both tasks are still waiting, and one more millisecond ends
    // both.
    m_clock.advance(std::chrono::milliseconds(4999));
    EXPECT_FALSE(check.isReady());
    EXPECT_FALSE(request.isReady());
    m_clock.advance(std::chrono::milliseconds(1));
    // The same timeout surfaces in two ways: the check gives no value and a warning, the request
    // throws.
    EXPECT_EQ(runTask(std::move(check)), std::nullopt);
    EXPECT_THAT(
        m_logs.lines(LogLevel::Warning),
        ElementsAre(
            u"desktop-access fetch failed: TimeoutError: desktop-access timed out after 5000 ms"_s));
    try {
        runTask(std::move(request));
        ADD_FAILURE() << "no error";
    } catch (const DesktopAccessException &error) {
        // message() lacks the "DesktopAccessException: " prefix that toString() adds in the test
        // above.
        EXPECT_EQ(error.message(),
                  u"TimeoutError: desktop-access/request timed out after 5000 ms"_s);
    }
    // a late answer is dropped
    m_http.release(jsonResponse(R"({"status":"allowed"})"));
}

TEST_F(DesktopAccessServiceTest, AsksNothingWithoutASignedInUser)
{
    // With no uid the token source throws, which the check turns into a missing answer and the
    // request into its own exception.
    m_tokens.uid.reset();
    EXPECT_EQ(runTask(m_service.fetchAccess(kAda)), std::nullopt);
    EXPECT_THROW(runTask(m_service.requestAccess(kAda, u"1"_s, u"os"_s)), DesktopAccessException);
    // nor with the token of somebody who signed in meanwhile
    m_tokens.uid = u"bob-uid"_s;
    // Now a token could be had, but it would be Bob's. Sending it would ask about the wrong
    // account under Ada's name, so the service must compare the uids first.
    EXPECT_EQ(runTask(m_service.fetchAccess(kAda)), std::nullopt);
    EXPECT_THROW(runTask(m_service.requestAccess(kAda, u"1"_s, u"os"_s)), DesktopAccessException);
    EXPECT_THAT(m_http.requests(), IsEmpty());
    // One warning for each of the two checks; the two requests report only by throwing.
    EXPECT_EQ(m_logs.lines(LogLevel::Warning).size(), 2);
}

// A definite answer is stored each time, even if it equals the stored one, as "allowed again"
// shows with one write. Without one, nothing is written and the stored value decides; if there is
// none either, the user is kept out.
TEST_F(DesktopAccessServiceTest, GateStoresDefiniteAnswersAndFallsBackOnTheStoredOne)
{
    const struct
    {
        const char *name;
        std::optional<QByteArray> answer; // none: unreachable
        std::optional<bool> storedBefore;
        bool admitted;
        std::optional<bool> storedAfter;
        QString blockedStatus;
        int writes;
    } cases[] = {
        {"allowed", R"({"status":"allowed"})", std::nullopt, true, true, u"allowed"_s, 1},
        {"allowed again", R"({"status":"allowed"})", true, true, true, u"allowed"_s, 1},
        {"requested after allowed",
         R"({"status":"requested"})",
         true,
         false,
         false,
         u"requested"_s,
         1},
        {"none", R"({"status":"none"})", std::nullopt, false, false, u"none"_s, 1},
        {"unreachable, allowed before", std::nullopt, true, true, true, u"unreachable"_s, 0},
        {"unreachable, refused before", std::nullopt, false, false, false, u"unreachable"_s, 0},
        {"unreachable, never answered",
         std::nullopt,
         std::nullopt,
         false,
         std::nullopt,
         u"unreachable"_s,
         0},
        {"unknown value, allowed before",
         R"({"status":"later"})",
         true,
         true,
         true,
         u"unreachable"_s,
         0},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so neither entries nor the write count carry over.
        MemoryAllowances allowances;
        if (c.storedBefore)
            allowances.stored[kAda.uid] = *c.storedBefore;
        m_http.setHandler([&c](const HttpRequest &) -> std::optional<HttpResponse> {
            if (!c.answer)
                throw NetworkError(u"offline"_s, QNetworkReply::NetworkSessionFailedError);
            return jsonResponse(*c.answer);
        });
        DesktopAccessGate gate(m_service, allowances);
        const DesktopAccessDecision decision = runTask(gate.decide(kAda));
        EXPECT_EQ(decision.admitted, c.admitted);
        EXPECT_EQ(decision.blockedStatus(), c.blockedStatus);
        EXPECT_EQ(allowances.writes, c.writes);
        // When no answer was ever had, the entry must stay absent; a stored false would wrongly
        // record a refusal.
        if (c.storedAfter)
            EXPECT_EQ(allowances.stored.at(kAda.uid), *c.storedAfter);
        else
            EXPECT_FALSE(allowances.stored.contains(kAda.uid));
    }
}
