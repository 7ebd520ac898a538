#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "services/analytics_sink.h"
#include "utils/owner_guard.h"

namespace dazz {

class AuthTokenSource;
class Clock;
class HttpClient;
class PreferencesStore;
class TimerHandle;

// The application's lifecycle as the collector sees it.
enum class AppLifecycleState
{
    Resumed,
    Inactive,
    Hidden,
    Paused,
    Detached,
};

// The version, build number and OS version that every upload carries.
struct AppBuild
{
    QString version;
    QString build;     // may be empty
    QString osVersion; // "major.minor.build", empty when it cannot be read
    bool operator==(const AppBuild &) const = default;
};

void to_json(nlohmann::ordered_json &json, const AppBuild &build);

// The AppBuild of this binary on the running system.
AppBuild currentAppBuild();

// The ID token of whoever is signed in at `source`, none when nobody is (or there is no
// source). Throws what the source throws.
QCoro::Task<std::optional<QString>> signedInIdToken(AuthTokenSource *source);

// The app's own analytics uploader (the AnalyticsManager's sink). It stamps each event with
// the time, an insert id and the session, keeps the newest 500 in memory and uploads them to
// "<collector>/api/events" in batches of at most 25 events of one session, one request at a
// time. A batch answered with status 500 or more, or not answered, goes back to the front of
// the queue for the next flush; any other answer counts as delivered. Only the device id is
// stored. One per process; its dependencies must outlive it. UI thread; never throws.
class EventCollector final : public AnalyticsSink
{
public:
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    // What the collector asks for when it needs it; empty members take the defaults (no
    // token, currentAppBuild(), the system locale, the system's secure random source).
    struct Providers
    {
        TokenProvider idToken;
        std::function<AppBuild()> appBuild;
        std::function<QString()> localeTag;
        std::function<QByteArray(int)> randomBytes;
    };

    static constexpr std::size_t kMaxQueued = 500;
    static constexpr std::size_t kMaxBatch = 25;
    static constexpr std::chrono::milliseconds kFlushDelay{2'000};
    static constexpr std::chrono::milliseconds kRequestLimit{10'000};
    static constexpr std::chrono::minutes kSessionGap{30};
    static inline const QString kDeviceIdKey = QStringLiteral("analytics_device_id");

    // `collectorUrl` is the collector's base address without a trailing slash; the store must
    // be loaded.
    EventCollector(HttpClient &http,
                   QString collectorUrl,
                   PreferencesStore &store,
                   Clock &clock,
                   Providers providers = {});
    ~EventCollector() override;

    // Once; queues "session_start" for the first session.
    void start() override;
    // An empty name is ignored.
    void track(QString name, AnalyticsParameters parameters) override;
    // Completes when the upload running now, or the one this call starts, has finished.
    QCoro::Task<> flush() override;
    // Resumed may start a new session; every other state flushes.
    void onLifecycleChanged(AppLifecycleState state);

    // The installation's device id, made and stored on first use. Throws dazz::Error when it
    // cannot be stored.
    static QCoro::Task<QString> storedDeviceId(PreferencesStore &store,
                                               std::function<QByteArray(int)> randomBytes = {});

    std::size_t queuedCount() const { return m_queue.size(); }

    const QString &sessionId() const { return m_sessionId; }

private:
    struct Record
    {
        nlohmann::ordered_json event; // as uploaded
        QString sessionId;
    };

    struct Drain;

    void touchSession();
    void enqueue(QString name, nlohmann::ordered_json properties);
    void trim();
    QString randomId(const char *prefix) const;
    QCoro::Task<> drain(std::shared_ptr<Drain> state);
    QCoro::Task<bool> send(std::vector<Record> batch);
    QCoro::Task<std::optional<QString>> idTokenWithin();

    HttpClient &m_http;
    QString m_endpoint;
    PreferencesStore &m_store;
    Clock &m_clock;
    Providers m_providers;
    std::deque<Record> m_queue;
    std::unique_ptr<TimerHandle> m_timer;
    std::shared_ptr<Drain> m_drain; // the drain in flight
    bool m_started = false;
    std::optional<AppBuild> m_appBuild;
    QString m_sessionId;
    // monotonic, so a changed wall clock neither splits nor joins sessions
    std::optional<std::chrono::nanoseconds> m_lastActivity;
    LifeToken m_life;
};

} // namespace dazz
