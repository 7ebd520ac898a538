/*
 * Checks the account repository against a fake auth client, a scripted HTTP client and a sink that
 * records events. Most tests prepare the fake's user or its next error, run one operation to its
 * end, and then compare the returned value with the recorded calls, events and log lines. Sign-in,
 * passwords and validation go through the auth client, while deleting an account is an HTTP
 * request. What must not happen is checked as well, such as an event after a failure or a request
 * without a user. The last test covers the guest rule on its own.
 */
#include "repos/user_repository.h"

#include <gmock/gmock.h>

#include "fake_auth_client.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "run_task.h"
#include "scripted_http_client.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::FakeAuthClient;
using dazz::test::LogCapture;
using dazz::test::runTask;
using dazz::test::ScriptedHttpClient;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Keeps events in the order they arrive, as plain text that a test can compare. User ids have
// their own list because they are reported when the repository is built, which would otherwise
// disturb the checks on events.
class RecordingEvents final : public AccountEventSink
{
public:
    void loginSuccess() override { events.append(u"login_success"_s); }

    void signupSuccess(const QString &method) override
    {
        events.append(u"signup_success "_s + method);
    }

    void sendResetPasswordEmail() override { events.append(u"send_reset_password_email"_s); }

    void passwordChanged() override { events.append(u"password_changed"_s); }

    void setUserIdentifier(const QString &uid) override { userIds.append(uid); }

    QStringList events;
    QStringList userIds;
};

// The usual signed-in user: an address, a password provider and the anonymous flag unset, so
// changing the password is possible for this account.
const AuthUser kAda{u"ada-uid"_s, u"ada@example.com"_s, false, {u"password"_s}};

class UserRepositoryTest : public testing::Test
{
protected:
    // Called by each test, not in SetUp(), because the repository already reads the user while it
    // is being built and some tests set m_auth.user first. It works on the fixture's members,
    // which outlive a repository held in a test body.
    std::unique_ptr<UserRepository> makeRepository()
    {
        return std::make_unique<UserRepository>(m_auth, m_http, u"http://127.0.0.1:1"_s, m_events);
    }

    LogCapture m_logs;
    FakeAuthClient m_auth;
    ScriptedHttpClient m_http;
    RecordingEvents m_events;
};

} // namespace

