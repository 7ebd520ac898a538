#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include "repos/auth_client.h"
#include "utils/owner_guard.h"
#include "utils/subject.h"

namespace dazz {

class AppConfig;
class AuthSessionStore;
class Clock;
class HttpClient;

// Where the account REST API lives and the key it is called with.
struct RestAuthSettings
{
    QString authUrl;        // accounts:signUp, :signInWithPassword, … below it
    QString secureTokenUrl; // token refresh below it
    QString apiKey;

    static RestAuthSettings from(const AppConfig &config);
};

// The e-mail and password client of the Identity Toolkit and Secure Token REST API: the same
// client talks to the public service, its local emulator and dazz_backend. The session
// (refresh token) is kept in an AuthSessionStore and restored at construction; the ID token
// lives only in memory and is refreshed shortly before it expires. Errors of the service
// become AuthException with the SDKs' text codes; no answer at all becomes
// "network-request-failed". UI thread.
class RestAuthClient final : public AuthClient
{
public:
    RestAuthClient(RestAuthSettings settings,
                   HttpClient &http,
                   Clock &clock,
                   const AuthSessionStore &store);

    std::optional<AuthUser> currentUser() const override;
    Subscription listenAuthState(AuthStateListener listener) override;
    QCoro::Task<IdTokenResult> idToken(bool forceRefresh) override;
    QCoro::Task<std::optional<AuthUser>> signInWithEmailAndPassword(QString email,
                                                                    QString password) override;
    QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> sendPasswordResetEmail(QString email) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> reauthenticateWithPassword(QString email, QString password) override;
    QCoro::Task<> updatePassword(QString newPassword) override;
    QCoro::Task<> reload() override;

private:
    struct Session
    {
        AuthUser user;
        QString refreshToken;
        QString idToken; // empty until the first refresh after a restart
        Instant idTokenExpiry;
    };

    struct Tokens
    {
        QString uid;
        QString idToken;
        QString refreshToken;
        Instant expiry;
    };

    QCoro::Task<nlohmann::ordered_json> call(QString url, QByteArray body, QByteArray contentType);
    QCoro::Task<nlohmann::ordered_json> callToolkit(QString method, nlohmann::ordered_json body);
    QCoro::Task<AuthUser> lookUp(QString idToken);
    // Signs in or up with `method` and makes the account the signed-in user.
    QCoro::Task<AuthUser> startSessionWith(QString method, QString email, QString password);
    QCoro::Task<> refresh();
    // refresh(), or the one already in flight for this session: every caller awaits the same.
    QCoro::Task<> sharedRefresh();
    Tokens tokensFrom(const nlohmann::ordered_json &answer,
                      const char *idKey,
                      const char *refreshKey,
                      const char *expiresKey,
                      const char *uidKey) const;
    // Drops the session when the service says it is no longer valid, then rethrows.
    [[noreturn]] void
    dropSessionIfInvalidated(const AuthException &error, std::uint64_t generation, bool refreshing);
    QString withKey(const QString &address) const;
    void startSession(AuthUser user, const Tokens &tokens);
    void updateTokens(const Tokens &tokens);
    void endSession();
    void persist();

    RestAuthSettings m_settings;
    HttpClient &m_http;
    Clock &m_clock;
    const AuthSessionStore &m_store;
    std::optional<Session> m_session;
    // Moves on with every new or ended session, so a late answer for an older one is dropped.
    std::uint64_t m_generation = 0;
    Subject<std::optional<AuthUser>> m_authState;
    struct RefreshInFlight;
    std::shared_ptr<RefreshInFlight> m_refreshing;
    LifeToken m_life;
};

} // namespace dazz
