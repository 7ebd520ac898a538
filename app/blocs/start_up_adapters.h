#pragma once

#include <functional>

#include "blocs/start_up_ports.h"
#include "repos/user_repository.h"

namespace dazz {

class AnalyticsManager;
class DazzSharedPreferences;
class SyncDatabaseService;

// The start-up's view of the user repository.
class UserRepositoryAccount final : public StartUpAccount
{
public:
    explicit UserRepositoryAccount(UserRepository &repository);

    std::optional<AuthUser> currentUser() const override;
    Subscription
    listenUserStream(std::function<void(const std::optional<AuthUser> &)> listener) override;
    std::optional<AuthUser> fetchLoggedInUser() const override;
    QCoro::Task<std::optional<AuthUser>> signIn(QString email, QString password) override;
    QCoro::Task<AuthUser> createAccount(QString email, QString password) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> deleteAccount() override;
    QCoro::Task<> validateUserExistsRemoteAndLogoutIfNot() override;

private:
    UserRepository &m_repository;
};

// The start-up's view of the synced local database. Deleting a user's local data also removes
// the photos still waiting in their outbox under the same data folder.
class SyncDatabaseStartUp final : public StartUpDatabase
{
public:
    SyncDatabaseStartUp(SyncDatabaseService &service, std::function<QString()> dataFolder);

    bool isOpen() const override;
    QCoro::Task<> open(QString userId) override;
    QCoro::Task<> waitForFirstSync() override;
    QCoro::Task<std::int64_t> drainUploadQueue() override;
    QCoro::Task<> close() override;
    QCoro::Task<> deleteLocalDatabase(QString userId) override;

private:
    SyncDatabaseService &m_service;
    std::function<QString()> m_dataFolder;
};

// The per-user early-access answers kept in the device preferences.
class PreferencesAccessAllowances final : public DesktopAccessAllowances
{
public:
    explicit PreferencesAccessAllowances(DazzSharedPreferences &preferences);
    bool desktopAccessAllowedForUser(const QString &uid) const override;
    QCoro::Task<> setDesktopAccessAllowedForUser(const QString &uid, bool allowed) override;

private:
    DazzSharedPreferences &m_preferences;
};

// The backend's early-access list with the answers stored per user.
class DesktopAccessStartUpGate final : public StartUpAccessGate
{
public:
    DesktopAccessStartUpGate(DesktopAccessService &service, DesktopAccessAllowances &allowances);

    QCoro::Task<DesktopAccessDecision> decide(AuthUser user) override;
    QCoro::Task<DesktopAccess> requestAccess(AuthUser user, QString appVersion) override;

private:
    DesktopAccessService &m_service;
    DesktopAccessGate m_gate;
};

// The account events of the user repository as analytics events; a signed-in user's id also
// goes to `userSignedIn` (the crash reporter's user).
class AnalyticsAccountEvents final : public AccountEventSink
{
public:
    explicit AnalyticsAccountEvents(AnalyticsManager &analytics,
                                    std::function<void(const QString &)> userSignedIn = {});
    void loginSuccess() override;
    void signupSuccess(const QString &method) override;
    void sendResetPasswordEmail() override;
    void passwordChanged() override;
    void setUserIdentifier(const QString &uid) override;

private:
    AnalyticsManager &m_analytics;
    std::function<void(const QString &)> m_userSignedIn;
    QString m_uid;
};

} // namespace dazz
