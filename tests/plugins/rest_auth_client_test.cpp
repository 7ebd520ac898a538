/*
 * Tests the auth client without a network, and the session file it depends on. A scripted HTTP
 * client takes each request and passes it to the current handler, which answers, throws like a
 * failed transport, or returns an empty optional to leave the request pending until release(). A
 * client reads the stored session when it is built, so tests that need a signed-in user save one
 * first. The fake clock decides when a cached token is due for renewal.
 */
#include "auth/rest_auth_client.h"

#include <filesystem>

#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryDir>

#include "auth/auth_session_store.h"
#include "fake_clock.h"
#include "hostile_json.h"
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
using testing::HasSubstr;
using testing::Not;

namespace {

// The key holds "+" and "/" on purpose: both must be percent-encoded in the query, giving
// key%2B%2F1, and the URL checks below compare that form.
const RestAuthSettings kSettings{u"http://127.0.0.1:1/identitytoolkit/v1"_s,
                                 u"http://127.0.0.1:1/securetoken/v1"_s,
                                 u"key+/1"_s};

// The refresh token contains the word "secret", which the test of damaged files searches for in
// the log.
const StoredAuthSession kStored{{u"ada-uid"_s, u"ada@example.com"_s, false, {u"password"_s}},
                                u"refresh-secret"_s};

class RestAuthClientTest : public testing::Test
{
protected:
    RestAuthClientTest()
        : m_store(m_dir.filePath(u"session.json"_s))
    {}

    // Starts signed out if the store is empty, and as the stored user if a session was saved
    // before the call.
    std::unique_ptr<RestAuthClient> makeClient()
    {
        return std::make_unique<RestAuthClient>(kSettings, m_http, m_clock, m_store);
    }

    QTemporaryDir m_dir;
    AuthSessionStore m_store;
    LogCapture m_logs;
    FakeClock m_clock;
    ScriptedHttpClient m_http;
};

} // namespace

