/*
 * Connects the start-up ports to the app's services by forwarding calls to objects held by
 * reference, which must outlive the calls made through them. Most asynchronous methods are not
 * coroutines themselves but return the service's own task, so its result or exception reaches the
 * awaiting caller directly. Deleting local data adds a second step for the photo outbox. The
 * analytics events share a remembered user id, which setUserIdentifier supplies and loginSuccess
 * reports.
 */
#include "blocs/start_up_adapters.h"

#include "services/analytics_manager.h"
#include "services/photos/photo_outbox.h"
#include "sync/sync_database_service.h"
#include "utils/dazz_shared_preferences.h"

using namespace Qt::StringLiterals;

namespace dazz {

UserRepositoryAccount::UserRepositoryAccount(UserRepository &repository)
    : m_repository(repository)
{}

std::optional<AuthUser> UserRepositoryAccount::currentUser() const
{
    return m_repository.currentUser();
}

// The listener moves on to the repository and the Subscription is the repository's own, so this
// adapter has nothing to cancel.
Subscription UserRepositoryAccount::listenUserStream(
    std::function<void(const std::optional<AuthUser> &)> listener)
{
    return m_repository.listenUserStream(std::move(listener));
}

std::optional<AuthUser> UserRepositoryAccount::fetchLoggedInUser() const
{
    return m_repository.fetchLoggedInUser();
}

QCoro::Task<std::optional<AuthUser>> UserRepositoryAccount::signIn(QString email, QString password)
{
    return m_repository.signIn(std::move(email), std::move(password));
}

QCoro::Task<AuthUser> UserRepositoryAccount::createAccount(QString email, QString password)
{
    return m_repository.createAccount(std::move(email), std::move(password));
}

QCoro::Task<> UserRepositoryAccount::signOut()
{
    return m_repository.signOut();
}

QCoro::Task<> UserRepositoryAccount::deleteAccount()
{
    return m_repository.deleteAccount();
}

QCoro::Task<> UserRepositoryAccount::validateUserExistsRemoteAndLogoutIfNot()
{
    return m_repository.validateUserExistsRemoteAndLogoutIfNot();
}

SyncDatabaseStartUp::SyncDatabaseStartUp(SyncDatabaseService &service,
                                         std::function<QString()> dataFolder)
    : m_service(service)
    , m_dataFolder(std::move(dataFolder))
{}

bool SyncDatabaseStartUp::isOpen() const
{
    return m_service.isOpen();
}

QCoro::Task<> SyncDatabaseStartUp::open(QString userId)
{
    co_await m_service.open(std::move(userId));
}

QCoro::Task<> SyncDatabaseStartUp::waitForFirstSync()
{
    return m_service.waitForFirstSync();
}

QCoro::Task<std::int64_t> SyncDatabaseStartUp::drainUploadQueue()
{
    return m_service.drainUploadQueue();
}

QCoro::Task<> SyncDatabaseStartUp::close()
{
    return m_service.close();
}

QCoro::Task<> SyncDatabaseStartUp::deleteLocalDatabase(QString userId)
{
    // a copy: this adapter may be released while the database closes
    const std::function<QString()> dataFolder = m_dataFolder;
    // If this throws, the caller gets the exception and the outbox below stays as it was. The id
    // is not moved because the outbox needs it too.
    co_await m_service.deleteLocalDatabase(userId);
    // The folder is asked for only after the await, through the local copy. Code placed here must
    // not touch members.
    PhotoOutbox::clearFor(dataFolder(), userId);
}

PreferencesAccessAllowances::PreferencesAccessAllowances(DazzSharedPreferences &preferences)
    : m_preferences(preferences)
{}

bool PreferencesAccessAllowances::desktopAccessAllowedForUser(const QString &uid) const
{
    return m_preferences.desktopAccessAllowedForUser(uid);
}

QCoro::Task<> PreferencesAccessAllowances::setDesktopAccessAllowedForUser(const QString &uid,
                                                                          bool allowed)
{
    return m_preferences.setDesktopAccessAllowedForUser(uid, allowed);
}

DesktopAccessStartUpGate::DesktopAccessStartUpGate(DesktopAccessService &service,
                                                   DesktopAccessAllowances &allowances)
    : m_service(service)
    , m_gate(service, allowances)
{}

QCoro::Task<DesktopAccessDecision> DesktopAccessStartUpGate::decide(AuthUser user)
{
    return m_gate.decide(std::move(user));
}

// Goes to the service and not through the gate, so the stored allowances play no part here. The
// caller gives the user and the app version; the operating system version is added on the way.
QCoro::Task<DesktopAccess> DesktopAccessStartUpGate::requestAccess(AuthUser user,
                                                                   QString appVersion)
{
    return m_service.requestAccess(
        std::move(user), std::move(appVersion), operatingSystemVersion());
}

AnalyticsAccountEvents::AnalyticsAccountEvents(AnalyticsManager &analytics,
                                               std::function<void(const QString &)> userSignedIn)
    : m_analytics(analytics)
    , m_userSignedIn(std::move(userSignedIn))
{}

// Reports the id last given to setUserIdentifier, which therefore has to run first; before that
// m_uid is a null string.
void AnalyticsAccountEvents::loginSuccess()
{
    m_analytics.loginSuccess(m_uid);
}

void AnalyticsAccountEvents::signupSuccess(const QString &method)
{
    // The analytics call takes no method, so the cast only marks the parameter as unused.
    static_cast<void>(method);
    m_analytics.signupSuccess();
}

void AnalyticsAccountEvents::sendResetPasswordEmail()
{
    m_analytics.sendResetPasswordEmail();
}

void AnalyticsAccountEvents::passwordChanged()
{
    m_analytics.passwordChanged();
}

void AnalyticsAccountEvents::setUserIdentifier(const QString &uid)
{
    // Stored before the callback runs, so an event raised from inside it already carries the new
    // id.
    m_uid = uid;
    // The callback is optional, and calling an empty std::function would throw
    // std::bad_function_call.
    if (m_userSignedIn)
        m_userSignedIn(uid);
}

} // namespace dazz
