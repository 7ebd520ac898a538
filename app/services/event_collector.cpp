/*
 * Turns tracked calls into JSON events, holds them in memory and uploads them in batches. track()
 * lets touchSession() settle the current session, then enqueue() stamps the event and either
 * flushes or arms a short timer. flush() starts a drain() coroutine or joins the one running;
 * drain() cuts the queue into batches and hands them to send(), which gathers token, device id and
 * build and posts them. Since the collector may be destroyed while these two wait, they take an
 * OwnerGuard on entry and test it before using members again.
 */
#include "services/event_collector.h"

#include <coroutine>
#include <vector>

#include <QLocale>
#include <QOperatingSystemVersion>
#include <QRandomGenerator>
#include <QUrl>

#include "sync/auth_token_source.h"
#include "sync/client_identity.h"
#include "utils/clock.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/http_client.h"
#include "utils/preferences_store.h"
#include "utils/with_timeout.h"

using namespace Qt::StringLiterals;

namespace dazz {

struct EventCollector::Drain
{
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    void finish()
    {
        // Set before resuming, so code that checks now does not suspend on a drain that will not
        // signal again. The list is moved out first, so resumed coroutines cannot change the
        // vector being walked.
        done = true;
        for (const auto handle : std::exchange(waiters, {}))
            handle.resume();
    }
};

namespace {

constexpr int kIdBytes = 16;

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
template <typename State>
struct DrainFinished
{
    State *state;

    bool await_ready() const noexcept { return state->done; }

    void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }

    void await_resume() const noexcept {}
};

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // the system generator reads the operating system's cryptographically secure source
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

// Two hex digits per byte follow the prefix: 16 bytes make 32 digits, so "did-" yields 36
// characters. The length a custom source returns is not checked.
QString hexId(const char *prefix, const std::function<QByteArray(int)> &randomBytes)
{
    const QByteArray bytes = randomBytes ? randomBytes(kIdBytes) : secureRandomBytes(kIdBytes);
    return QString::fromLatin1(prefix) + QString::fromLatin1(bytes.toHex());
}

QString systemLocaleTag()
{
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        return u"en-US"_s;
    return locale.name().replace(u'_', u'-');
}

QCoro::Task<QString> readOrMakeDeviceId(PreferencesStore *store,
                                        std::function<QByteArray(int)> randomBytes)
{
    if (auto stored = store->stringValue(EventCollector::kDeviceIdKey);
        stored && !stored->isEmpty())
        co_return *stored;
    const QString id = hexId("did-", randomBytes);
    auto writing = store->setValue(EventCollector::kDeviceIdKey, id);
    // The id is returned only once the write has finished. A failed write throws from here, and
    // send() then reports the batch as undelivered, so no event goes out under an id that was not
    // kept.
    co_await std::move(writing);
    co_return id;
}

qint64 epochMilliseconds(Instant instant)
{
    return std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
}

} // namespace

void to_json(nlohmann::ordered_json &json, const AppBuild &build)
{
    json = nlohmann::ordered_json{{"version", build.version.toStdString()},
                                  {"build", build.build.toStdString()},
                                  {"osVersion", build.osVersion.toStdString()}};
}

AppBuild currentAppBuild()
{
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    QString osVersion;
    // Qt reports unknown parts as negative numbers. Without a major number the string stays empty;
    // an unknown minor or micro counts as 0, so 10, 0 and -1 give 10.0.0.
    if (os.majorVersion() >= 0) {
        osVersion = u"%1.%2.%3"_s.arg(os.majorVersion())
                        .arg(std::max(os.minorVersion(), 0))
                        .arg(std::max(os.microVersion(), 0));
    }
    const PackageInfo package = platformPackageInfo();
    return AppBuild{package.version, package.buildNumber, osVersion};
}

QCoro::Task<std::optional<QString>> signedInIdToken(AuthTokenSource *source)
{
    if (!source || !source->signedInUserId())
        co_return std::nullopt;
    const IdTokenResult result = co_await source->idToken(false);
    co_return result.token;
}