TEST_F(UserRepositoryTest, AuthStateChangesReachOnlyListenersThatCameBefore)
{
    m_auth.user = kAda;
    const auto repository = makeRepository();
    EXPECT_EQ(repository->currentUser(), kAda);
    // Building the repository is enough to report the user id and write the trace line; no state
    // change is needed. The address is masked in the log.
    EXPECT_THAT(m_events.userIds, ElementsAre(u"ada-uid"_s));
    EXPECT_THAT(m_logs.lines(LogLevel::Trace),
                ElementsAre(u"Auth State Changed. UID = ada-uid, email = a***@example.com"_s));

    std::vector<std::optional<AuthUser>> seen;
    auto subscription = repository->listenUserStream(
        [&seen](const std::optional<AuthUser> &user) { seen.push_back(user); });
    // A new listener is not told the current user, so it has to ask currentUser() for the starting
    // state.
    EXPECT_THAT(seen, IsEmpty());

    m_auth.changeUser(std::nullopt);
    EXPECT_EQ(repository->currentUser(), std::nullopt);
    // Has no address, so the stream and currentUser() are also tried with a user that lacks one.
    const AuthUser bob{u"bob-uid"_s, std::nullopt, false, {u"password"_s}};
    m_auth.changeUser(bob);
    EXPECT_THAT(seen, ElementsAre(std::nullopt, bob));
    EXPECT_EQ(repository->fetchLoggedInUser(), bob);
    EXPECT_TRUE(
        m_logs.lines(LogLevel::Trace).contains(u"Auth State Changed. Firebase User is null"_s));

    // After dispose() a further change no longer reaches the listener, whose count stays at the
    // two changes from before.
    repository->dispose();
    m_auth.changeUser(kAda);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(UserRepositoryTest, SignInReportsOnlyACredentialWithAUser)
{
    const auto repository = makeRepository();
    m_auth.signInResult = std::optional<AuthUser>(kAda);
    // The spaces and the capital letter are deliberate: the recorded call shows that address and
    // password are passed on exactly as typed. The log line, by contrast, matches the masked
    // address of the returned user.
    EXPECT_EQ(runTask(repository->signIn(u" Ada@example.com"_s, u"pw "_s)), kAda);
    EXPECT_EQ(repository->currentUser(), kAda);
    EXPECT_THAT(m_auth.calls, ElementsAre(u"signIn  Ada@example.com pw "_s));
    EXPECT_THAT(m_events.events, ElementsAre(u"login_success"_s));
    EXPECT_THAT(m_logs.lines(LogLevel::Info), ElementsAre(u"Logged in as a***@example.com"_s));

    m_logs.clear();
    m_events.events.clear();
    // The service answers without an error but also without a user. That is no login: the result
    // is empty, the earlier user is gone, and neither event nor log line is written.
    m_auth.signInResult = std::optional<AuthUser>();
    EXPECT_EQ(runTask(repository->signIn(u"a@example.com"_s, u"pw"_s)), std::nullopt);
    EXPECT_EQ(repository->currentUser(), std::nullopt);
    EXPECT_THAT(m_events.events, IsEmpty());
    EXPECT_THAT(m_logs.lines(LogLevel::Info), IsEmpty());
}

TEST_F(UserRepositoryTest, ServiceErrorsReachTheCallerUnchanged)
{
    const auto repository = makeRepository();
    // Set after the repository was built and without changeUser(). changePassword() and
    // reauthenticateWithPassword() must still find this user, or they would stop with an
    // AccountStateError before reaching the service.
    m_auth.user = kAda;
    const QStringList codes = {u"user-not-found"_s,
                               u"wrong-password"_s,
                               u"invalid-credential"_s,
                               u"invalid-login-credentials"_s,
                               u"email-already-in-use"_s,
                               u"invalid-email"_s,
                               u"weak-password"_s,
                               u"network-request-failed"_s,
                               u"too-many-requests"_s};
    // signIn() and createAccount() return a user, so a small coroutine drops the value to fit the
    // common type. Those coroutines use the captures of their lambda while they run, and the
    // vector keeps the lambdas alive for that time.
    const std::vector<std::pair<const char *, std::function<QCoro::Task<>()>>> operations = {
        {"signIn", [&]() -> QCoro::Task<> { co_await repository->signIn(u"a"_s, u"b"_s); }},
        {"createAccount",
         [&]() -> QCoro::Task<> { co_await repository->createAccount(u"a"_s, u"b"_s); }},
        {"reset", [&] { return repository->sendResetPasswordEmail(u"a"_s); }},
        {"changePassword", [&] { return repository->changePassword(u"a"_s, u"b"_s); }},
        {"reauthenticate", [&] { return repository->reauthenticateWithPassword(u"a"_s); }},
    };
    for (const auto &[name, operation] : operations) {
        for (const QString &code : codes) {
            SCOPED_TRACE(std::string(name) + " " + code.toStdString());
            // Events from the previous round would otherwise count against this one; five
            // operations with nine codes make 45 rounds.
            m_events.events.clear();
            // Fails one call to the auth client, so it is set again for each round. In
            // changePassword() it hits the re-authentication, which is the first call.
            m_auth.failNext = AuthException(code, u"from the service"_s);
            try {
                runTask(operation());
                // Does not end the test, so the remaining combinations are still tried.
                ADD_FAILURE() << "no error";
            } catch (const AuthException &error) {
                EXPECT_EQ(error.code(), code);
                EXPECT_EQ(error.serviceMessage(), u"from the service"_s);
            }
            // only the reset event goes out before the service answers
            if (std::string_view(name) == "reset")
                EXPECT_THAT(m_events.events, ElementsAre(u"send_reset_password_email"_s));
            else
                EXPECT_THAT(m_events.events, IsEmpty());
        }
    }
}

TEST_F(UserRepositoryTest, CreateAccountSignsTheNewUserIn)
{
    const auto repository = makeRepository();
    const AuthUser created = runTask(repository->createAccount(u"new@example.com"_s, u"pw"_s));
    // The repository hands on the user the service returned and makes it the current one, with no
    // separate signIn().
    EXPECT_EQ(created, m_auth.signUpResult);
    EXPECT_EQ(repository->currentUser(), created);
    EXPECT_THAT(m_events.events, ElementsAre(u"signup_success email"_s));
    // The log names the account by its id and leaves the address out.
    EXPECT_THAT(m_logs.lines(LogLevel::Info), ElementsAre(u"Created the account new-uid"_s));
}

TEST_F(UserRepositoryTest, ChangePasswordReauthenticatesFirst)
{
    m_auth.user = kAda;
    const auto repository = makeRepository();
    runTask(repository->changePassword(u"old"_s, u"new"_s));
    // The order matters: the old password is proved first, with the address taken from the current
    // user, and then the new one is set.
    EXPECT_THAT(m_auth.calls,
                ElementsAre(u"reauthenticate ada@example.com old"_s, u"updatePassword new"_s));
    EXPECT_THAT(m_events.events, ElementsAre(u"password_changed"_s));
    EXPECT_THAT(m_logs.lines(LogLevel::Info), ElementsAre(u"Password changed for ada-uid"_s));

    m_auth.calls.clear();
    m_events.events.clear();
    m_auth.failNext = AuthException(u"wrong-password"_s);
    EXPECT_THROW(runTask(repository->changePassword(u"bad"_s, u"new"_s)), AuthException);
    // The failed re-authentication ends the operation, so updatePassword is not called and no
    // event goes out.
    EXPECT_THAT(m_auth.calls, ElementsAre(u"reauthenticate ada@example.com bad"_s));
    EXPECT_THAT(m_events.events, IsEmpty());
}

TEST_F(UserRepositoryTest, ReauthenticationNeedsAnEmailUser)
{
    const auto repository = makeRepository();
    // Two ways to lack an address: nobody is signed in, or the user came by phone. Both lead to
    // the same error.
    const std::optional<AuthUser> users[] = {
        std::nullopt,
        AuthUser{u"phone-uid"_s, std::nullopt, false, {u"phone"_s}},
    };
    for (const auto &user : users) {
        SCOPED_TRACE(user ? "no e-mail" : "nobody");
        m_auth.user = user;
        const std::function<QCoro::Task<>()> operations[] = {
            [&] { return repository->reauthenticateWithPassword(u"pw"_s); },
            [&] { return repository->changePassword(u"pw"_s, u"new"_s); },
        };
        for (const auto &operation : operations) {
            try {
                runTask(operation());
                ADD_FAILURE() << "no error";
            } catch (const AccountStateError &error) {
                EXPECT_EQ(error.toString(),
                          u"AccountStateError: No email/password user to re-authenticate"_s);
            }
        }
    }
    // The check is made locally, before the auth client is asked for anything.
    EXPECT_THAT(m_auth.calls, IsEmpty());
}

TEST_F(UserRepositoryTest, DeleteAccountCountsOnlyA200)
{
    m_auth.user = kAda;
    const auto repository = makeRepository();

    // An empty `error` marks the case that must succeed. 201 and 204 are usually taken as success,
    // but here they count as failures, and the message carries the status and the body, even an
    // empty one.
    const struct
    {
        int status;
        QByteArray body;
        QString error;
    } cases[] = {
        {200, "{}", {}},
        {204, "", u"AccountDeletionException: api/account responded 204: "_s},
        {201,
         "{\"ok\":true}",
         u"AccountDeletionException: api/account responded 201: {\"ok\":true}"_s},
        {500, "boom", u"AccountDeletionException: api/account responded 500: boom"_s},
        {401,
         "{\"error\":{}}",
         u"AccountDeletionException: api/account responded 401: {\"error\":{}}"_s},
    };

    // One repository serves all cases: the fake keeps its user after a deletion, so the second
    // case still finds somebody signed in.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        m_logs.clear();
        m_http.setHandler([&c](const HttpRequest &) {
            return HttpResponse{c.status, {}, c.body, {}};
        });
        try {
            runTask(repository->deleteAccount());
            // Reached when nothing was thrown, so it fails for a case that expected an error.
            EXPECT_TRUE(c.error.isEmpty());
            EXPECT_THAT(m_logs.lines(LogLevel::Info),
                        ElementsAre(u"Deleted the account ada-uid"_s));
        } catch (const AccountDeletionException &error) {
            EXPECT_EQ(error.toString(), c.error);
            EXPECT_THAT(m_logs.lines(LogLevel::Info), IsEmpty());
        }
    }
    // The request of the last case; its shape does not depend on the answer. It checks the path
    // joined to the base address, the user's token as a bearer header, the empty body and the time
    // limit.
    const HttpRequest &request = m_http.requests().back();
    EXPECT_EQ(request.method, HttpMethod::Delete);
    EXPECT_EQ(request.url, QUrl(u"http://127.0.0.1:1/api/account"_s));
    EXPECT_EQ(request.headers, (HttpHeaders{{"Authorization", "Bearer id-token-1"}}));
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_EQ(request.timeout, std::chrono::seconds(90));
}

