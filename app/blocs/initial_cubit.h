#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "blocs/initial_state.h"
#include "blocs/start_up_actions.h"
#include "blocs/start_up_ports.h"
#include "utils/state_holder.h"

namespace dazz {

class AnalyticsManager;
class Clock;
class DazzSharedPreferences;

namespace detail {
class AsyncMutex;
}

// What InitialCubit works with; everything must outlive it.
struct InitialCubitDependencies
{
    StartUpAccount *account = nullptr;
    StartUpDatabase *database = nullptr;
    StartUpAccessGate *access = nullptr;
    DazzSharedPreferences *preferences = nullptr;
    AnalyticsManager *analytics = nullptr;
    Clock *clock = nullptr;
    // Completes once the colour catalogues and the package information are loaded.
    std::function<QCoro::Task<>()> waitForStartUpData;
    // Completes after the frame in which the current state was shown, so a removed signed-in
    // tree is gone before its database closes. Default: one turn of the event loop.
    std::function<QCoro::Task<>()> nextFrame;
    // The installed version and build, "1.9.1+125".
    std::function<QString()> appVersion;
};

// The start-up state machine: decides what the app shows from the root view's creation until
// the signed-in user's data is open, and carries out every change of who is signed in. One
// per process, made by the initial page. UI thread only.
//
// Every start of a user and every sign-out bumps a generation; a start that finds a newer
// generation after an await stops there (closing a database it opened), so a slow start of
// one user never shows its tree over a later sign-out or another user's start. All database
// opens and closes run one after the other; a start waiting for its turn resumes from the
// event loop.
class InitialCubit final : public StateHolder<InitialState>, public StartUpActions
{
public:
    explicit InitialCubit(InitialCubitDependencies dependencies);
    ~InitialCubit() override;

    // Completes when the start has been decided (the user's own start runs on).
    QCoro::Task<> init();

    QCoro::Task<> login(QString email, QString password) override;
    QCoro::Task<> createAccount(QString email, QString password) override;
    QCoro::Task<> logout() override;
    QCoro::Task<> deleteAccount() override;
    QCoro::Task<> requestDesktopAccess() override;
    QCoro::Task<> checkDesktopAccessAgain() override;
    QCoro::Task<> retryToSignInAndContinueInitialization() override;

    void close() override;

    // The error shown when a retried start fails.
    static QString retryFailedMessage();

private:
    // Emits with the app-ready rule.
    void enter(InitialState next);
    bool firstStartCheck();
    QCoro::Task<> startAfterLostSession();
    QCoro::Task<> startWithoutSession();
    QCoro::Task<> startUser(AuthUser user);
    QCoro::Task<> runStart(AuthUser user, std::uint64_t generation);
    // Opens the user's data; false when this start has been overtaken.
    QCoro::Task<bool> openDatabase(AuthUser user, std::uint64_t generation);
    void handleUserChanged(const std::optional<AuthUser> &user);
    void rememberSignedInUser(const AuthUser &user);
    QCoro::Task<> forgetSignedInUser();
    QCoro::Task<> drainAndClose();

    InitialCubitDependencies m_deps;
    std::shared_ptr<detail::AsyncMutex> m_databaseLock;
    std::uint64_t m_generation = 0;
    bool m_appReadySent = false;
    bool m_otherScreenShown = false;
    std::optional<bool> m_firstStart;
    Subscription m_userSubscription;
};

// The name of a migration mode as analytics report it ("powersync").
QString syncModeName(MigrationMode mode);

} // namespace dazz
