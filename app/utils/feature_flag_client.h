#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <QString>

namespace dazz {

// 32-bit FNV-1a over the UTF-16 code units of `text` (each unit folded in as one value), the
// hash the flag service's percentage rollouts use.
std::uint32_t fnv1a32(const QString &text);

// Where `value` falls in [0, 1) for a rollout with `seed`, by hashing version 1; none for a
// hashing version this client does not know.
std::optional<double> rolloutHash(const QString &seed, const QString &value, int version = 1);

// Whether `attributes` satisfy a targeting condition: an object of attribute names (dotted
// paths reach into objects) to values or operator objects ($eq, $ne, $in, $nin, $gt, $gte,
// $lt, $lte, $exists, $regex is not supported and fails), plus $and, $or, $nor and $not.
bool conditionHolds(const nlohmann::ordered_json &condition,
                    const nlohmann::ordered_json &attributes);

// One rule of a feature: forces its value for the users that match the condition and fall
// inside the coverage.
struct FeatureRule
{
    std::optional<nlohmann::ordered_json> condition;
    std::optional<nlohmann::ordered_json> force;
    std::optional<double> coverage;
    QString hashAttribute = QStringLiteral("id");
    std::optional<QString> seed;
    int hashVersion = 1;
};

struct FeatureDefinition
{
    nlohmann::ordered_json defaultValue;
    std::vector<FeatureRule> rules;
};

// The features of the flag service's payload ({"features": {key: {defaultValue, rules}}})
// evaluated for one set of attributes. Throws InvalidResponseError on a payload of the wrong
// shape. Immutable; any thread.
class FeatureSet
{
public:
    FeatureSet() = default;
    static FeatureSet fromPayload(const nlohmann::ordered_json &payload);

    // The feature's value for `attributes`; none for an unknown key.
    std::optional<nlohmann::ordered_json> value(const QString &key,
                                                const nlohmann::ordered_json &attributes) const;
    // Whether the value is truthy: not null, false, 0, "" or absent.
    bool isOn(const QString &key, const nlohmann::ordered_json &attributes) const;

private:
    std::map<std::string, FeatureDefinition> m_features;
};

} // namespace dazz
