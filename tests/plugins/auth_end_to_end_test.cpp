/*
 * Runs the auth client, the user repository and the desktop access service over HTTP against a
 * backend on the local machine. A client's requests pass through a counting wrapper, which records
 * each path, and then the network client; the repository and the service send their own requests
 * straight to the network client. The session lives in a file in a temporary directory, so a
 * second client built on the same store stands for a restarted app. Time comes from a fake clock
 * that the tests move by hand, which makes token expiry exact.
 */
#include <filesystem>

#include <gmock/gmock.h>
#include <httplib.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "auth/auth_session_store.h"
#include "auth/rest_auth_client.h"
#include "backend_context.h"
#include "backend_fixture.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "repos/user_repository.h"
#include "run_task.h"
#include "services/desktop_access_service.h"
#include "utils/http_client.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::BackendFixture;
using dazz::test::FakeClock;
using dazz::test::LogCapture;
using dazz::test::runTask;
using testing::HasSubstr;
using testing::Not;

namespace {

// The repository needs a sink to report to; these tests assert on state and answers instead, so
// each event is dropped.
class NoEvents final : public AccountEventSink
{
public:
    void loginSuccess() override {}

    void signupSuccess(const QString &) override {}

    void sendResetPasswordEmail() override {}

    void passwordChanged() override {}

    void setUserIdentifier(const QString &) override {}
};

// Counts what goes over the wire, so a test can tell a cached token from a refreshed one.
class CountingHttpClient final : public HttpClient
{
public:
    explicit CountingHttpClient(HttpClient &inner)
        : m_inner(inner)
    {}

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // The path has to be read before the request is moved into the inner client. Recording it
        // ahead of the call also means that a request that fails is counted.
        paths.append(request.url.path());
        co_return co_await m_inner.send(std::move(request));
    }

    QStringList paths;

private:
    // Not owned: the wrapped client must outlive this one.
    HttpClient &m_inner;
};

class AuthEndToEndTest : public testing::Test
{
protected:
    AuthEndToEndTest()
        : m_store(m_config.filePath(u"DazzLoom/auth_session.json"_s))
    {
        // The options are copied, changed in one field and set back whole, so the others keep the
        // fixture's values.
        auto options = m_backend.context().accountOptions();
        options.passwordIterations = 1000;
        m_backend.context().setAccountOptions(options);
    }

    RestAuthSettings settings() const
    {
        return {m_backend.baseUrl() + u"/identitytoolkit/v1"_s,
                m_backend.baseUrl() + u"/securetoken/v1"_s,
                u"dazz-local-api-key"_s};
    }

    std::unique_ptr<RestAuthClient> makeClient()
    {
        return std::make_unique<RestAuthClient>(settings(), m_counting, m_clock, m_store);
    }

    // The backend's answer to a bearer route, asked with the token as it is.
    int statusWithToken(const QString &token)
    {
        httplib::Client client("127.0.0.1", m_backend.port());
        // A result without a response means the connection failed. It becomes 0, which is no HTTP
        // status and so can't match an expected 200.
        const auto result =
            client.Get("/api/desktop-access", {{"Authorization", "Bearer " + token.toStdString()}});
        return result ? result->status : 0;
    }

    // Runs the task to its end and gives the code of its AuthException, or an empty string when it
    // succeeds, so a call that wrongly succeeds fails the comparison. Other exceptions pass
    // through to the test.
    static QString codeOf(QCoro::Task<> task)
    {
        try {
            runTask(std::move(task));
        } catch (const AuthException &error) {
            return error.code();
        }
        return {};
    }

    // Members are built in this order and destroyed in reverse. The store takes its path from
    // m_config, m_http uses m_network and m_clock, and m_counting refers to m_http, so each must
    // stay below what it uses.
    LogCapture m_logs;
    BackendFixture m_backend;
    QTemporaryDir m_config;
    AuthSessionStore m_store;
    FakeClock m_clock;
    QNetworkAccessManager m_network;
    NetworkHttpClient m_http{m_network, m_clock};
    CountingHttpClient m_counting{m_http};
    NoEvents m_events;
};

} // namespace

