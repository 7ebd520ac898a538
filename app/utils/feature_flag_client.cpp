#include "utils/feature_flag_client.h"

#include <algorithm>

#include "utils/http_client.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint32_t kFnvOffset = 0x811c9dc5u;
constexpr std::uint32_t kFnvPrime = 0x01000193u;

const Json *attributeAt(const Json &attributes, const std::string &path)
{
    const Json *node = &attributes;
    std::size_t begin = 0;
    while (true) {
        const auto dot = path.find('.', begin);
        const auto part = path.substr(begin, dot == std::string::npos ? dot : dot - begin);
        if (!node->is_object())
            return nullptr;
        const auto it = node->find(part);
        if (it == node->end())
            return nullptr;
        node = &*it;
        if (dot == std::string::npos)
            return node;
        begin = dot + 1;
    }
}

// Ordering holds only between two numbers or two texts.
std::optional<int> compare(const Json &left, const Json &right)
{
    if (left.is_number() && right.is_number()) {
        const double a = left.get<double>();
        const double b = right.get<double>();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (left.is_string() && right.is_string())
        return left.get<std::string>().compare(right.get<std::string>()) < 0
                   ? -1
                   : (left == right ? 0 : 1);
    return std::nullopt;
}

bool isOperatorObject(const Json &value)
{
    if (!value.is_object() || value.empty())
        return false;
    for (const auto &[key, unused] : value.items())
        if (key.empty() || key.front() != '$')
            return false;
    return true;
}

bool valueMatches(const Json &expected, const Json *actual);

bool operatorHolds(const std::string &op, const Json &operand, const Json *actual)
{
    if (op == "$exists")
        return operand.is_boolean() && operand.get<bool>() == (actual && !actual->is_null());
    if (op == "$not")
        return !valueMatches(operand, actual);
    if (op == "$eq")
        return actual && *actual == operand;
    if (op == "$ne")
        return !actual || *actual != operand;
    if (op == "$in" || op == "$nin") {
        if (!operand.is_array())
            return false;
        const bool found =
            actual && std::find(operand.begin(), operand.end(), *actual) != operand.end();
        return op == "$in" ? found : !found;
    }
    if (op == "$gt" || op == "$gte" || op == "$lt" || op == "$lte") {
        if (!actual)
            return false;
        const auto order = compare(*actual, operand);
        if (!order)
            return false;
        if (op == "$gt")
            return *order > 0;
        if (op == "$gte")
            return *order >= 0;
        if (op == "$lt")
            return *order < 0;
        return *order <= 0;
    }
    // An operator we do not know never matches, so an unknown rule stays off.
    return false;
}

bool valueMatches(const Json &expected, const Json *actual)
{
    if (isOperatorObject(expected)) {
        for (const auto &[op, operand] : expected.items())
            if (!operatorHolds(op, operand, actual))
                return false;
        return true;
    }
    return actual && *actual == expected;
}

bool isTruthy(const Json &value)
{
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string())
        return !value.get<std::string>().empty();
    return true;
}

QString hashValueOf(const Json &attributes, const QString &attribute)
{
    const Json *value = attributeAt(attributes, attribute.toStdString());
    if (!value)
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    if (value->is_number_integer())
        return QString::number(value->get<long long>());
    if (value->is_number())
        return QString::number(value->get<double>());
    return {};
}

FeatureRule ruleFrom(const Json &json)
{
    if (!json.is_object())
        throw InvalidResponseError(u"feature rule is not an object"_s);
    FeatureRule rule;
    if (const auto it = json.find("condition"); it != json.end()) {
        if (!it->is_object())
            throw InvalidResponseError(u"feature rule condition is not an object"_s);
        rule.condition = *it;
    }
    if (const auto it = json.find("force"); it != json.end())
        rule.force = *it;
    if (const auto it = json.find("coverage"); it != json.end()) {
        if (!it->is_number())
            throw InvalidResponseError(u"feature rule coverage is not a number"_s);
        rule.coverage = it->get<double>();
    }
    if (const auto it = json.find("hashAttribute"); it != json.end() && it->is_string())
        rule.hashAttribute = QString::fromStdString(it->get<std::string>());
    if (const auto it = json.find("seed"); it != json.end() && it->is_string())
        rule.seed = QString::fromStdString(it->get<std::string>());
    if (const auto it = json.find("hashVersion"); it != json.end() && it->is_number_integer())
        rule.hashVersion = it->get<int>();
    return rule;
}

} // namespace

std::uint32_t fnv1a32(const QString &text)
{
    std::uint32_t hash = kFnvOffset;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= kFnvPrime;
    }
    return hash;
}

std::optional<double> rolloutHash(const QString &seed, const QString &value, int version)
{
    if (version != 1)
        return std::nullopt;
    return static_cast<double>(fnv1a32(value + seed) % 1000u) / 1000.0;
}

bool conditionHolds(const Json &condition, const Json &attributes)
{
    if (!condition.is_object())
        return false;
    for (const auto &[key, expected] : condition.items()) {
        if (key == "$and" || key == "$or" || key == "$nor") {
            if (!expected.is_array())
                return false;
            const auto holds = [&](const Json &part) { return conditionHolds(part, attributes); };
            if (key == "$and" && !std::all_of(expected.begin(), expected.end(), holds))
                return false;
            if (key == "$or" && !expected.empty()
                && !std::any_of(expected.begin(), expected.end(), holds))
                return false;
            if (key == "$nor" && std::any_of(expected.begin(), expected.end(), holds))
                return false;
        } else if (key == "$not") {
            if (conditionHolds(expected, attributes))
                return false;
        } else if (!valueMatches(expected, attributeAt(attributes, key))) {
            return false;
        }
    }
    return true;
}

FeatureSet FeatureSet::fromPayload(const Json &payload)
{
    if (!payload.is_object() || !payload.contains("features") || !payload["features"].is_object())
        throw InvalidResponseError(u"feature payload has no features object"_s);
    FeatureSet set;
    for (const auto &[key, feature] : payload["features"].items()) {
        if (!feature.is_object())
            throw InvalidResponseError(u"feature is not an object: "_s
                                       + QString::fromStdString(key));
        FeatureDefinition definition;
        definition.defaultValue = feature.value("defaultValue", Json());
        if (const auto it = feature.find("rules"); it != feature.end()) {
            if (!it->is_array())
                throw InvalidResponseError(u"feature rules are not a list: "_s
                                           + QString::fromStdString(key));
            for (const auto &rule : *it)
                definition.rules.push_back(ruleFrom(rule));
        }
        set.m_features.emplace(key, std::move(definition));
    }
    return set;
}

std::optional<Json> FeatureSet::value(const QString &key, const Json &attributes) const
{
    const auto it = m_features.find(key.toStdString());
    if (it == m_features.end())
        return std::nullopt;
    for (const auto &rule : it->second.rules) {
        if (rule.condition && !conditionHolds(*rule.condition, attributes))
            continue;
        if (!rule.force)
            continue; // experiments are not evaluated by this client
        if (rule.coverage) {
            const QString hashValue = hashValueOf(attributes, rule.hashAttribute);
            if (hashValue.isEmpty())
                continue;
            const auto n = rolloutHash(rule.seed.value_or(key), hashValue, rule.hashVersion);
            if (!n || *n > *rule.coverage)
                continue;
        }
        return *rule.force;
    }
    return it->second.defaultValue;
}

bool FeatureSet::isOn(const QString &key, const Json &attributes) const
{
    const auto found = value(key, attributes);
    return found && isTruthy(*found);
}

} // namespace dazz