TEST_F(UserRepositoryTest, DeleteAccountWithoutAUserSendsNothing)
{
    const auto repository = makeRepository();
    try {
        runTask(repository->deleteAccount());
        ADD_FAILURE() << "no error";
    } catch (const AccountDeletionException &error) {
        EXPECT_EQ(error.toString(), u"AccountDeletionException: No signed-in user"_s);
    }
    // The missing user is noticed first, so no HTTP request is sent and no auth call is recorded.
    EXPECT_THAT(m_http.requests(), IsEmpty());
    EXPECT_THAT(m_auth.calls, IsEmpty());
}

TEST_F(UserRepositoryTest, DeleteAccountLetsNetworkFailuresThrough)
{
    m_auth.user = kAda;
    const auto repository = makeRepository();
    // The return type is spelled out because a body that just throws would be deduced as void,
    // which does not fit a handler.
    m_http.setHandler([](const HttpRequest &) -> std::optional<HttpResponse> {
        throw NetworkError(u"DELETE 127.0.0.1:1/api/account failed"_s,
                           QNetworkReply::ConnectionRefusedError);
    });
    // The error keeps its own type and is not turned into an AccountDeletionException, so callers
    // can tell a lost connection from a refusal by the server.
    EXPECT_THROW(runTask(repository->deleteAccount()), NetworkError);
}

