#pragma once

#include <QCoroTask>
#include <QString>

namespace dazz {

// What the sign-in, access and account pages ask of the start-up state machine. The pages
// see this interface only, so they can be tested with a scripted fake.
class StartUpActions
{
public:
    virtual ~StartUpActions() = default;

    // Completes when the authentication service has answered; sign-in failures propagate.
    virtual QCoro::Task<> login(QString email, QString password) = 0;
    virtual QCoro::Task<> createAccount(QString email, QString password) = 0;
    // Completes after the sign-out.
    virtual QCoro::Task<> logout() = 0;
    // Completes after the local clean-up; failures of the backend deletion propagate.
    virtual QCoro::Task<> deleteAccount() = 0;
    // DesktopAccessException propagates.
    virtual QCoro::Task<> requestDesktopAccess() = 0;
    virtual QCoro::Task<> checkDesktopAccessAgain() = 0;
    virtual QCoro::Task<> retryToSignInAndContinueInitialization() = 0;
};

} // namespace dazz