TEST_F(AuthEndToEndTest, SignUpSignInResetAndPasswordChange)
{
    auto client = makeClient();
    UserRepository repository(*client, m_http, m_backend.baseUrl(), m_events);
    // Declared before the subscription, because the callback writes to it by reference.
    std::vector<std::optional<AuthUser>> changes;
    auto subscription = repository.listenUserStream(
        [&changes](const std::optional<AuthUser> &user) { changes.push_back(user); });

    const AuthUser created = runTask(repository.createAccount(u"ada@example.com"_s, u"first-pw"_s));
    EXPECT_EQ(created.email, u"ada@example.com"_s);
    EXPECT_EQ(created.providerIds, QStringList{u"password"_s});
    EXPECT_FALSE(isGuest(created));
    // The wrapping coroutine discards the account so that the task fits codeOf(). Its lambda
    // captures by reference, which holds because the lambda lives until the whole expression,
    // including the run, is over.
    EXPECT_EQ(codeOf([&]() -> QCoro::Task<> {
                  co_await repository.createAccount(u"ada@example.com"_s, u"other-pw"_s);
              }()),
              u"email-already-in-use"_s);

    runTask(repository.signOut());
    EXPECT_EQ(repository.currentUser(), std::nullopt);
    // Signing out must also remove the file, or the next start would restore the user.
    EXPECT_FALSE(QFile::exists(m_store.filePath()));

    const struct
    {
        QString email;
        QString password;
        QString code;
    } refusals[] = {
        {u"ada@example.com"_s, u"wrong-pw"_s, u"wrong-password"_s},
        {u"nobody@example.com"_s, u"first-pw"_s, u"user-not-found"_s},
        {u"not-an-address"_s, u"first-pw"_s, u"invalid-email"_s},
    };

    for (const auto &r : refusals) {
        SCOPED_TRACE(r.code.toStdString());
        EXPECT_EQ(
            codeOf([&]() -> QCoro::Task<> { co_await repository.signIn(r.email, r.password); }()),
            r.code);
    }
    // Five characters are refused as too weak; the eight of "first-pw" were accepted.
    EXPECT_EQ(codeOf([&]() -> QCoro::Task<> {
                  co_await repository.createAccount(u"bob@example.com"_s, u"12345"_s);
              }()),
              u"weak-password"_s);

    EXPECT_EQ(runTask(repository.signIn(u"ada@example.com"_s, u"first-pw"_s)), created);
    // Three changes: created, signed out, signed in. The refused attempts in between must not add
    // an entry.
    EXPECT_EQ(changes, (std::vector<std::optional<AuthUser>>{created, std::nullopt, created}));

    runTask(repository.sendResetPasswordEmail(u"ada@example.com"_s));
    EXPECT_EQ(codeOf(repository.sendResetPasswordEmail(u"nobody@example.com"_s)),
              u"user-not-found"_s);

    // Both refusals must leave the old password in force, since the successful change after them
    // still gives "first-pw" as the current one.
    EXPECT_EQ(codeOf(repository.changePassword(u"wrong-pw"_s, u"second-pw"_s)),
              u"wrong-password"_s);
    EXPECT_EQ(codeOf(repository.changePassword(u"first-pw"_s, u"short"_s)), u"weak-password"_s);
    runTask(repository.changePassword(u"first-pw"_s, u"second-pw"_s));
    // still signed in, with a token the backend takes
    const IdTokenResult token = runTask(client->idToken(false));
    EXPECT_EQ(statusWithToken(token.token), 200);

    client.reset();
    auto fresh = makeClient();
    // A new client is asked here, so the answers show that the backend itself took the new
    // password and dropped the old one.
    EXPECT_EQ(codeOf(fresh->reauthenticateWithPassword(u"ada@example.com"_s, u"first-pw"_s)),
              u"wrong-password"_s);
    runTask(fresh->reauthenticateWithPassword(u"ada@example.com"_s, u"second-pw"_s));
    EXPECT_EQ(codeOf(fresh->reauthenticateWithPassword(u"nobody@example.com"_s, u"second-pw"_s)),
              u"user-not-found"_s);
}

TEST_F(AuthEndToEndTest, ARestartKeepsTheUserAndTokensAreRefreshedBeforeTheyExpire)
{
    auto first = makeClient();
    const auto user =
        runTask(first->createUserWithEmailAndPassword(u"ada@example.com"_s, u"first-pw"_s));
    const Instant signedInAt = m_clock.now();
    // The first client is gone before the second is built, so only the session file can carry the
    // user over.
    first.reset();

    const auto restarted = makeClient();
    EXPECT_EQ(restarted->currentUser(), user);
    m_counting.paths.clear();
    const IdTokenResult token = runTask(restarted->idToken(false));
    // The ID token does not survive the restart, so the first request for one costs exactly one
    // call to the token route.
    EXPECT_THAT(m_counting.paths, testing::ElementsAre(u"/securetoken/v1/token"_s));
    EXPECT_EQ(token.expirationTime, signedInAt + std::chrono::hours(1));
    EXPECT_EQ(statusWithToken(token.token), 200);

    m_counting.paths.clear();
    // After 50 of 60 minutes, ten are left and the cached token is returned without a request. Six
    // more minutes leave four, inside the five-minute margin.
    m_clock.advance(std::chrono::minutes(50));
    EXPECT_EQ(runTask(restarted->idToken(false)), token);
    EXPECT_TRUE(m_counting.paths.isEmpty());

    // five minutes before it expires the token is renewed, with a later expiry
    m_clock.advance(std::chrono::minutes(6));
    const IdTokenResult renewed = runTask(restarted->idToken(false));
    EXPECT_EQ(m_counting.paths.size(), 1);
    // Renewed at minute 56, the token lasts until about minute 116, which is past the bound of 56
    // + 59 = 115.
    EXPECT_GT(renewed.expirationTime, m_clock.now() + std::chrono::minutes(59));
    EXPECT_EQ(statusWithToken(renewed.token), 200);

    runTask(restarted->reload());
    EXPECT_EQ(restarted->currentUser(), user);
}

