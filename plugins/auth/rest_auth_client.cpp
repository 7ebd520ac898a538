/*
 * Talks to the account and token endpoints over HTTP and holds the signed-in session in memory,
 * with its lasting part in the store. Requests go out through call(), which turns a refusal into
 * an AuthException, and tokensFrom() or lookUp() checks the answer before the session is touched.
 * Methods that use members after a co_await first test an OwnerGuard, because the client may have
 * been destroyed meanwhile. Those acting on an existing session also compare m_generation, which
 * startSession() and endSession() advance. ID token renewal goes through sharedRefresh(), so
 * callers at the same moment share one request.
 */
#include "auth/rest_auth_client.h"

#include <array>
#include <chrono>
#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <QUrl>

#include "auth/auth_session_store.h"
#include "utils/app_config.h"
#include "utils/bounded_json.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

// A token this close to its expiry is refreshed first, so that it still holds when it arrives.
constexpr auto kRefreshMargin = std::chrono::minutes(5);

// One row of the table that errorFrom() searches; both pointers refer to string literals, so
// nothing has to be owned.
struct ServiceCode
{
    // Compared whole and case-sensitively with the trimmed text before " : ".
    const char *serviceKey;
    const char *code;
};

// The service's error keys and the text codes the SDKs report for them.
constexpr std::array kServiceCodes = {
    ServiceCode{"EMAIL_NOT_FOUND", "user-not-found"},
    ServiceCode{"USER_NOT_FOUND", "user-not-found"},
    ServiceCode{"INVALID_PASSWORD", "wrong-password"},
    ServiceCode{"INVALID_LOGIN_CREDENTIALS", "invalid-login-credentials"},
    ServiceCode{"INVALID_CREDENTIAL", "invalid-credential"},
    ServiceCode{"INVALID_IDP_RESPONSE", "invalid-credential"},
    ServiceCode{"EMAIL_EXISTS", "email-already-in-use"},
    ServiceCode{"INVALID_EMAIL", "invalid-email"},
    ServiceCode{"MISSING_EMAIL", "missing-email"},
    ServiceCode{"MISSING_PASSWORD", "missing-password"},
    ServiceCode{"WEAK_PASSWORD", "weak-password"},
    ServiceCode{"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
    ServiceCode{"USER_DISABLED", "user-disabled"},
    ServiceCode{"OPERATION_NOT_ALLOWED", "operation-not-allowed"},
    ServiceCode{"PASSWORD_LOGIN_DISABLED", "operation-not-allowed"},
    ServiceCode{"TOKEN_EXPIRED", "user-token-expired"},
    ServiceCode{"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login"},
    ServiceCode{"INVALID_ID_TOKEN", "invalid-user-token"},
    ServiceCode{"INVALID_REFRESH_TOKEN", "invalid-user-token"},
};

// Codes after which the service will not accept this session again.
bool invalidatesSession(const QString &code, bool refreshing)
{
    // "user-not-found" counts only during a refresh: lookUp() also throws it when an answer lists
    // no account, and that alone does not end the session.
    return code == u"invalid-user-token"_s || code == u"user-token-expired"_s
           || code == u"user-disabled"_s || (refreshing && code == u"user-not-found"_s);
}

// Maps a refused request to an exception in three steps: the service's message if there is one,
// then the table, then a code derived from the key itself. It returns the exception and leaves the
// throwing to call().
AuthException errorFrom(const HttpResponse &response)
{
    const Json body =
        parseBoundedJsonOrDiscarded(response.body, kSmallJsonBytes, "the error answer");
    QString message;
    if (body.is_object() && body.contains("error") && body["error"].is_object()
        && body["error"].value("message", Json()).is_string()) {
        message = QString::fromStdString(body["error"]["message"].get<std::string>());
    }
    // Without a readable message only the status is left: 429 gives "too-many-requests", while 503
    // gives "internal-error" with the detail "HTTP 503".
    if (message.isEmpty()) {
        if (response.status == 429)
            return AuthException(u"too-many-requests"_s);
        return AuthException(u"internal-error"_s, u"HTTP %1"_s.arg(response.status));
    }
    if (message.startsWith(u"API key not valid"_s))
        return AuthException(u"invalid-api-key"_s, message);
    // "WEAK_PASSWORD : Password should be at least 6 characters"
    const qsizetype separator = message.indexOf(u" : "_s);
    // In the example above the separator is at 13, so the key is the first 13 characters,
    // "WEAK_PASSWORD", and the detail starts at 16, past the three characters of " : ".
    const QString key = (separator < 0 ? message : message.left(separator)).trimmed();
    std::optional<QString> detail;
    if (separator >= 0)
        detail = message.mid(separator + 3).trimmed();
    // The table comes before the status check, so a listed key keeps its own code even with status
    // 429.
    for (const auto &known : kServiceCodes) {
        if (key == QLatin1StringView(known.serviceKey))
            return AuthException(QString::fromLatin1(known.code), detail);
    }
    if (response.status == 429)
        return AuthException(u"too-many-requests"_s, message);
    // QUOTA_EXCEEDED and other keys become "quota-exceeded", as the SDKs spell them
    QString code = key.toLower();
    code.replace(u'_', u'-');
    return AuthException(code, detail.value_or(message));
}

// Body shared by sign-in, sign-up and reauthentication. returnSecureToken asks for the tokens that
// tokensFrom() then insists on.
Json passwordRequest(const QString &email, const QString &password)
{
    return Json{{"email", email.toStdString()},
                {"password", password.toStdString()},
                {"returnSecureToken", true}};
}

// For a coroutine that resumes after the client is gone: its own locals are still valid, the
// members are not.
AuthException appDeleted()
{
    return AuthException(u"app-deleted"_s, u"the authentication client was closed"_s);
}

// Also used when the session a call began with has ended or been replaced during a wait.
AuthException noCurrentUser()
{
    return AuthException(u"no-current-user"_s, u"nobody is signed in"_s);
}

// A missing key and a value that is not text both give an empty string, so callers need only test
// isEmpty().
QString textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

RestAuthSettings RestAuthSettings::from(const AppConfig &config)
{
    return {config.authUrl(), config.secureTokenUrl(), config.authApiKey()};
}

// Keeps references to http, clock and store, so all three must outlive the client. A stored
// session returns with an empty ID token: currentUser() answers without a request, and the first
// idToken() has to refresh.
RestAuthClient::RestAuthClient(RestAuthSettings settings,
                               HttpClient &http,
                               Clock &clock,
                               const AuthSessionStore &store)
    : m_settings(std::move(settings))
    , m_http(http)
    , m_clock(clock)
    , m_store(store)
{
    if (auto stored = m_store.load()) {
        m_session = Session{std::move(stored->user), std::move(stored->refreshToken), {}, {}};
        logger().trace(u"auth: session restored for uid=%1"_s.arg(m_session->user.uid));
    }
}

std::optional<AuthUser> RestAuthClient::currentUser() const
{
    return m_session ? std::optional(m_session->user) : std::nullopt;
}

Subscription RestAuthClient::listenAuthState(AuthStateListener listener)
{
    return m_authState.listen(std::move(listener));
}

// Hands out the token in memory while more than kRefreshMargin remains, otherwise waits for a
// refresh. For a token expiring at 13:00, a call at 12:54 gets it as it is; one at 12:55
// refreshes, since the comparison is strict.
QCoro::Task<IdTokenResult> RestAuthClient::idToken(bool forceRefresh)
{
    if (!m_session)
        throw noCurrentUser();
    const bool fresh =
        !m_session->idToken.isEmpty() && m_clock.now() + kRefreshMargin < m_session->idTokenExpiry;
    if (!forceRefresh && fresh)
        co_return IdTokenResult{m_session->idToken, m_session->idTokenExpiry};
    const OwnerGuard alive(m_life);
    // This can return normally although the session was replaced during the wait, so m_session is
    // examined afresh below.
    co_await sharedRefresh();
    if (!alive)
        throw appDeleted();
    // a session that began meanwhile has a token of its own
    if (!m_session || m_session->idToken.isEmpty())
        throw noCurrentUser();
    co_return IdTokenResult{m_session->idToken, m_session->idTokenExpiry};
}

QCoro::Task<std::optional<AuthUser>> RestAuthClient::signInWithEmailAndPassword(QString email,
                                                                                QString password)
{
    co_return co_await startSessionWith(
        u"signInWithPassword"_s, std::move(email), std::move(password));
}

QCoro::Task<AuthUser> RestAuthClient::createUserWithEmailAndPassword(QString email,
                                                                     QString password)
{
    co_return co_await startSessionWith(u"signUp"_s, std::move(email), std::move(password));
}

// Makes two requests: `method` yields the tokens, then lookUp() yields the account. The session is
// replaced only after both succeed, so a failure in either leaves an earlier session untouched.
// The arguments are taken by value so that they live in the coroutine frame across the waits.
QCoro::Task<AuthUser>
RestAuthClient::startSessionWith(QString method, QString email, QString password)
{
    const OwnerGuard alive(m_life);
    Json request = passwordRequest(email, password);
    const Json answer = co_await callToolkit(std::move(method), std::move(request));
    if (!alive)
        throw appDeleted();
    const Tokens tokens = tokensFrom(answer, "idToken", "refreshToken", "expiresIn", "localId");
    AuthUser user = co_await lookUp(tokens.idToken);
    if (!alive)
        throw appDeleted();
    startSession(user, tokens);
    co_return user;
}

QCoro::Task<> RestAuthClient::sendPasswordResetEmail(QString email)
{
    // g++ 12 cannot keep an initializer list alive across co_await: the body is built first
    Json request = {{"requestType", "PASSWORD_RESET"}, {"email", email.toStdString()}};
    // The answer's content is not needed; the wait is there for completion and errors.
    co_await callToolkit(u"sendOobCode"_s, std::move(request));
}

// Sends nothing to the service. With nobody signed in it does nothing, so listeners hear no second
// sign-out.
QCoro::Task<> RestAuthClient::signOut()
{
    if (m_session)
        endSession();
    co_return;
}

// Signs in again and adopts the new tokens only if they belong to the current account. Listeners
// are not told, as the user stays the same.
QCoro::Task<> RestAuthClient::reauthenticateWithPassword(QString email, QString password)
{
    if (!m_session)
        throw noCurrentUser();
    const OwnerGuard alive(m_life);
    // Taken before the request. If it is 4 here, a sign-out and a new sign-in during the wait make
    // it 6; m_session is set again by then, and only the number shows that it is another session.
    const std::uint64_t generation = m_generation;
    Json request = passwordRequest(email, password);
    const Json answer = co_await callToolkit(u"signInWithPassword"_s, std::move(request));
    if (!alive)
        throw appDeleted();
    if (generation != m_generation || !m_session)
        throw noCurrentUser();
    const Tokens tokens = tokensFrom(answer, "idToken", "refreshToken", "expiresIn", "localId");
    if (tokens.uid != m_session->user.uid)
        throw AuthException(u"user-mismatch"_s, u"the credential belongs to another account"_s);
    updateTokens(tokens);
}

// Sends the new password with a valid ID token and adopts the tokens in the answer, so the session
// continues without another sign-in.
QCoro::Task<> RestAuthClient::updatePassword(QString newPassword)
{
    const OwnerGuard alive(m_life);
    const IdTokenResult token = co_await idToken(false);
    if (!alive)
        throw appDeleted();
    // Taken after idToken(), because that wait may already have ended with a different session,
    // whose token is the one used here.
    const std::uint64_t generation = m_generation;
    Json answer;
    try {
        Json request = {{"idToken", token.token.toStdString()},
                        {"password", newPassword.toStdString()},
                        {"returnSecureToken", true}};
        answer = co_await callToolkit(u"update"_s, std::move(request));
    } catch (const AuthException &error) {
        // With the client gone m_session cannot be examined, so the error leaves as it came.
        if (!alive)
            throw;
        // Does not return, so `answer` is filled in whenever the code below is reached.
        dropSessionIfInvalidated(error, generation, false);
    }
    if (!alive)
        throw appDeleted();
    if (generation != m_generation || !m_session)
        throw noCurrentUser();
    updateTokens(tokensFrom(answer, "idToken", "refreshToken", "expiresIn", "localId"));
}

// Replaces the user kept in the session with the service's current data. An answer for a session
// that has since changed is dropped without an error, and listeners are not notified of a changed
// user.
QCoro::Task<> RestAuthClient::reload()
{
    const OwnerGuard alive(m_life);
    const IdTokenResult token = co_await idToken(false);
    if (!alive)
        throw appDeleted();
    const std::uint64_t generation = m_generation;
    AuthUser user;
    try {
        user = co_await lookUp(token.token);
    } catch (const AuthException &error) {
        if (!alive)
            throw;
        dropSessionIfInvalidated(error, generation, false);
    }
    if (!alive)
        throw appDeleted();
    // m_session is tested before its uid is read; the order matters.
    if (generation != m_generation || !m_session || m_session->user.uid != user.uid)
        co_return;
    if (m_session->user != user) {
        m_session->user = std::move(user);
        persist();
    }
}

// Encoding keeps characters such as & or # in the key from changing the address. `address` must
// not have a query yet, since "?key=" is appended as it stands.
QString RestAuthClient::withKey(const QString &address) const
{
    return address + u"?key="_s + QString::fromLatin1(QUrl::toPercentEncoding(m_settings.apiKey));
}

// Posts one body and returns a JSON object or throws, so callers can search the answer without
// checking its type. Only status 200 is a success; even 204 goes to errorFrom().
QCoro::Task<Json> RestAuthClient::call(QString url, QByteArray body, QByteArray contentType)
{
    HttpRequest request = HttpRequest::post(QUrl(url));
    request.withBody(std::move(body), std::move(contentType));
    HttpResponse response;
    try {
        response = co_await m_http.send(std::move(request));
    } catch (const NetworkError &error) {
        // Failed connections and timeouts share one code; other exceptions from send() pass
        // through unchanged.
        throw AuthException(u"network-request-failed"_s, error.message());
    } catch (const TimeoutError &error) {
        throw AuthException(u"network-request-failed"_s, error.message());
    }
    if (response.status != 200)
        throw errorFrom(response);
    Json answer = parseBoundedJsonOrDiscarded(response.body, kSmallJsonBytes, "the answer");
    if (!answer.is_object())
        throw AuthException(u"internal-error"_s, u"the service's answer is not a JSON object"_s);
    co_return answer;
}

// For the method "lookup" the address is authUrl, then "/accounts:lookup?key=" and the encoded
// key.
QCoro::Task<Json> RestAuthClient::callToolkit(QString method, Json body)
{
    co_return co_await call(withKey(m_settings.authUrl + u"/accounts:"_s + method),
                            QByteArray::fromStdString(body.dump()),
                            "application/json");
}

// Reads the account behind an ID token from the first entry of "users". No entry means
// "user-not-found"; an entry without an id is an "internal-error".
QCoro::Task<AuthUser> RestAuthClient::lookUp(QString idToken)
{
    Json request = {{"idToken", idToken.toStdString()}};
    const Json answer = co_await callToolkit(u"lookup"_s, std::move(request));
    const auto users = answer.find("users");
    if (users == answer.end() || !users->is_array() || users->empty() || !(*users)[0].is_object())
        throw AuthException(u"user-not-found"_s);
    const Json &found = (*users)[0];
    AuthUser user;
    user.uid = textOf(found, "localId");
    // An empty address is left unset, because the anonymous test below asks whether an e-mail
    // exists.
    if (const QString email = textOf(found, "email"); !email.isEmpty())
        user.email = email;
    if (const auto providers = found.find("providerUserInfo");
        providers != found.end() && providers->is_array()) {
        for (const auto &provider : *providers) {
            if (provider.is_object() && !textOf(provider, "providerId").isEmpty())
                user.providerIds.append(textOf(provider, "providerId"));
        }
    }
    user.isAnonymous = !user.email && user.providerIds.isEmpty();
    if (user.uid.isEmpty())
        throw AuthException(u"internal-error"_s, u"the account has no id"_s);
    co_return user;
}

// Trades the refresh token for new tokens. It also returns normally when the session changed
// during the request and the answer was dropped, so a return does not prove that the tokens were
// renewed.
QCoro::Task<> RestAuthClient::refresh()
{
    if (!m_session)
        throw noCurrentUser();
    const OwnerGuard alive(m_life);
    const std::uint64_t generation = m_generation;
    // In a form body &, = and + have meanings of their own, so the token is percent-encoded.
    const QByteArray form = "grant_type=refresh_token&refresh_token="
                            + QUrl::toPercentEncoding(m_session->refreshToken);
    Json answer;
    try {
        answer = co_await call(withKey(m_settings.secureTokenUrl + u"/token"_s),
                               form,
                               "application/x-www-form-urlencoded");
    } catch (const AuthException &error) {
        if (!alive)
            throw;
        dropSessionIfInvalidated(error, generation, true);
    }
    if (!alive)
        throw appDeleted();
    if (generation != m_generation || !m_session)
        co_return;
    // This endpoint names its fields differently from the account methods, which is why
    // tokensFrom() takes the keys as arguments.
    const Tokens tokens = tokensFrom(answer, "id_token", "refresh_token", "expires_in", "user_id");
    if (tokens.uid != m_session->user.uid)
        throw AuthException(u"internal-error"_s, u"the refreshed token is another account's"_s);
    updateTokens(tokens);
    logger().trace(u"auth: ID token refreshed for uid=%1"_s.arg(tokens.uid));
}

// Shared by the coroutine that runs a refresh and those waiting for it. Each holds a shared_ptr,
// so it survives both the reset of m_refreshing and the end of the client.
struct RestAuthClient::RefreshInFlight
{
    // A caller from a later session sees another number and starts its own refresh instead of
    // joining.
    std::uint64_t generation = 0;
    bool done = false;
    // Null after success; otherwise the runner and each waiter rethrow it.
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiters;
};

namespace {

// Parks a coroutine in the waiters list until sharedRefresh() resumes it. It refers to the list
// without owning it; the shared_ptr local to the waiting coroutine keeps the list alive.
class RestAuthRefreshJoin
{
public:
    RestAuthRefreshJoin(bool done, std::vector<std::coroutine_handle<>> &waiters)
        : m_done(done)
        , m_waiters(waiters)
    {}

    // Once the refresh is done the list has been taken for resuming, so a late caller must go
    // straight on or it would wait forever.
    bool await_ready() const noexcept { return m_done; }

    void await_suspend(std::coroutine_handle<> waiter) const { m_waiters.push_back(waiter); }

    void await_resume() const noexcept {}

private:
    bool m_done;
    std::vector<std::coroutine_handle<>> &m_waiters;
};

} // namespace

// The first caller runs refresh(), later ones of the same generation wait for its outcome. If
// three ask at once, one request is sent, two coroutines are parked, and a failure reaches all
// three.
QCoro::Task<> RestAuthClient::sharedRefresh()
{
    // at start-up several clients ask for the first token at once; one request serves them all
    if (const std::shared_ptr<RefreshInFlight> running = m_refreshing;
        running && running->generation == m_generation) {
        co_await RestAuthRefreshJoin(running->done, running->waiters);
        if (running->failure)
            std::rethrow_exception(running->failure);
        co_return;
    }
    const OwnerGuard alive(m_life);
    auto running = std::make_shared<RefreshInFlight>();
    running->generation = m_generation;
    m_refreshing = running;
    try {
        co_await refresh();
    } catch (...) {
        // Kept instead of thrown at once, because the waiters must be resumed first.
        running->failure = std::current_exception();
    }
    // `alive` comes first, as m_refreshing goes with the client. A newer session may have put its
    // own entry here, and that one must stay.
    if (alive && m_refreshing == running)
        m_refreshing.reset();
    // The entry is withdrawn and marked done before anyone resumes: a waiter may ask for a token
    // again at once and then needs a new request.
    running->done = true;
    // The list is moved out so that the loop runs over a vector no resumed coroutine can change.
    for (const std::coroutine_handle<> waiter : std::exchange(running->waiters, {}))
        waiter.resume();
    if (running->failure)
        std::rethrow_exception(running->failure);
}

// Accepts an answer whole or throws, so callers never store half a set of tokens. The lifetime may
// be a number or text: "3600" read at 12:00 gives an expiry of 13:00, while a missing or
// unreadable one stays 0 and is refused.
RestAuthClient::Tokens RestAuthClient::tokensFrom(const Json &answer,
                                                  const char *idKey,
                                                  const char *refreshKey,
                                                  const char *expiresKey,
                                                  const char *uidKey) const
{
    Tokens tokens;
    tokens.uid = textOf(answer, uidKey);
    tokens.idToken = textOf(answer, idKey);
    tokens.refreshToken = textOf(answer, refreshKey);
    qint64 seconds = 0;
    if (const auto it = answer.find(expiresKey); it != answer.end()) {
        if (it->is_number_integer())
            seconds = it->get<qint64>();
        else if (it->is_string())
            seconds = QString::fromStdString(it->get<std::string>()).toLongLong();
    }
    if (tokens.uid.isEmpty() || tokens.idToken.isEmpty() || tokens.refreshToken.isEmpty()
        || seconds <= 0) {
        throw AuthException(u"internal-error"_s, u"the service's answer lacks the tokens"_s);
    }
    tokens.expiry = m_clock.now() + std::chrono::seconds(seconds);
    return tokens;
}

// Ends the session only if it is still the one the request was made for; a late refusal must not
// sign out whoever signed in since. Callers test their OwnerGuard first, because members are used
// here.
void RestAuthClient::dropSessionIfInvalidated(const AuthException &error,
                                              std::uint64_t generation,
                                              bool refreshing)
{
    if (m_session && generation == m_generation && invalidatesSession(error.code(), refreshing)) {
        logger().warning(u"auth: the session of uid=%1 is no longer valid (%2); signed out"_s.arg(
            m_session->user.uid, error.code()));
        endSession();
    }
    throw error;
}

// Replaces any earlier session. The generation moves first, so answers still under way for the old
// one are dropped, and listeners are told last, when currentUser() already gives the new user.
void RestAuthClient::startSession(AuthUser user, const Tokens &tokens)
{
    ++m_generation;
    m_session = Session{std::move(user), tokens.refreshToken, tokens.idToken, tokens.expiry};
    persist();
    logger().trace(u"auth: signed in uid=%1"_s.arg(m_session->user.uid));
    m_authState.add(m_session->user);
}

// Needs a session, which the callers have checked. The generation stays, as the session is the
// same. The file holds no ID token, so it is rewritten only when the refresh token changed.
void RestAuthClient::updateTokens(const Tokens &tokens)
{
    const bool rotated = m_session->refreshToken != tokens.refreshToken;
    m_session->refreshToken = tokens.refreshToken;
    m_session->idToken = tokens.idToken;
    m_session->idTokenExpiry = tokens.expiry;
    if (rotated)
        persist();
}

// Clears memory before the file, so a file that cannot be removed does not keep the user signed
// in. The uid is copied first because the log line needs it after the reset.
void RestAuthClient::endSession()
{
    ++m_generation;
    const QString uid = m_session ? m_session->user.uid : QString();
    m_session.reset();
    try {
        m_store.clear();
    } catch (const Error &error) {
        logger().error(u"auth: the stored session stays behind: %1"_s.arg(error.message()));
    }
    logger().trace(u"auth: signed out uid=%1"_s.arg(uid));
    m_authState.add(std::nullopt);
}

// Needs m_session to be set. An Error from the store is logged and goes no further, so a full disk
// does not fail a sign-in.
void RestAuthClient::persist()
{
    try {
        m_store.save(StoredAuthSession{m_session->user, m_session->refreshToken});
    } catch (const Error &error) {
        // signed in all the same; the next start asks for the password again
        logger().warning(u"auth: the session is not kept: %1"_s.arg(error.message()));
    }
}

} // namespace dazz
