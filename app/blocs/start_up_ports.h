#pragma once

#include <cstdint>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "repos/auth_client.h"
#include "services/desktop_access_service.h"
#include "utils/subject.h"

namespace dazz {

// What the start-up state machine uses of the signed-in account (the user repository in the
// app, a scripted fake in tests). UI thread; failures of the service propagate.
class StartUpAccount
{
public:
    virtual ~StartUpAccount() = default;
    virtual std::optional<AuthUser> currentUser() const = 0;
    // One event per change of the signed-in user; no replay.
    virtual Subscription listenUserStream(std::function<void(const std::optional<AuthUser> &)>) = 0;
    virtual std::optional<AuthUser> fetchLoggedInUser() const = 0;
    virtual QCoro::Task<std::optional<AuthUser>> signIn(QString email, QString password) = 0;
    virtual QCoro::Task<AuthUser> createAccount(QString email, QString password) = 0;
    virtual QCoro::Task<> signOut() = 0;
    virtual QCoro::Task<> deleteAccount() = 0;
    // Signs out when the service no longer knows the user; never throws.
    virtual QCoro::Task<> validateUserExistsRemoteAndLogoutIfNot() = 0;
};

// What the start-up state machine does with the user's local database.
class StartUpDatabase
{
public:
    virtual ~StartUpDatabase() = default;
    virtual bool isOpen() const = 0;
    virtual QCoro::Task<> open(QString userId) = 0;
    // Fails with the first download error or after 180 s.
    virtual QCoro::Task<> waitForFirstSync() = 0;
    // Returns the number of writes still queued.
    virtual QCoro::Task<std::int64_t> drainUploadQueue() = 0;
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<> deleteLocalDatabase(QString userId) = 0;
};

// The desktop early-access list: the gate's decision and a filed request.
class StartUpAccessGate
{
public:
    virtual ~StartUpAccessGate() = default;
    virtual QCoro::Task<DesktopAccessDecision> decide(AuthUser user) = 0;
    // Throws DesktopAccessException.
    virtual QCoro::Task<DesktopAccess> requestAccess(AuthUser user, QString appVersion) = 0;
};

} // namespace dazz