TEST_F(AuthEndToEndTest, SecretsNeverReachTheLogOrTheSessionFileInTheClear)
{
    auto client = makeClient();
    UserRepository repository(*client, m_http, m_backend.baseUrl(), m_events);
    runTask(repository.createAccount(u"ada@example.com"_s, u"first-pw-123"_s));
    runTask(repository.changePassword(u"first-pw-123"_s, u"second-pw-456"_s));
    // Forced, so that a refresh also takes place while the log is being captured.
    const IdTokenResult token = runTask(client->idToken(true));
    const auto stored = m_store.load();
    ASSERT_TRUE(stored);

    QFile file(m_store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    EXPECT_EQ(std::filesystem::status(m_store.filePath().toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(contents.contains(token.token.toUtf8()));
    // Both passwords contain "pw-", so one search covers the old and the new.
    EXPECT_FALSE(contents.contains("pw-"));

    const QStringList secrets = {u"first-pw-123"_s,
                                 u"second-pw-456"_s,
                                 token.token,
                                 stored->refreshToken,
                                 u"ada@example.com"_s};
    // With an empty log the loops below would pass without checking anything.
    ASSERT_FALSE(m_logs.all().isEmpty());
    for (const QString &line : m_logs.all()) {
        for (const QString &secret : secrets)
            EXPECT_THAT(line.toStdString(), Not(HasSubstr(secret.toStdString())));
    }
}

TEST_F(AuthEndToEndTest, DeletionRemovesTheAccountAndTheNextCheckSignsOut)
{
    auto client = makeClient();
    UserRepository repository(*client, m_http, m_backend.baseUrl(), m_events);
    const AuthUser ada = runTask(repository.createAccount(u"ada@example.com"_s, u"first-pw"_s));
    runTask(repository.validateUserExistsRemoteAndLogoutIfNot());
    EXPECT_EQ(repository.currentUser(), ada);

    runTask(repository.deleteAccount());
    runTask(repository.validateUserExistsRemoteAndLogoutIfNot());
    EXPECT_EQ(repository.currentUser(), std::nullopt);
    // The error line shows that the check did the signing out: deleteAccount() alone leaves the
    // user signed in locally.
    EXPECT_TRUE(m_logs.errors().contains(
        u"The user %1 does not exist remote. Logging out."_s.arg(ada.uid)));
    EXPECT_EQ(codeOf([&]() -> QCoro::Task<> {
                  co_await repository.signIn(u"ada@example.com"_s, u"first-pw"_s);
              }()),
              u"user-not-found"_s);
}

TEST_F(AuthEndToEndTest, EarlyAccessAgainstTheBackend)
{
    const auto client = makeClient();
    const AuthUser ada =
        runTask(client->createUserWithEmailAndPassword(u"ada@example.com"_s, u"first-pw"_s));
    DesktopAccessService service(m_http, m_clock, m_backend.baseUrl(), *client);

    EXPECT_EQ(runTask(service.fetchAccess(ada)), DesktopAccess::None);
    EXPECT_EQ(runTask(service.requestAccess(ada, u"1.9.1+125"_s, operatingSystemVersion())),
              DesktopAccess::Requested);
    EXPECT_EQ(runTask(service.fetchAccess(ada)), DesktopAccess::Requested);

    // The switch is changed on the running backend and overrides the stored state: the same user
    // goes from Requested to Allowed without asking again.
    auto options = m_backend.context().accountOptions();
    options.allowAllDesktop = true;
    m_backend.context().setAccountOptions(options);
    EXPECT_EQ(runTask(service.fetchAccess(ada)), DesktopAccess::Allowed);

    runTask(client->signOut());
    // Without a signed-in user there is no answer at all, which is kept apart from the answer
    // None.
    EXPECT_EQ(runTask(service.fetchAccess(ada)), std::nullopt);
}
