#include "utils/feature_flag_client.h"

#include <algorithm>
#include <cmath>

#include "utils/http_client.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;
using Features = std::map<std::string, FeatureDefinition>;

// Payload reading. A null field counts as absent; a field of the wrong type refuses the whole
// payload, so a broken answer leaves every flag off instead of half-applied.

[[noreturn]] void refuse(const char *field)
{
    throw InvalidResponseError(u"feature rule field is malformed: "_s + QString::fromLatin1(field));
}

const Json *field(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

double numberFrom(const Json &value, const char *name)
{
    if (!value.is_number())
        refuse(name);
    return value.get<double>();
}

std::string stringFrom(const Json &value, const char *name)
{
    if (!value.is_string())
        refuse(name);
    return value.get<std::string>();
}

// Empty texts count as absent, as the published clients fall back on them with `||`.
std::optional<QString> optionalText(const Json &object, const char *name)
{
    const Json *value = field(object, name);
    if (!value)
        return std::nullopt;
    const std::string text = stringFrom(*value, name);
    if (text.empty())
        return std::nullopt;
    return QString::fromStdString(text);
}

std::string attributeName(const Json &object, const char *name)
{
    const Json *value = field(object, name);
    const std::string text = value ? stringFrom(*value, name) : std::string();
    return text.empty() ? std::string("id") : text;
}

// 0 means the default version; a version with a fraction is one no client knows.
int hashVersionFrom(const Json &object, int fallback)
{
    const Json *value = field(object, "hashVersion");
    if (!value)
        return fallback;
    const double version = numberFrom(*value, "hashVersion");
    if (version == 0)
        return fallback;
    if (version != std::floor(version) || std::fabs(version) > 1e6)
        return -1;
    return static_cast<int>(version);
}

BucketRange rangeFrom(const Json &value, const char *name)
{
    if (!value.is_array() || value.size() != 2)
        refuse(name);
    return {numberFrom(value[0], name), numberFrom(value[1], name)};
}

std::vector<BucketRange> rangesFrom(const Json &value, const char *name)
{
    if (!value.is_array())
        refuse(name);
    std::vector<BucketRange> ranges;
    for (const Json &range : value)
        ranges.push_back(rangeFrom(range, name));
    return ranges;
}

template <typename Read>
auto listFrom(const Json &object, const char *name, Read read)
{
    std::vector<decltype(read(Json()))> items;
    const Json *value = field(object, name);
    if (!value)
        return items;
    if (!value->is_array())
        refuse(name);
    for (const Json &item : *value) {
        if (!item.is_object())
            refuse(name);
        items.push_back(read(item));
    }
    return items;
}

FeatureRule ruleFrom(const Json &json)
{
    if (!json.is_object())
        throw InvalidResponseError(u"feature rule is not an object"_s);
    FeatureRule rule;
    if (const Json *condition = field(json, "condition")) {
        if (!condition->is_object())
            refuse("condition");
        rule.condition = *condition;
    }
    rule.parentConditions = listFrom(json, "parentConditions", [](const Json &item) {
        ParentCondition parent;
        parent.id = stringFrom(item.value("id", Json()), "parentConditions");
        if (const Json *condition = field(item, "condition"); condition && condition->is_object())
            parent.condition = *condition;
        else if (condition)
            refuse("parentConditions");
        parent.gate = isTruthy(item.value("gate", Json()));
        return parent;
    });
    rule.filters = listFrom(json, "filters", [](const Json &item) {
        BucketFilter filter;
        filter.attribute = attributeName(item, "attribute");
        filter.seed = optionalText(item, "seed").value_or(QString());
        filter.hashVersion = hashVersionFrom(item, 2);
        if (const Json *ranges = field(item, "ranges"))
            filter.ranges = rangesFrom(*ranges, "filters");
        return filter;
    });
    if (const auto it = json.find("force"); it != json.end())
        rule.force = *it; // null is a value a rule may force
    if (const Json *coverage = field(json, "coverage"))
        rule.coverage = numberFrom(*coverage, "coverage");
    if (const Json *range = field(json, "range"))
        rule.range = rangeFrom(*range, "range");
    rule.hashAttribute = attributeName(json, "hashAttribute");
    if (const Json *fallback = field(json, "fallbackAttribute"))
        if (std::string name = stringFrom(*fallback, "fallbackAttribute"); !name.empty())
            rule.fallbackAttribute = std::move(name);
    rule.seed = optionalText(json, "seed");
    rule.hashVersion = hashVersionFrom(json, 1);
    if (const Json *variations = field(json, "variations")) {
        if (!variations->is_array())
            refuse("variations");
        rule.variations = *variations;
    }
    if (const Json *weights = field(json, "weights")) {
        if (!weights->is_array())
            refuse("weights");
        std::vector<double> values;
        for (const Json &weight : *weights)
            values.push_back(numberFrom(weight, "weights"));
        rule.weights = std::move(values);
    }
    rule.key = optionalText(json, "key");
    if (const Json *space = field(json, "namespace")) {
        if (!space->is_array() || space->size() != 3)
            refuse("namespace");
        rule.experimentNamespace =
            ExperimentNamespace{QString::fromStdString(stringFrom((*space)[0], "namespace")),
                                numberFrom((*space)[1], "namespace"),
                                numberFrom((*space)[2], "namespace")};
    }
    if (const Json *ranges = field(json, "ranges"))
        rule.ranges = rangesFrom(*ranges, "ranges");
    for (const Json &meta : listFrom(json, "meta", [](const Json &item) { return item; }))
        rule.passthrough.push_back(isTruthy(meta.value("passthrough", Json())));
    return rule;
}

// Evaluation.

enum class Source
{
    Unknown,
    DefaultValue,
    Force,
    Experiment,
    Prerequisite,
    Cycle,
};

struct Evaluated
{
    Json value;
    Source source = Source::Unknown;
};

struct Pass
{
    const Features &features;
    const Json &attributes;
    std::vector<std::string> stack; // the features being evaluated, outermost first
    std::vector<ExperimentAssignment> experiments;
};

// Hash attributes are top-level names; a falsy value (missing, "", 0, false) gives none.
QString hashValue(const Json &attributes,
                  const std::string &attribute,
                  const std::optional<std::string> &fallback)
{
    const auto read = [&attributes](const std::string &name) {
        const auto it = attributes.find(name);
        return it == attributes.end() || !isTruthy(*it) ? QString() : scriptText(*it);
    };
    QString value = read(attribute);
    // The fallback is read whenever the first attribute has no value (no sticky bucketing is
    // kept here), so a rule that names one still reaches users without the first.
    if (value.isEmpty() && fallback)
        value = read(*fallback);
    return value;
}

bool filteredOut(const std::vector<BucketFilter> &filters, const Json &attributes)
{
    return std::any_of(filters.begin(), filters.end(), [&attributes](const BucketFilter &filter) {
        const QString value = hashValue(attributes, filter.attribute, std::nullopt);
        if (value.isEmpty())
            return true;
        const auto n = flagHash(filter.seed, value, filter.hashVersion);
        if (!n)
            return true;
        return std::none_of(filter.ranges.begin(),
                            filter.ranges.end(),
                            [&n](const BucketRange &range) { return range.contains(*n); });
    });
}

bool includedInRollout(const FeatureRule &rule, const QString &seed, const Json &attributes)
{
    if (!rule.range && !rule.coverage)
        return true;
    if (!rule.range && *rule.coverage == 0)
        return false;
    const QString value = hashValue(attributes, rule.hashAttribute, rule.fallbackAttribute);
    if (value.isEmpty())
        return false;
    const auto n = flagHash(seed, value, rule.hashVersion);
    if (!n)
        return false;
    // A coverage includes its upper edge, a range does not.
    return rule.range ? rule.range->contains(*n) : *n <= *rule.coverage;
}

// The variation the experiment rule puts the user in, or none when the user is not in it.
std::optional<int> assign(const FeatureRule &rule, const std::string &featureKey, Pass &pass)
{
    const auto count = static_cast<int>(rule.variations->size());
    if (count < 2)
        return std::nullopt;
    const QString value = hashValue(pass.attributes, rule.hashAttribute, rule.fallbackAttribute);
    if (value.isEmpty())
        return std::nullopt;
    if (!rule.filters.empty()) {
        if (filteredOut(rule.filters, pass.attributes))
            return std::nullopt;
    } else if (const auto &space = rule.experimentNamespace) {
        const auto n = flagHash(u"__"_s + space->id, value, 1);
        if (*n < space->start || *n >= space->end)
            return std::nullopt;
    }
    if (rule.condition && !conditionHolds(*rule.condition, pass.attributes))
        return std::nullopt;
    const QString key = rule.key.value_or(QString::fromStdString(featureKey));
    const auto n = flagHash(rule.seed.value_or(key), value, rule.hashVersion);
    if (!n)
        return std::nullopt;
    const int variation = chooseVariation(
        *n, rule.ranges.value_or(bucketRanges(count, rule.coverage.value_or(1.0), rule.weights)));
    // Ranges may list more buckets than there are variations; those place nobody.
    if (variation < 0 || variation >= count)
        return std::nullopt;
    pass.experiments.push_back({key, variation});
    return variation;
}

Evaluated evaluateFeature(const std::string &key, Pass &pass);

Evaluated evaluateRules(const std::string &key, const FeatureDefinition &feature, Pass &pass)
{
    for (const FeatureRule &rule : feature.rules) {
        bool skip = false;
        for (const ParentCondition &parent : rule.parentConditions) {
            const Evaluated parentResult = evaluateFeature(parent.id, pass);
            if (parentResult.source == Source::Cycle)
                return {Json(), Source::Cycle}; // fails closed all the way up
            if (!conditionHolds(parent.condition, Json{{"value", parentResult.value}})) {
                if (parent.gate)
                    return {Json(), Source::Prerequisite};
                skip = true;
                break;
            }
        }
        if (skip || filteredOut(rule.filters, pass.attributes))
            continue;
        if (rule.force) {
            if (rule.condition && !conditionHolds(*rule.condition, pass.attributes))
                continue;
            if (!includedInRollout(
                    rule, rule.seed.value_or(QString::fromStdString(key)), pass.attributes))
                continue;
            return {*rule.force, Source::Force};
        }
        if (!rule.variations)
            continue;
        const auto variation = assign(rule, key, pass);
        const auto index = variation.value_or(0);
        if (variation
            && !(static_cast<std::size_t>(index) < rule.passthrough.size()
                 && rule.passthrough[static_cast<std::size_t>(index)]))
            return {(*rule.variations)[static_cast<std::size_t>(index)], Source::Experiment};
    }
    return {feature.defaultValue, Source::DefaultValue};
}

Evaluated evaluateFeature(const std::string &key, Pass &pass)
{
    if (std::find(pass.stack.begin(), pass.stack.end(), key) != pass.stack.end())
        return {Json(), Source::Cycle};
    const auto it = pass.features.find(key);
    if (it == pass.features.end())
        return {Json(), Source::Unknown};
    pass.stack.push_back(key);
    Evaluated result = evaluateRules(key, it->second, pass);
    pass.stack.pop_back();
    return result;
}

} // namespace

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
        if (const Json *rules = field(feature, "rules")) {
            if (!rules->is_array())
                throw InvalidResponseError(u"feature rules are not a list: "_s
                                           + QString::fromStdString(key));
            for (const auto &rule : *rules)
                definition.rules.push_back(ruleFrom(rule));
        }
        set.m_features.emplace(key, std::move(definition));
    }
    return set;
}

FeatureEvaluation FeatureSet::evaluate(const QString &key, const Json &attributes) const
{
    Pass pass{m_features, attributes, {}, {}};
    Evaluated result = evaluateFeature(key.toStdString(), pass);
    FeatureEvaluation evaluation;
    if (result.source != Source::Unknown)
        evaluation.value = std::move(result.value);
    evaluation.experiments = std::move(pass.experiments);
    return evaluation;
}

bool FeatureSet::isOn(const QString &key, const Json &attributes) const
{
    const auto found = value(key, attributes);
    return found && isTruthy(*found);
}

} // namespace dazz