TEST_F(RestAuthClientTest, TurnsServiceErrorsIntoTheSdkCodes)
{
    const auto client = makeClient();
    // The message is pasted into the JSON without escaping, so it must not contain quotes or
    // backslashes. The status is that of the HTTP response; the code inside the body stays 400.
    const auto error = [](const char *message, int status = 400) {
        return jsonResponse(QByteArray(R"({"error":{"code":400,"message":")") + message + "\"}}",
                            status);
    };

    // The table covers bare service codes, codes with a text after " : ", and answers that carry
    // no service code. An empty body with status 429 is judged by its status alone, an HTML page
    // with 502 is reported as "HTTP 502", and "[]" is valid JSON but still refused because it is
    // not an object.
    const struct
    {
        std::function<std::optional<HttpResponse>(const HttpRequest &)> answer;
        QString code;
        // What serviceMessage() must return. For "WEAK_PASSWORD : Password should be at least 6
        // characters" it is the part after the colon; for most bare codes there is none, while
        // QUOTA_EXCEEDED is passed on as it came.
        std::optional<QString> message;
    } cases[] = {
        {[&](auto &) { return error("EMAIL_NOT_FOUND"); }, u"user-not-found"_s, std::nullopt},
        {[&](auto &) { return error("INVALID_PASSWORD"); }, u"wrong-password"_s, std::nullopt},
        {[&](auto &) { return error("INVALID_LOGIN_CREDENTIALS"); },
         u"invalid-login-credentials"_s,
         std::nullopt},
        {[&](auto &) { return error("INVALID_IDP_RESPONSE"); },
         u"invalid-credential"_s,
         std::nullopt},
        {[&](auto &) { return error("EMAIL_EXISTS"); }, u"email-already-in-use"_s, std::nullopt},
        {[&](auto &) { return error("INVALID_EMAIL"); }, u"invalid-email"_s, std::nullopt},
        {[&](auto &) { return error("WEAK_PASSWORD : Password should be at least 6 characters"); },
         u"weak-password"_s,
         u"Password should be at least 6 characters"_s},
        {[&](auto &) { return error("TOO_MANY_ATTEMPTS_TRY_LATER : Try again later.", 400); },
         u"too-many-requests"_s,
         u"Try again later."_s},
        {[&](auto &) { return jsonResponse("", 429); }, u"too-many-requests"_s, std::nullopt},
        {[&](auto &) { return error("QUOTA_EXCEEDED"); }, u"quota-exceeded"_s, u"QUOTA_EXCEEDED"_s},
        {[&](auto &) { return error("API key not valid. Please pass a valid API key."); },
         u"invalid-api-key"_s,
         u"API key not valid. Please pass a valid API key."_s},
        {[&](auto &) { return jsonResponse("<html>Bad gateway</html>", 502); },
         u"internal-error"_s,
         u"HTTP 502"_s},
        {[&](auto &) { return jsonResponse("[]", 200); },
         u"internal-error"_s,
         u"the service's answer is not a JSON object"_s},
        {[&](auto &) -> std::optional<HttpResponse> {
             // A transport failure must reach the caller as an AuthException too, with the
             // original text kept as its message.
             throw NetworkError(u"POST 127.0.0.1:1/x failed: ConnectionRefusedError"_s,
                                QNetworkReply::ConnectionRefusedError);
         },
         u"network-request-failed"_s,
         u"POST 127.0.0.1:1/x failed: ConnectionRefusedError"_s},
        {[&](auto &) -> std::optional<HttpResponse> {
             // A timeout gets the same code as a refused connection; the 30 seconds appear in the
             // text as 30000 ms.
             throw HttpTimeoutError(u"POST 127.0.0.1:1/x"_s, std::chrono::seconds(30));
         },
         u"network-request-failed"_s,
         u"POST 127.0.0.1:1/x timed out after 30000 ms"_s},
    };

    // One client serves all cases, so each failure has to leave it signed out for the next one to
    // start alike.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        m_http.setHandler(c.answer);
        try {
            runTask(client->signInWithEmailAndPassword(u"a@example.com"_s, u"pw"_s));
            ADD_FAILURE() << "no error";
        } catch (const AuthException &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.serviceMessage(), c.message);
        }
        EXPECT_EQ(client->currentUser(), std::nullopt);
    }
    // Every case sends the same sign-in, so looking at the last request is enough.
    const HttpRequest &request = m_http.requests().back();
    EXPECT_EQ(
        request.url.toString(QUrl::FullyEncoded),
        u"http://127.0.0.1:1/identitytoolkit/v1/accounts:signInWithPassword?key=key%2B%2F1"_s);
    EXPECT_EQ(request.body,
              R"({"email":"a@example.com","password":"pw","returnSecureToken":true})");
}

TEST_F(RestAuthClientTest, RestoresTheStoredUserAndRefreshesItsTokenFirst)
{
    m_store.save(kStored);
    const auto client = makeClient();
    // The user is there before any request has been made, so it can only come from the file.
    EXPECT_EQ(client->currentUser(), kStored.user);
    EXPECT_EQ(client->signedInUserId(), u"ada-uid"_s);

    m_http.setHandler([](const HttpRequest &) {
        // The lifetime arrives as a string of seconds: "3600" puts the expiry one hour after the
        // fake clock's present time.
        return jsonResponse(R"({"id_token":"id-1","refresh_token":"refresh-secret",)"
                            R"("expires_in":"3600","user_id":"ada-uid"})");
    });
    const IdTokenResult token = runTask(client->idToken(false));
    EXPECT_EQ(token.token, u"id-1"_s);
    EXPECT_EQ(token.expirationTime, m_clock.now() + std::chrono::hours(1));
    // An assertion that stops the test, because the next checks index the first request.
    ASSERT_EQ(m_http.requests().size(), 1u);
    EXPECT_EQ(m_http.requests()[0].url.toString(),
              u"http://127.0.0.1:1/securetoken/v1/token?key=key%2B%2F1"_s);
    EXPECT_EQ(m_http.requests()[0].body, "grant_type=refresh_token&refresh_token=refresh-secret");

    // cached until five minutes before it expires, then refreshed
    m_clock.advance(std::chrono::minutes(54));
    // At minute 54 six minutes are left, so the cached token is returned and the count stays at
    // one.
    EXPECT_EQ(runTask(client->idToken(false)).token, u"id-1"_s);
    // The forced call does send a request. The scripted answer is the same each time, so the
    // request count shows the refresh, not the token.
    EXPECT_EQ(runTask(client->idToken(true)).token, u"id-1"_s);
    EXPECT_EQ(m_http.requests().size(), 2u);
    // The forced refresh at minute 54 moved the expiry to minute 114. At minute 110 only four
    // minutes are left, so an unforced call refreshes as well.
    m_clock.advance(std::chrono::minutes(56));
    runTask(client->idToken(false));
    EXPECT_EQ(m_http.requests().size(), 3u);
}