TEST_F(UserRepositoryTest, ValidationSignsOutOnlyAUserTheServiceNoLongerKnows)
{
    m_auth.user = kAda;
    const auto repository = makeRepository();

    // `errors` is the complete list of error lines. A network failure is logged but keeps the user
    // signed in; user-not-found adds a second line and signs out.
    const struct
    {
        std::optional<QString> code;
        QStringList errors;
        bool signedOut;
    } cases[] = {
        {std::nullopt, {}, false},
        {u"network-request-failed"_s,
         {u"Error reloading the user from the server: AuthException: [network-request-failed]"_s},
         false},
        {u"user-not-found"_s,
         {u"Error reloading the user from the server: AuthException: [user-not-found]"_s,
          u"The user ada-uid does not exist remote. Logging out."_s},
         true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.value_or(u"ok"_s).toStdString());
        // Restored for each round, as a sign-out in one case would leave the next without a user
        // to reload.
        m_auth.user = kAda;
        m_auth.calls.clear();
        m_logs.clear();
        if (c.code)
            m_auth.failNext = AuthException(*c.code);
        // Finishes normally in all three cases: the reload error goes to the log and is not thrown
        // to the caller.
        runTask(repository->validateUserExistsRemoteAndLogoutIfNot());
        EXPECT_EQ(m_logs.errors(), c.errors);
        EXPECT_EQ(m_auth.calls.contains(u"signOut"_s), c.signedOut);
        EXPECT_EQ(repository->currentUser().has_value(), !c.signedOut);
    }

    // With nobody signed in there is nothing to reload, so the service is not called at all.
    m_auth.user.reset();
    m_auth.calls.clear();
    runTask(repository->validateUserExistsRemoteAndLogoutIfNot());
    EXPECT_THAT(m_auth.calls, IsEmpty());
}

TEST(GuestUserTest, IsAnonymousOrWithoutAddressAndProvider)
{
    // The anonymous flag alone makes a guest, as user 4 shows despite an address and a provider.
    // Without the flag both address and provider must be missing: users 2 and 3 have one of them
    // and are no guests. User 6 shows that an empty address counts as missing.
    const struct
    {
        AuthUser user;
        bool guest;
    } cases[] = {
        {{u"1"_s, u"a@example.com"_s, false, {u"password"_s}}, false},
        {{u"2"_s, std::nullopt, false, {u"google.com"_s}}, false},
        {{u"3"_s, u"a@example.com"_s, false, {}}, false},
        {{u"4"_s, u"a@example.com"_s, true, {u"password"_s}}, true},
        {{u"5"_s, std::nullopt, false, {}}, true},
        {{u"6"_s, u""_s, false, {}}, true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.uid.toStdString());
        EXPECT_EQ(isGuest(c.user), c.guest);
    }
}
