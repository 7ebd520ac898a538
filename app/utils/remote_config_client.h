#pragma once

#include <chrono>
#include <map>
#include <optional>

#include <QCoroTask>
#include <QString>

namespace dazz {

class Clock;
class HttpClient;
class PreferencesStore;

using RemoteConfigValues = std::map<QString, QString>;

// Reads the remote configuration: built-in defaults, values fetched from the backend and
// activated, and the activated values kept in the preferences across runs. A fetch within the
// minimum interval of the last successful one does nothing. The HTTP client, the store and the
// clock must outlive it. UI thread.
class RemoteConfigClient final
{
public:
    static constexpr std::chrono::milliseconds kFetchTimeout{60'000};
    static constexpr std::chrono::seconds kMinimumFetchInterval{3600};

    // `baseUrl` has no trailing slash; the store must be loaded. A damaged cache is logged and
    // ignored, so the defaults hold until the next fetch.
    RemoteConfigClient(HttpClient &http, QString baseUrl, PreferencesStore &store, Clock &clock);

    void setDefaults(RemoteConfigValues defaults);
    // Throws dazz::Error (network, time-out, an answer that is no configuration); what was
    // active stays.
    QCoro::Task<> fetch();
    // Makes the last fetched values active; true when that changed them.
    bool activate();

    // The active value, else the default, else empty.
    QString string(const QString &key) const;
    // "true" or "1" (any case) is true; everything else false.
    bool boolean(const QString &key) const;

private:
    HttpClient &m_http;
    QString m_baseUrl;
    PreferencesStore &m_store;
    Clock &m_clock;
    RemoteConfigValues m_defaults;
    RemoteConfigValues m_active;
    std::optional<RemoteConfigValues> m_fetched;
};

} // namespace dazz
