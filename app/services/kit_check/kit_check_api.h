#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include "services/feature_backend_client.h"
#include "utils/error.h"

namespace dazz {

class Clock;
class HttpClient;

enum class KitCheckSource
{
    SearchIcon,
    Paste,
    Drop,
    Editor,
};

enum class KitCheckLevel
{
    Strong,
    Possible,
    Weak,
};

enum class KitCheckFailure
{
    Offline,
    TooMany,
    Unavailable,
    BadImage,
};

// "search_icon", "paste", "drop", "editor": the query value and the analytics parameter.
QString wireText(KitCheckSource source);
// "strong", "possible", "weak"; "none" for no level.
QString kitCheckLevelName(std::optional<KitCheckLevel> level);
std::optional<KitCheckLevel> kitCheckLevelFromName(const QString &name);
// "offline", "tooMany", "unavailable", "badImage".
QString failureName(KitCheckFailure failure);

// A kit check that gave no answer to show, with the one kind the screens show.
class KitCheckException : public Error
{
public:
    explicit KitCheckException(KitCheckFailure failure);
    QString typeName() const override;
    QString textForm() const; // "KitCheckException(tooMany)"

    KitCheckFailure failure() const { return m_failure; }

private:
    KitCheckFailure m_failure;
};

// One match as the backend sends it; the score is passed through untouched.
struct KitCheckMatch
{
    QString projectId;
    KitCheckLevel level = KitCheckLevel::Weak;
    double score = 0;

    friend bool operator==(const KitCheckMatch &, const KitCheckMatch &) = default;
};

struct KitCheckAnswer
{
    std::optional<QString> checkId;
    qint64 checked = 0;
    qint64 withoutPhoto = 0;
    qint64 preparing = 0;
    QList<KitCheckMatch> matches; // in the answer's order; unknown levels left out

    // Throws on any unreadable part; no partial answer.
    static KitCheckAnswer fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const KitCheckAnswer &, const KitCheckAnswer &) = default;
};

// The client of the backend's kit matcher: one request per picture. Keeps no state between
// calls. UI thread.
class KitCheckApi
{
public:
    using TokenProvider = FeatureBackendClient::TokenProvider;
    using VersionProvider = FeatureBackendClient::VersionProvider;

    static constexpr std::chrono::milliseconds kTimeout{20'000};

    // `http`, `clock` outlive the api. `backendUrl` is the base ("https://host").
    KitCheckApi(HttpClient &http,
                Clock &clock,
                QString backendUrl,
                TokenProvider token,
                VersionProvider version);

    // Throws KitCheckException only.
    QCoro::Task<KitCheckAnswer> check(QByteArray jpeg,
                                      KitCheckSource source,
                                      std::optional<QString> excludeProjectId,
                                      std::optional<QString> parentCheckId);

private:
    FeatureBackendClient m_calls;
};

} // namespace dazz
