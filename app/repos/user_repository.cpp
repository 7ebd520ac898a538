/*
 * Runs the account operations against the authentication client and keeps m_currentUser in step
 * with it. Auth-state reports go through handleAuthStateChanged, which stores the user and then
 * tells the stream's listeners; signIn and createAccount also store their result directly, but
 * leave the stream to the reports. The operations are coroutines that may outlive the repository,
 * so those that need a member after a co_await take an OwnerGuard first and test it before going
 * on. Account deletion alone goes to the app's backend, with the ID token as bearer.
 */
#include "repos/user_repository.h"

#include "utils/fire_and_forget.h"
#include "utils/http_client.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString AccountDeletionException::typeName() const
{
    return u"AccountDeletionException"_s;
}

QString AccountStateError::typeName() const
{
    return u"AccountStateError"_s;
}

QString maskedEmail(const std::optional<QString> &email)
{
    if (!email)
        return u"null"_s;
    const qsizetype at = email->indexOf(u'@');
    // Covers a text without an @ (-1) and one that starts with it (0): "@example.com" has no first
    // letter to show, so all of it is hidden.
    if (at <= 0)
        return u"***"_s;
    return email->left(1) + u"***"_s + email->mid(at);
}

UserRepository::UserRepository(AuthClient &auth,
                               HttpClient &http,
                               QString backendUrl,
                               AccountEventSink &events)
    : m_auth(auth)
    , m_http(http)
    , m_backendUrl(std::move(backendUrl))
    , m_events(events)
{
    m_authSubscription = m_auth.listenAuthState(
        [this](const std::optional<AuthUser> &user) { handleAuthStateChanged(user); });
    // the service's first report: the user it restored, before anybody listens
    handleAuthStateChanged(m_auth.currentUser());
}

Subscription UserRepository::listenUserStream(Subject<std::optional<AuthUser>>::Listener listener)
{
    return m_userStream.listen(std::move(listener));
}

void UserRepository::handleAuthStateChanged(const std::optional<AuthUser> &user)
{
    if (!user) {
        logger().trace(u"Auth State Changed. Firebase User is null"_s);
        m_currentUser.reset();
    } else {
        // the address is masked: logs never carry one
        logger().trace(
            u"Auth State Changed. UID = %1, email = %2"_s.arg(user->uid, maskedEmail(user->email)));
        m_currentUser = user;
        m_events.setUserIdentifier(user->uid);
    }
    // Comes after m_currentUser is set, so a listener that reads currentUser() sees the same user
    // as its event.
    m_userStream.add(m_currentUser);
}

QCoro::Task<std::optional<AuthUser>> UserRepository::signIn(QString email, QString password)
{
    const OwnerGuard alive(m_life);
    std::optional<AuthUser> user =
        co_await m_auth.signInWithEmailAndPassword(std::move(email), std::move(password));
    // The caller still gets its answer when the repository has gone during the wait; only the
    // members are left alone.
    if (!alive)
        co_return user;
    // Set here as well, so currentUser() is right when the caller continues, whenever the
    // auth-state report comes.
    m_currentUser = user;
    if (user) {
        m_events.loginSuccess();
        logger().info(u"Logged in as "_s + maskedEmail(user->email));
    }
    co_return user;
}

QCoro::Task<AuthUser> UserRepository::createAccount(QString email, QString password)
{
    const OwnerGuard alive(m_life);
    AuthUser user =
        co_await m_auth.createUserWithEmailAndPassword(std::move(email), std::move(password));
    if (!alive)
        co_return user;
    m_currentUser = user;
    m_events.signupSuccess(u"email"_s);
    logger().info(u"Created the account "_s + user.uid);
    co_return user;
}

QCoro::Task<> UserRepository::sendResetPasswordEmail(QString email)
{
    // Sent before the request, so the event counts attempts: a request that then fails has been
    // counted too.
    m_events.sendResetPasswordEmail();
    co_await m_auth.sendPasswordResetEmail(std::move(email));
}

QCoro::Task<> UserRepository::signOut()
{
    co_await m_auth.signOut();
}

QCoro::Task<> UserRepository::reauthenticateWithPassword(QString password)
{
    const auto user = m_auth.currentUser();
    if (!user || !user->email || user->email->isEmpty())
        throw AccountStateError(u"No email/password user to re-authenticate"_s);
    co_await m_auth.reauthenticateWithPassword(*user->email, std::move(password));
}

QCoro::Task<> UserRepository::changePassword(QString currentPassword, QString newPassword)
{
    const OwnerGuard alive(m_life);
    // Must come first: a wrong current password throws here, before the new one is sent, and
    // Firebase refuses a password update when the last sign-in is too long ago.
    co_await reauthenticateWithPassword(std::move(currentPassword));
    if (!alive)
        co_return;
    co_await m_auth.updatePassword(std::move(newPassword));
    if (!alive)
        co_return;
    m_events.passwordChanged();
    const auto user = m_auth.currentUser();
    logger().info(u"Password changed for "_s + (user ? user->uid : QString()));
}

QCoro::Task<> UserRepository::deleteAccount()
{
    const auto user = m_auth.currentUser();
    if (!user)
        throw AccountDeletionException(u"No signed-in user"_s);
    const QString uid = user->uid;
    const OwnerGuard alive(m_life);
    const IdTokenResult token = co_await m_auth.idToken(false);
    if (!alive)
        co_return;
    HttpRequest request = HttpRequest::del(QUrl(m_backendUrl + u"/api/account"_s));
    request.withBearer(token.token).withTimeout(kDeleteTimeout);
    const HttpResponse response = co_await m_http.send(std::move(request));
    // From here on only locals are used, the copied uid included, so the guard needs no second
    // test.
    if (response.status != 200) {
        throw AccountDeletionException(u"api/account responded %1: %2"_s.arg(
            QString::number(response.status), QString::fromUtf8(response.body)));
    }
    logger().info(u"Deleted the account "_s + uid);
}

std::optional<AuthUser> UserRepository::fetchLoggedInUser() const
{
    return m_auth.currentUser();
}

QCoro::Task<> UserRepository::validateUserExistsRemoteAndLogoutIfNot()
{
    const auto user = m_auth.currentUser();
    if (!user)
        co_return;
    const OwnerGuard alive(m_life);
    try {
        co_await m_auth.reload();
    } catch (const std::exception &error) {
        logger().error(u"Error reloading the user from the server: "_s + describeException(error));
        // Null for errors of other kinds. Those, and codes other than user-not-found, only reach
        // the log, so a network failure does not sign anybody out.
        const auto *authError = dynamic_cast<const AuthException *>(&error);
        if (alive && authError && authError->code() == u"user-not-found"_s) {
            const auto current = m_auth.currentUser();
            logger().error(u"The user %1 does not exist remote. Logging out."_s.arg(
                current ? current->uid : QString()));
            // C++ forbids co_await inside a catch block, so the sign-out is started here and runs
            // on its own.
            fireAndForget(m_auth.signOut(), u"sign-out of a user gone remote"_s);
        }
    }
}

void UserRepository::dispose()
{
    m_userStream.close();
}

} // namespace dazz
