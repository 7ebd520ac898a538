/*
 * Turns remote configuration texts into typed values and publishes them as state. Each text from
 * the client goes through decode() to the Promotion readers, whose helpers keep absent apart from
 * malformed: absent gives none or a default, malformed throws RemoteConfigFormatError. init()
 * publishes the values at hand, fetches, activates, publishes again, then fills the shared Result
 * and resumes the coroutines waiting in result(). A result() call therefore completes only once
 * init() has run to its end. Result sits behind a shared pointer, so this handover still works
 * when the cubit goes away during the fetch.
 */
#include "blocs/remote_configuration_cubit.h"

#include <QDateTime>

#include "utils/bounded_json.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

const QString kNudgeKey = u"version_nudge_update"_s;
const QString kForceKey = u"version_force_update"_s;
const QString kPromotionsKey = u"promotions_repo"_s;
const QString kCurrentPromotionKey = u"current_promotion"_s;

[[noreturn]] void malformed(const char *key, const char *what)
{
    throw RemoteConfigFormatError(QString::fromLatin1(key) + u": "_s + QString::fromLatin1(what));
}

// A JSON null counts as absent, so callers have one case for both. The end test comes first
// because the end iterator must not be dereferenced. The pointer looks into `object` and must not
// be used after that changes or dies.
const Json *field(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    const Json *value = field(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        malformed(key, "not text");
    return QString::fromStdString(value->get<std::string>());
}

// An integer, or a text holding one; 0 when absent or when the text is no whole number.
qint64 wholeNumber(const Json &object, const char *key)
{
    const Json *value = field(object, key);
    if (!value)
        return 0;
    // The number 25 and the text "25" both give 25. The number 25.5 throws, while the text "25.5"
    // gives 0.
    if (value->is_number_integer())
        return value->get<qint64>();
    if (!value->is_string())
        malformed(key, "neither a whole number nor text");
    bool ok = false;
    const qint64 number = QString::fromStdString(value->get<std::string>()).toLongLong(&ok);
    return ok ? number : 0;
}

std::optional<Instant> isoDate(const Json &object, const char *key)
{
    const auto text = optionalText(object, key);
    if (!text)
        return std::nullopt;
    // Text without an offset is read as local time; "2024-05-01T00:00:00Z" gives 1714521600000 ms.
    // Text that is present but unreadable throws, so it is not mistaken for an absent date.
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid())
        malformed(key, "not an ISO-8601 date");
    return Instant(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

// An absent value means both known tabs, while an empty list stays empty. The value may be a list
// or a text that itself holds a JSON list, so a text gets a second parse before the list check.
std::vector<std::optional<PromotionTab>> readCountdownTabs(const Json &object)
{
    const Json *value = field(object, "countdown_tab");
    if (!value)
        return {PromotionTab{u"custom_dp"_s}, PromotionTab{u"shop"_s}};
    Json list = *value;
    if (value->is_string()) {
        list = parseBoundedJsonOrDiscarded(
            value->get_ref<const std::string &>(), kSmallJsonBytes, "countdown_tab");
        if (list.is_discarded())
            malformed("countdown_tab", "not JSON");
    }
    if (!list.is_array())
        malformed("countdown_tab", "not a list");
    std::vector<std::optional<PromotionTab>> tabs;
    for (const Json &entry : list) {
        if (!entry.is_string())
            malformed("countdown_tab", "holds something other than text");
        // An unknown name keeps its place as none: ["shop", "home"] gives two entries, shop and
        // none.
        tabs.push_back(PromotionTab::fromString(QString::fromStdString(entry.get<std::string>())));
    }
    return tabs;
}

Json decode(const QString &text, const char *key)
{
    Json json = parseBoundedJsonOrDiscarded(text.toUtf8(), kSmallJsonBytes, key);
    if (json.is_discarded())
        malformed(key, "not JSON");
    return json;
}

} // namespace

QString RemoteConfigFormatError::typeName() const
{
    return u"RemoteConfigFormatError"_s;
}

std::optional<PromotionTab> PromotionTab::fromString(const QString &text)
{
    // The match is exact, case included: "Shop" gives none.
    if (text == u"shop"_s || text == u"custom_dp"_s)
        return PromotionTab{text};
    return std::nullopt;
}

std::optional<Promotion> Promotion::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto id = optionalText(json, "promotion_id");
    if (!id)
        return std::nullopt;
    Promotion promotion;
    promotion.promotionId = *id;
    promotion.discountCode = optionalText(json, "shopify_discount_code");
    promotion.discountPercent = wholeNumber(json, "discount_percent");
    const Json *singleUse = field(json, "single_use_only");
    // Counts only as the text "true"; any other text, or a value that is not text, leaves it false
    // without throwing.
    promotion.singleUseOnly = singleUse && singleUse->is_string() && *singleUse == "true";
    promotion.endTimestamp = wholeNumber(json, "promotion_end_timestamp");
    promotion.endDate = isoDate(json, "promotion_end_date");
    promotion.durationHours = wholeNumber(json, "promotion_duration_hours");
    promotion.bannerHeading = optionalText(json, "promotion_banner_heading");
    promotion.bannerDescription = optionalText(json, "promotion_banner_description");
    promotion.bannerImageUrl = optionalText(json, "promotion_banner_img_url");
    // An unknown tab name ends up like an absent one, with no target.
    if (const auto tab = optionalText(json, "target_tab"))
        promotion.targetTab = PromotionTab::fromString(*tab);
    promotion.countdownTabs = readCountdownTabs(json);
    promotion.activationDate = isoDate(json, "promotion_activation_date");
    return promotion;
}