TEST_F(RestAuthClientTest, DropsTheSessionOnlyWhenTheServiceRejectsIt)
{
    // Being offline or throttled says nothing about the refresh token, so the session is kept. The
    // last three answers reject the token or the user, and keeping the session would only repeat
    // the failure.
    const struct
    {
        std::function<std::optional<HttpResponse>(const HttpRequest &)> answer;
        QString code;
        bool signedOut;
    } cases[] = {
        {[](auto &) -> std::optional<HttpResponse> {
             throw NetworkError(u"offline"_s, QNetworkReply::NetworkSessionFailedError);
         },
         u"network-request-failed"_s,
         false},
        {[](auto &) {
             return jsonResponse(R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER"}})", 400);
         },
         u"too-many-requests"_s,
         false},
        {[](auto &) {
             return jsonResponse(R"({"error":{"message":"INVALID_REFRESH_TOKEN"}})", 400);
         },
         u"invalid-user-token"_s,
         true},
        {[](auto &) { return jsonResponse(R"({"error":{"message":"USER_DISABLED"}})", 400); },
         u"user-disabled"_s,
         true},
        {[](auto &) { return jsonResponse(R"({"error":{"message":"USER_NOT_FOUND"}})", 400); },
         u"user-not-found"_s,
         true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // Saved again for each case, since a rejected session is erased from the file. The client
        // has to be built after this.
        m_store.save(kStored);
        const auto client = makeClient();
        std::vector<std::optional<AuthUser>> changes;
        auto subscription = client->listenAuthState(
            [&changes](const std::optional<AuthUser> &user) { changes.push_back(user); });
        m_http.setHandler(c.answer);
        try {
            runTask(client->idToken(false));
            ADD_FAILURE() << "no error";
        } catch (const AuthException &e) {
            EXPECT_EQ(e.code(), c.code);
        }
        EXPECT_EQ(client->currentUser().has_value(), !c.signedOut);
        EXPECT_EQ(m_store.load().has_value(), !c.signedOut);
        // A forced sign-out is announced once. The kept sessions give zero, which also shows that
        // subscribing alone does not call the listener.
        EXPECT_EQ(changes.size(), c.signedOut ? 1u : 0u);
    }
}

TEST_F(RestAuthClientTest, ASignOutDuringARefreshStaysSignedOut)
{
    m_store.save(kStored);
    const auto client = makeClient();
    // The empty optional holds the answer back, so the sign-out can happen while the refresh is
    // under way.
    m_http.setHandler([](const HttpRequest &) { return std::optional<HttpResponse>(); });
    // The task starts running when it is called, so the request is already out before signOut()
    // runs.
    auto pending = client->idToken(false);
    runTask(client->signOut());
    // The late answer is valid and names the same user. It must still not be written to the store
    // or bring the user back.
    m_http.release(jsonResponse(R"({"id_token":"late","refresh_token":"refresh-secret",)"
                                R"("expires_in":"3600","user_id":"ada-uid"})"));
    try {
        runTask(std::move(pending));
        ADD_FAILURE() << "no error";
    } catch (const AuthException &e) {
        // The waiting caller gets an error and not the late token, which belongs to a session that
        // has ended.
        EXPECT_EQ(e.code(), u"no-current-user"_s);
    }
    EXPECT_EQ(client->currentUser(), std::nullopt);
    EXPECT_EQ(m_store.load(), std::nullopt);
    EXPECT_THROW(runTask(client->idToken(false)), AuthException);
}

TEST_F(RestAuthClientTest, CallersAskingAtOnceShareOneRefresh)
{
    const struct
    {
        HttpResponse answer;
        QString token; // empty: every caller fails with `code`
        QString code;
    } cases[] = {
        {jsonResponse(R"({"id_token":"id-1","refresh_token":"refresh-secret",)"
                      R"("expires_in":"3600","user_id":"ada-uid"})"),
         u"id-1"_s,
         {}},
        {jsonResponse(R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER"}})", 400),
         {},
         u"too-many-requests"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        m_store.save(kStored);
        const auto client = makeClient();
        // The HTTP client is shared by both cases and its request list keeps growing, so counts
        // are taken relative to this one.
        const std::size_t before = m_http.requests().size();
        m_http.setHandler([](const HttpRequest &) { return std::optional<HttpResponse>(); });
        auto first = client->idToken(false);
        auto second = client->idToken(false);
        // Even a forced call joins the refresh that is already running, as the token it brings
        // will be new anyway.
        auto forced = client->idToken(true);
        EXPECT_EQ(m_http.pendingCount(), 1u);
        // One answer settles all three callers, with the same token or the same error.
        m_http.release(c.answer);
        // Tasks can be moved but not copied, so the loop goes over pointers and moves each task
        // out when it is run.
        for (auto *task : {&first, &second, &forced}) {
            if (!c.token.isEmpty()) {
                EXPECT_EQ(runTask(std::move(*task)).token, c.token);
                continue;
            }
            try {
                runTask(std::move(*task));
                ADD_FAILURE() << "no error";
            } catch (const AuthException &e) {
                EXPECT_EQ(e.code(), c.code);
            }
        }
        EXPECT_EQ(m_http.requests().size(), before + 1);
        // once answered, a forced refresh asks again
        m_http.setHandler([&c](const HttpRequest &) { return c.answer; });
        if (!c.token.isEmpty()) {
            runTask(client->idToken(true));
            EXPECT_EQ(m_http.requests().size(), before + 2);
        }
    }
}

TEST(AuthSessionStoreTest, KeepsTheSessionForTheOwnerOnly)
{
    QTemporaryDir dir;
    // The "nested" directory does not exist yet, so save() has to create it.
    const QString path = dir.filePath(u"nested/session.json"_s);
    const AuthSessionStore store(path);
    EXPECT_EQ(store.load(), std::nullopt);

    // an older file readable by others is narrowed when it is replaced
    store.save(kStored);
    // Widens the file to read access for group and others, so that the second save has something
    // to narrow.
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    StoredAuthSession changed = kStored;
    // An unset email and an empty provider list must come back as they were, not as an empty
    // string or an error.
    changed.user.email.reset();
    changed.user.providerIds.clear();
    changed.refreshToken = u"other-secret"_s;
    store.save(changed);
    EXPECT_EQ(store.load(), changed);
    EXPECT_EQ(std::filesystem::status(path.toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    store.clear();
    EXPECT_FALSE(QFile::exists(path));
    // Clearing a file that is already gone must do nothing.
    store.clear();
}

TEST(AuthSessionStoreTest, ADamagedFileCountsAsSignedOutWithoutQuotingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"session.json"_s);
    // In turn: text that is not JSON, another version number, an empty uid, a missing refresh
    // token, and fields of the wrong type. Any one of these makes the whole session unusable.
    std::vector<QByteArray> contents{
        "not json refresh-secret",
        R"({"version":2,"user":{},"refreshToken":"refresh-secret"})",
        R"({"version":1,"user":{"uid":"","isAnonymous":false,"providerIds":[]},"refreshToken":"refresh-secret"})",
        R"({"version":1,"user":{"uid":"u","isAnonymous":false,"providerIds":[]}})",
        R"({"version":"1","user":[],"refreshToken":7})",
    };
    for (const auto &hostile : dazz::test::hostileJsonCases())
        contents.push_back(hostile.bytes);
    for (const QByteArray &content : contents) {
        SCOPED_TRACE(content.left(60).toStdString());
        // A new capture for each content, so the count below covers this one load.
        LogCapture logs;
        QFile file(path);
        // Truncating keeps the tail of a longer earlier content from staying behind a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing writes the buffered bytes out before the store opens the same path.
        file.close();
        EXPECT_EQ(AuthSessionStore(path).load(), std::nullopt);
        // Exactly one warning: the damage is reported, but the text must not repeat the content,
        // since that may hold a refresh token.
        ASSERT_EQ(logs.lines(LogLevel::Warning).size(), 1);
        EXPECT_THAT(logs.lines(LogLevel::Warning)[0].toStdString(), Not(HasSubstr("secret")));
    }
}