EventCollector::EventCollector(HttpClient &http,
                               QString collectorUrl,
                               PreferencesStore &store,
                               Clock &clock,
                               Providers providers)
    : m_http(http)
    , m_endpoint(std::move(collectorUrl) + u"/api/events"_s)
    , m_store(store)
    , m_clock(clock)
    , m_providers(std::move(providers))
{
    // These two defaults are filled in so send() can call them untested. An empty idToken or
    // randomBytes stays empty and is handled in idTokenWithin() and hexId().
    if (!m_providers.appBuild)
        m_providers.appBuild = currentAppBuild;
    if (!m_providers.localeTag)
        m_providers.localeTag = systemLocaleTag;
    m_sessionId = randomId("s-");
}

EventCollector::~EventCollector()
{
    // a drain that outlives us stops at its next step; whoever waits for it is let go now
    if (const auto drain = std::exchange(m_drain, {}))
        drain->finish();
}

void EventCollector::start()
{
    if (m_started)
        return;
    m_started = true;
    touchSession();
}

void EventCollector::track(QString name, AnalyticsParameters parameters)
{
    if (name.isEmpty())
        return;
    // Comes before enqueue(), so a session_start precedes the event and the event carries the new
    // session's id.
    touchSession();
    enqueue(std::move(name), analyticsParametersToJson(parameters));
}

// States other than Resumed do not count as activity. With an event at minute 0 and Hidden at
// minute 20, Resumed at minute 31 still starts a new session.
void EventCollector::onLifecycleChanged(AppLifecycleState state)
{
    if (state == AppLifecycleState::Resumed)
        touchSession();
    else
        fireAndForget(flush(), u"analytics flush"_s);
}

void EventCollector::touchSession()
{
    const auto now = m_clock.elapsed();
    const auto previous = std::exchange(m_lastActivity, now);
    if (!previous) {
        enqueue(u"session_start"_s, nlohmann::ordered_json::object());
        return;
    }
    // The gap runs from the previous activity, not from the session's start: 29 minutes 59 seconds
    // keeps the session, exactly 30 minutes opens another. The new id is set before enqueue(),
    // which stamps the current one.
    if (now - *previous >= kSessionGap) {
        m_sessionId = randomId("s-");
        enqueue(u"session_start"_s, nlohmann::ordered_json::object());
    }
}

// Time and insert id are fixed here, not at upload, so a batch sent again after a failure carries
// the same values.
void EventCollector::enqueue(QString name, nlohmann::ordered_json properties)
{
    nlohmann::ordered_json event{{"name", name.toStdString()},
                                 {"time", epochMilliseconds(m_clock.now())},
                                 {"path", ""},
                                 {"properties", std::move(properties)},
                                 {"insertId", randomId("").toStdString()}};
    m_queue.push_back(Record{std::move(event), m_sessionId});
    trim();
    if (m_queue.size() >= kMaxBatch) {
        fireAndForget(flush(), u"analytics flush"_s);
        return;
    }
    // An armed timer is left alone, so the delay counts from the first waiting event: events at 0
    // and 1.9 seconds both leave at 2 seconds.
    if (!m_timer) {
        m_timer = m_clock.startTimer(kFlushDelay,
                                     [this] { fireAndForget(flush(), u"analytics flush"_s); });
    }
}

void EventCollector::trim()
{
    while (m_queue.size() > kMaxQueued)
        m_queue.pop_front();
}

QString EventCollector::randomId(const char *prefix) const
{
    return hexId(prefix, m_providers.randomBytes);
}

QCoro::Task<> EventCollector::flush()
{
    m_timer.reset();
    auto state = m_drain;
    if (!state) {
        state = std::make_shared<Drain>();
        // Stored before drain() starts, because that coroutine runs at once up to its first
        // suspension and clears m_drain itself when it ends. With an empty queue it has already
        // finished when the done test below is reached, and the wait is skipped.
        m_drain = state;
        fireAndForget(drain(state), u"analytics upload"_s);
    }
    if (!state->done)
        co_await DrainFinished<Drain>{state.get()};
}