std::optional<Promotion> Promotion::fromRemoteConfig(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Valid JSON that is no object gives none here, whereas such an entry in the list makes
    // fromRemoteConfigArray throw.
    return fromJson(decode(text, "current_promotion"));
}

std::vector<Promotion> Promotion::fromRemoteConfigArray(const QString &text)
{
    if (text.isEmpty())
        return {};
    const Json list = decode(text, "promotions_repo");
    if (!list.is_array())
        malformed("promotions_repo", "not a list");
    std::vector<Promotion> promotions;
    for (const Json &entry : list) {
        if (!entry.is_object())
            malformed("promotions_repo", "holds something other than objects");
        // Only an entry without an id is skipped on its own. A malformed field throws out of the
        // loop and gives up the whole list.
        if (auto promotion = fromJson(entry))
            promotions.push_back(std::move(*promotion));
    }
    return promotions;
}

RemoteConfigurationCubit::RemoteConfigurationCubit(RemoteConfigClient &client)
    : StateHolder(RemoteAppConfigurationData{})
    , m_client(client)
{}

RemoteConfigValues RemoteConfigurationCubit::defaults()
{
    return {{kNudgeKey, u"1.0.0"_s},
            {kForceKey, u"1.0.0"_s},
            {kPromotionsKey, QString()},
            {kCurrentPromotionKey, QString()},
            {u"photos_on_hetzner"_s, u"false"_s}};
}

RemoteAppConfigurationData RemoteConfigurationCubit::read() const
{
    return RemoteAppConfigurationData{
        m_client.string(kNudgeKey),
        m_client.string(kForceKey),
        Promotion::fromRemoteConfigArray(m_client.string(kPromotionsKey)),
        Promotion::fromRemoteConfig(m_client.string(kCurrentPromotionKey))};
}

RemoteAppConfigurationData RemoteConfigurationCubit::readOrDefaults() const
{
    // One bad value must not keep the app on an empty configuration, nor stop the fetch that
    // can replace it.
    const auto orDefault = [](const char *key, auto readValue, auto fallback) {
        // Both returns must have one type for the lambda's deduced result, hence the fully typed
        // fallbacks passed below. Only format errors are absorbed here.
        try {
            return readValue();
        } catch (const RemoteConfigFormatError &e) {
            logger().warning(u"remote configuration value is malformed, using its default: "_s
                             + QString::fromLatin1(key) + u": "_s + e.message());
            crashReporter()->recordError(
                e.toString(), {}, u"remote config "_s + QString::fromLatin1(key));
            return fallback;
        }
    };
    RemoteAppConfigurationData data;
    data.versionNudgeUpdate = m_client.string(kNudgeKey);
    data.versionForceUpdate = m_client.string(kForceKey);
    // Guarded apart from the current promotion, so a malformed list does not cost that value, nor
    // the other way round.
    data.promotions = orDefault(
        "promotions_repo",
        [this] { return Promotion::fromRemoteConfigArray(m_client.string(kPromotionsKey)); },
        std::vector<Promotion>{});
    data.currentPromotion = orDefault(
        "current_promotion",
        [this] { return Promotion::fromRemoteConfig(m_client.string(kCurrentPromotionKey)); },
        std::optional<Promotion>{});
    return data;
}

QCoro::Task<> RemoteConfigurationCubit::init()
{
    const OwnerGuard alive(lifeToken());
    // Copied into the coroutine because the steps after the fetch must reach it even when the
    // cubit, and m_result with it, is gone.
    const auto result = m_result;
    m_client.setDefaults(defaults());
    emit(readOrDefaults());
    try {
        auto fetching = m_client.fetch();
        co_await std::move(fetching);
        // `alive` is tested first, since the client is reached through a member. A malformed
        // activated value makes read() throw before emit() is called, so the state published
        // earlier stays.
        if (alive && m_client.activate())
            emit(read());
    } catch (const std::exception &e) {
        logger().error(u"Failed to fetch remote config: "_s + describeException(e));
    }
    // Waiters need a value on either path; without one they could not be resumed. A destroyed
    // cubit can no longer read, so they get the blank data.
    if (alive)
        result->value = readOrDefaults();
    else
        result->value = RemoteAppConfigurationData{};
    // The value must be set by now, because a resumed result() dereferences it at once. The
    // exchange empties the shared list first, so the loop walks its own copy whatever the resumed
    // code does.
    for (const auto handle : std::exchange(result->waiters, {}))
        handle.resume();
}

namespace {

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
template <typename State>
struct ResultReady
{
    // Not owned: result() holds the shared pointer in its coroutine frame while it is suspended.
    State *state;

    bool await_ready() const noexcept { return state->value.has_value(); }

    void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }

    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<RemoteAppConfigurationData> RemoteConfigurationCubit::result()
{
    const auto state = m_result;
    if (!state->value)
        co_await ResultReady<Result>{state.get()};
    // A copy, since several waiters may read the same stored value.
    co_return RemoteAppConfigurationData(*state->value);
}

} // namespace dazz
