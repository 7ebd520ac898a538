#pragma once

#include <coroutine>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QString>

#include "utils/clock.h"
#include "utils/error.h"
#include "utils/remote_config_client.h"
#include "utils/state_holder.h"

namespace dazz {

// A remote value that cannot be read as what it should hold.
class RemoteConfigFormatError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// A tab a promotion points at, compared by its name.
struct PromotionTab
{
    QString name;
    bool operator==(const PromotionTab &) const = default;

    // "shop" and "custom_dp"; none for any other text.
    static std::optional<PromotionTab> fromString(const QString &text);
};

// A promotion the maker publishes in the remote configuration. Reading throws
// RemoteConfigFormatError for a malformed one.
struct Promotion
{
    QString promotionId;
    std::optional<QString> discountCode;
    qint64 discountPercent = 0;
    bool singleUseOnly = false;
    qint64 endTimestamp = 0;
    std::optional<Instant> endDate;
    qint64 durationHours = 0;
    std::optional<QString> bannerHeading;
    std::optional<QString> bannerDescription;
    std::optional<QString> bannerImageUrl;
    std::optional<PromotionTab> targetTab;
    std::vector<std::optional<PromotionTab>> countdownTabs; // none for an unknown tab name
    std::optional<Instant> activationDate;
    QString source = QStringLiteral("remote_config");

    bool operator==(const Promotion &) const = default;

    // None without an object or its "promotion_id".
    static std::optional<Promotion> fromJson(const nlohmann::ordered_json &json);
    // The empty text gives none.
    static std::optional<Promotion> fromRemoteConfig(const QString &text);
    // The empty text gives an empty list; objects that are no promotion are left out.
    static std::vector<Promotion> fromRemoteConfigArray(const QString &text);
};

// The remote configuration as the app reads it; all none before the first reading.
struct RemoteAppConfigurationData
{
    std::optional<QString> versionNudgeUpdate;
    std::optional<QString> versionForceUpdate;
    std::optional<std::vector<Promotion>> promotions;
    std::optional<Promotion> currentPromotion;

    bool operator==(const RemoteAppConfigurationData &) const = default;
};

// Holds the remote configuration: the built-in defaults and values activated in an earlier
// run first, then what one fetch activated. A malformed kept value falls back to its default
// (logged and reported) so that fetching still runs. Lives as long as the root view; the
// client must outlive it. UI thread.
class RemoteConfigurationCubit final : public StateHolder<RemoteAppConfigurationData>
{
public:
    explicit RemoteConfigurationCubit(RemoteConfigClient &client);

    static RemoteConfigValues defaults();

    // Reads, fetches once and activates; never throws.
    QCoro::Task<> init();
    // The configuration read at the end of init().
    QCoro::Task<RemoteAppConfigurationData> result();

private:
    struct Result
    {
        std::optional<RemoteAppConfigurationData> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

    // Throws RemoteConfigFormatError for a malformed value.
    RemoteAppConfigurationData read() const;
    // A malformed value is taken as its default.
    RemoteAppConfigurationData readOrDefaults() const;

    RemoteConfigClient &m_client;
    std::shared_ptr<Result> m_result = std::make_shared<Result>();
};

} // namespace dazz