QCoro::Task<> EventCollector::drain(std::shared_ptr<Drain> state)
{
    const OwnerGuard alive(m_life);
    while (!m_queue.empty()) {
        const QString session = m_queue.front().sessionId;
        std::vector<Record> batch;
        // Stops at a change of session because a request body names a single one: 10 events of one
        // session and 20 of the next make batches of 10 and 20.
        while (!m_queue.empty() && batch.size() < kMaxBatch
               && m_queue.front().sessionId == session) {
            batch.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        auto sending = send(batch);
        const bool delivered = co_await std::move(sending);
        if (!alive)
            co_return; // the destructor has let the waiters go
        if (!delivered) {
            // send() worked on a copy, so the originals can go back, in order, ahead of events
            // queued meanwhile. If 490 are waiting, 25 more make 515 and trim() drops the 15
            // oldest.
            m_queue.insert(m_queue.begin(),
                           std::make_move_iterator(batch.begin()),
                           std::make_move_iterator(batch.end()));
            trim();
            break;
        }
    }
    // Cleared before the waiters resume, so one that calls flush() again starts a new drain
    // instead of joining this finished one.
    if (m_drain == state)
        m_drain.reset();
    state->finish();
}

QCoro::Task<std::optional<QString>> EventCollector::idTokenWithin()
{
    if (!m_providers.idToken)
        co_return std::nullopt;
    try {
        // Only a timeout becomes "no token"; other failures pass on to send(), which then keeps
        // the batch.
        co_return co_await withTimeout(
            m_providers.idToken(), kRequestLimit, m_clock, u"analytics id token"_s);
    } catch (const TimeoutError &) {
        co_return std::nullopt; // a late token must not hold the events back
    }
}

QCoro::Task<bool> EventCollector::send(std::vector<Record> batch)
{
    const OwnerGuard alive(m_life);
    try {
        if (!m_appBuild)
            m_appBuild = m_providers.appBuild();
        const AppBuild build = *m_appBuild;
        const QString locale = m_providers.localeTag();
        const QString session = batch.front().sessionId;

        auto tokenTask = idTokenWithin();
        const std::optional<QString> token = co_await std::move(tokenTask);
        if (!alive)
            co_return false;
        auto deviceTask = storedDeviceId(m_store, m_providers.randomBytes);
        const QString deviceId = co_await std::move(deviceTask);
        if (!alive)
            co_return false;

        auto events = nlohmann::ordered_json::array();
        for (const Record &record : batch)
            events.push_back(record.event);
        const nlohmann::ordered_json body{{"surface", "windows"},
                                          {"sessionId", session.toStdString()},
                                          {"deviceId", deviceId.toStdString()},
                                          {"consent", {{"analytics", true}}},
                                          {"app", build},
                                          {"events", std::move(events)}};
        HttpRequest request = HttpRequest::post(QUrl(m_endpoint));
        request.withJson(body)
            .withHeader("User-Agent",
                        "DazzLoom/" + build.version.toUtf8() + " (windows "
                            + build.osVersion.toUtf8() + ")")
            .withHeader("Accept-Language", locale.toUtf8())
            .withTimeout(kRequestLimit);
        if (token && !token->isEmpty())
            request.withBearer(*token);
        auto pending = m_http.send(std::move(request));
        // No guard test follows this wait, as only the response is used after it.
        const HttpResponse response = co_await std::move(pending);
        // A 404 counts as delivered and a 503 does not, so events the collector refuses do not
        // hold up those behind them.
        co_return response.status < 500;
    } catch (const std::exception &) {
        // nothing is logged: the batch waits at the front of the queue for the next flush
        co_return false;
    }
}

QCoro::Task<QString> EventCollector::storedDeviceId(PreferencesStore &store,
                                                    std::function<QByteArray(int)> randomBytes)
{
    return readOrMakeDeviceId(&store, std::move(randomBytes));
}

} // namespace dazz
