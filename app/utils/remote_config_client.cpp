/*
 * Keeps three sets of configuration values: defaults, active ones and fetched ones that wait for
 * activation. fetch() only fills the waiting set, so lookups do not change until activate() moves
 * it into place and saves it to the preferences. The constructor restores that saved set, and
 * lookups try the active values before the defaults. The time of the last successful fetch is
 * stored too and limits how often the backend is asked.
 */
#include "utils/remote_config_client.h"

#include <nlohmann/json.hpp>

#include <QUrl>

#include "utils/bounded_json.h"
#include "utils/clock.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/http_client.h"
#include "utils/logger.h"
#include "utils/preferences_store.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

const QString kActiveKey = u"remote_config_active"_s;
const QString kLastFetchKey = u"remote_config_last_fetch_ms"_s;

// Throws InvalidResponseError unless `json` is an object of texts, numbers or booleans.
RemoteConfigValues valuesFrom(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        throw InvalidResponseError(u"remote configuration is not an object"_s);
    RemoteConfigValues values;
    // One nested or null value rejects the whole set. Numbers and booleans keep their JSON
    // spelling: true becomes "true", 1 becomes "1".
    for (const auto &[key, value] : json.items()) {
        QString text;
        if (value.is_string())
            text = QString::fromStdString(value.get<std::string>());
        else if (value.is_boolean() || value.is_number())
            text = QString::fromStdString(value.dump());
        else
            throw InvalidResponseError(u"remote configuration value is not plain: "_s
                                       + QString::fromStdString(key));
        values.emplace(QString::fromStdString(key), std::move(text));
    }
    return values;
}

nlohmann::ordered_json toJson(const RemoteConfigValues &values)
{
    auto json = nlohmann::ordered_json::object();
    for (const auto &[key, value] : values)
        json[key.toStdString()] = value.toStdString();
    return json;
}

qint64 epochMilliseconds(Instant instant)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch())
        .count();
}

} // namespace

RemoteConfigClient::RemoteConfigClient(HttpClient &http,
                                       QString baseUrl,
                                       PreferencesStore &store,
                                       Clock &clock)
    : m_http(http)
    , m_baseUrl(std::move(baseUrl))
    , m_store(store)
    , m_clock(clock)
{
    const auto cached = m_store.stringValue(kActiveKey);
    if (!cached)
        return;
    try {
        // The assignment happens only after parsing succeeds, so a damaged cache leaves the active
        // set empty and lookups fall to the defaults.
        m_active = valuesFrom(
            parseBoundedJson(cached->toUtf8(), kSmallJsonBytes, "the cached configuration"));
    } catch (const std::exception &e) {
        logger().warning(u"cached remote configuration is damaged, using the defaults: "_s
                         + describeException(e));
    }
}

void RemoteConfigClient::setDefaults(RemoteConfigValues defaults)
{
    m_defaults = std::move(defaults);
}

QCoro::Task<> RemoteConfigClient::fetch()
{
    const qint64 now = epochMilliseconds(m_clock.now());
    const auto last = m_store.intValue(kLastFetchKey);
    // With a last fetch at 10:00, a call at 10:59 is 3,540,000 ms later, under the 3,600,000
    // limit, and returns without a request; one at 11:00 goes out.
    const qint64 interval =
        std::chrono::duration_cast<std::chrono::milliseconds>(kMinimumFetchInterval).count();
    // A last fetch in the future (clock set back) does not block fetching.
    if (last && *last <= now && now - *last < interval)
        co_return;

    HttpRequest request = HttpRequest::get(QUrl(m_baseUrl + u"/api/remote-config"_s));
    request.withTimeout(kFetchTimeout);
    QCoro::Task<HttpResponse> pending = m_http.send(std::move(request));
    const HttpResponse response = co_await std::move(pending);
    // Throwing here or below leaves the stored fetch time alone, so a failed attempt does not
    // delay the next one.
    if (!response.isSuccess())
        throw InvalidResponseError(u"remote configuration answered "_s
                                   + QString::number(response.status));
    const auto body = response.json();
    if (!body.is_object() || !body.contains("entries"))
        throw InvalidResponseError(u"remote configuration has no entries"_s);
    // Replaces an earlier fetched set that was never activated.
    m_fetched = valuesFrom(body["entries"]);
    // The time saved is the one read before the request. fetch() does not wait for this write, so
    // a storage failure does not make it fail.
    fireAndForget(m_store.setValue(kLastFetchKey, now), u"remote config fetch time"_s);
}

bool RemoteConfigClient::activate()
{
    if (!m_fetched)
        return false;
    RemoteConfigValues fetched = std::move(*m_fetched);
    // A moved-from optional still holds a value, so without the reset the next activate() would
    // take the emptied map for a new fetch.
    m_fetched.reset();
    // Equal values need no write, and the caller learns that nothing changed.
    if (fetched == m_active)
        return false;
    m_active = std::move(fetched);
    fireAndForget(m_store.setValue(kActiveKey, QString::fromStdString(toJson(m_active).dump())),
                  u"remote config cache"_s);
    return true;
}

QString RemoteConfigClient::string(const QString &key) const
{
    // Presence decides, not content: an active empty text hides the default.
    if (const auto it = m_active.find(key); it != m_active.end())
        return it->second;
    if (const auto it = m_defaults.find(key); it != m_defaults.end())
        return it->second;
    return {};
}

bool RemoteConfigClient::boolean(const QString &key) const
{
    const QString value = string(key).toLower();
    // The text must match exactly, so a number fetched as 1.0 is kept as "1.0" and reads as false.
    return value == u"true"_s || value == u"1"_s;
}

} // namespace dazz
