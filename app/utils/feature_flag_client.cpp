#include "utils/feature_flag_client.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "utils/http_client.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;
using Features = std::map<std::string, FeatureDefinition>;

// Payload reading follows the published clients' reading of each field: most are tested for
// truthiness (null, 0 and "" count as absent), numbers are coerced as the engine coerces them,
// and a field those clients stop with an error on marks its rule malformed. Nothing here
// refuses the payload, so one broken feature leaves the others working.

const Json *truthyField(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it == object.end() || !isTruthy(*it) ? nullptr : &*it;
}

// `object[name] || "id"`, the attribute named by its text.
std::string attributeName(const Json &object, const char *name)
{
    const Json *value = truthyField(object, name);
    return value ? scriptText(*value).toStdString() : std::string("id");
}

// `value || fallback`; versions other than 1 and 2 (a text "2" among them) hash nobody.
int hashVersionFrom(const Json &object, int fallback)
{
    const Json *value = truthyField(object, "hashVersion");
    if (!value)
        return fallback;
    if (!value->is_number())
        return -1;
    const double version = value->get<double>();
    return version == 1 || version == 2 ? static_cast<int>(version) : -1;
}

double itemNumber(const Json &list, std::size_t index)
{
    return index < list.size() ? scriptNumber(list[index])
                               : std::numeric_limits<double>::quiet_NaN();
}

// [start, end) as compared by `n >= range[0] && n < range[1]`; what is no pair covers nobody.
BucketRange rangeFrom(const Json &value, bool &malformed)
{
    if (value.is_null())
        malformed = true;
    if (!value.is_array())
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return {itemNumber(value, 0), itemNumber(value, 1)};
}

std::vector<BucketRange> rangesFrom(const Json &value, bool &malformed)
{
    std::vector<BucketRange> ranges;
    if (value.is_array())
        for (const Json &range : value)
            ranges.push_back(rangeFrom(range, malformed));
    return ranges;
}

std::vector<ParentCondition> parentsFrom(const Json &value, bool &malformed)
{
    std::vector<ParentCondition> parents;
    if (!value.is_array()) {
        malformed = true;
        return parents;
    }
    for (const Json &item : value) {
        if (!item.is_object()) {
            malformed = true;
            continue;
        }
        ParentCondition parent;
        const auto id = item.find("id");
        parent.id = id == item.end() ? "undefined" : scriptText(*id).toStdString();
        if (const Json *condition = truthyField(item, "condition"))
            parent.condition = *condition;
        parent.gate = truthyField(item, "gate") != nullptr;
        parents.push_back(std::move(parent));
    }
    return parents;
}

std::vector<BucketFilter> filtersFrom(const Json &value, bool &malformed)
{
    std::vector<BucketFilter> filters;
    if (!value.is_array()) {
        malformed = true;
        return filters;
    }
    for (const Json &item : value) {
        const auto ranges = item.is_object() ? item.find("ranges") : item.end();
        if (!item.is_object() || ranges == item.end() || !ranges->is_array()) {
            malformed = true; // `filter.ranges.some(…)` fails
            continue;
        }
        BucketFilter filter;
        filter.attribute = attributeName(item, "attribute");
        if (const auto seed = item.find("seed"); seed != item.end())
            filter.seed = *seed;
        filter.hashVersion = hashVersionFrom(item, 2);
        filter.ranges = rangesFrom(*ranges, malformed);
        filters.push_back(std::move(filter));
    }
    return filters;
}

// A text's units are its variations; a list is used as it is.
std::optional<Json> variationsFrom(const Json &value, bool &malformed)
{
    if (value.is_array())
        return value;
    if (value.is_string()) {
        Json units = Json::array();
        for (const QChar unit : QString::fromStdString(value.get<std::string>()))
            units.push_back(QString(unit).toStdString());
        return units;
    }
    malformed = true;
    return std::nullopt;
}

// Only a list can matter: other values have no matching length and give way to equal weights.
// Null and booleans add up as numbers; a text, list or object would be joined as text.
std::optional<std::vector<double>> weightsFrom(const Json &value, bool &malformed)
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<double> weights;
    for (const Json &weight : value) {
        if (weight.is_string() || weight.is_array() || weight.is_object())
            malformed = true;
        weights.push_back(scriptNumber(weight));
    }
    return weights;
}

ExperimentNamespace namespaceFrom(const Json &value)
{
    if (!value.is_array())
        return {QString(), std::numeric_limits<double>::quiet_NaN(), 0};
    return {value.empty() ? u"undefined"_s : scriptText(value[0]),
            itemNumber(value, 1),
            itemNumber(value, 2)};
}

FeatureRule ruleFrom(const Json &json)
{
    FeatureRule rule;
    if (json.is_array())
        return rule; // no force and no variations: skipped
    if (!json.is_object()) {
        rule.malformed = true; // `"force" in rule` fails on anything but an object
        return rule;
    }
    bool &malformed = rule.malformed;
    if (const Json *condition = truthyField(json, "condition"))
        rule.condition = *condition;
    if (const Json *parents = truthyField(json, "parentConditions"))
        rule.parentConditions = parentsFrom(*parents, malformed);
    if (const Json *filters = truthyField(json, "filters")) {
        rule.hasFilters = true;
        rule.filters = filtersFrom(*filters, malformed);
    }
    if (const auto it = json.find("force"); it != json.end())
        rule.force = *it; // null is a value a rule may force
    if (const auto it = json.find("coverage"); it != json.end()) {
        rule.coverage = scriptNumber(*it); // null is 0 and a text its number, as in the engine
        rule.coverageIsZero = it->is_number() && it->get<double>() == 0;
    }
    if (const Json *range = truthyField(json, "range"))
        rule.range = rangeFrom(*range, malformed);
    rule.hashAttribute = attributeName(json, "hashAttribute");
    // fallbackAttribute is read only with sticky bucketing, which the app does not keep.
    if (const Json *seed = truthyField(json, "seed"))
        rule.seed = *seed;
    rule.hashVersion = hashVersionFrom(json, 1);
    // Variations worked out for the user's context come before the plain ones.
    const Json *variations = truthyField(json, "contextualVariations");
    if (!variations)
        variations = truthyField(json, "variations");
    if (variations)
        rule.variations = variationsFrom(*variations, malformed);
    if (const Json *weights = truthyField(json, "weights"))
        rule.weights = weightsFrom(*weights, rule.weightsMalformed);
    if (const Json *key = truthyField(json, "key"))
        rule.key = *key;
    if (const Json *space = truthyField(json, "namespace"))
        rule.experimentNamespace = namespaceFrom(*space);
    if (const Json *ranges = truthyField(json, "ranges"))
        rule.ranges = rangesFrom(*ranges, malformed);
    if (const Json *meta = truthyField(json, "meta"); meta && meta->is_array())
        for (const Json &item : *meta)
            rule.passthrough.push_back(item.is_object() && truthyField(item, "passthrough"));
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
    const Json &savedGroups;
    std::vector<std::string> stack; // the features being evaluated, outermost first
    std::vector<ExperimentAssignment> experiments;
};

// `attributes[name]` when truthy: hash attributes are top-level names.
const Json *hashValue(const Json &attributes, const std::string &attribute)
{
    const auto it = attributes.find(attribute);
    return it == attributes.end() || !isTruthy(*it) ? nullptr : &*it;
}

bool filteredOut(const std::vector<BucketFilter> &filters, const Json &attributes)
{
    return std::any_of(filters.begin(), filters.end(), [&attributes](const BucketFilter &filter) {
        const Json *value = hashValue(attributes, filter.attribute);
        if (!value)
            return true;
        const auto n = flagHash(filter.seed ? &*filter.seed : nullptr, *value, filter.hashVersion);
        if (!n)
            return true;
        return std::none_of(filter.ranges.begin(),
                            filter.ranges.end(),
                            [&n](const BucketRange &range) { return range.contains(*n); });
    });
}

bool includedInRollout(const FeatureRule &rule, const Json &seed, const Json &attributes)
{
    if (!rule.range && !rule.coverage)
        return true;
    if (!rule.range && rule.coverageIsZero)
        return false;
    const Json *value = hashValue(attributes, rule.hashAttribute);
    if (!value)
        return false;
    const auto n = flagHash(&seed, *value, rule.hashVersion);
    if (!n)
        return false;
    // A coverage includes its upper edge, a range does not. A null coverage is 0 but, not
    // being the number 0, still lets a hash of exactly 0 in.
    return rule.range ? rule.range->contains(*n) : *n <= *rule.coverage;
}

// The variation the experiment rule puts the user in, or none when the user is not in it.
std::optional<int> assign(const FeatureRule &rule, const std::string &featureKey, Pass &pass)
{
    const auto count = static_cast<int>(rule.variations->size());
    if (count < 2)
        return std::nullopt;
    const Json *value = hashValue(pass.attributes, rule.hashAttribute);
    if (!value)
        return std::nullopt;
    if (rule.hasFilters) {
        if (filteredOut(rule.filters, pass.attributes))
            return std::nullopt;
    } else if (const auto &space = rule.experimentNamespace) {
        const QString spaceText = u"__"_s + space->id;
        const Json spaceSeed = spaceText.toStdString();
        const auto n = flagHash(&spaceSeed, *value, 1);
        if (!(*n >= space->start && *n < space->end))
            return std::nullopt;
    }
    if (rule.condition && !conditionHolds(*rule.condition, pass.attributes, pass.savedGroups))
        return std::nullopt;
    const Json key = rule.key.value_or(Json(featureKey));
    const Json &seed = rule.seed ? *rule.seed : key;
    const auto n = flagHash(&seed, *value, rule.hashVersion);
    if (!n)
        return std::nullopt;
    // Weights of another count are replaced by equal ones before they are added up.
    if (!rule.ranges && rule.weightsMalformed && rule.weights->size() == rule.variations->size())
        throw ScriptFailure();
    const int variation = chooseVariation(
        *n, rule.ranges.value_or(bucketRanges(count, rule.coverage.value_or(1.0), rule.weights)));
    // Ranges may list more buckets than there are variations; those place nobody.
    if (variation < 0 || variation >= count)
        return std::nullopt;
    pass.experiments.push_back({scriptText(key), variation});
    return variation;
}

Evaluated evaluateFeature(const std::string &key, Pass &pass);

Evaluated evaluateRules(const std::string &key, const FeatureDefinition &feature, Pass &pass)
{
    if (feature.malformed)
        throw ScriptFailure();
    for (const FeatureRule &rule : feature.rules) {
        if (rule.malformed)
            throw ScriptFailure();
        bool skip = false;
        for (const ParentCondition &parent : rule.parentConditions) {
            const Evaluated parentResult = evaluateFeature(parent.id, pass);
            if (parentResult.source == Source::Cycle)
                return {Json(), Source::Cycle}; // fails closed all the way up
            if (!conditionHolds(
                    parent.condition, Json{{"value", parentResult.value}}, pass.savedGroups)) {
                if (parent.gate)
                    return {Json(), Source::Prerequisite};
                skip = true;
                break;
            }
        }
        if (skip || (rule.hasFilters && filteredOut(rule.filters, pass.attributes)))
            continue;
        if (rule.force) {
            if (rule.condition
                && !conditionHolds(*rule.condition, pass.attributes, pass.savedGroups))
                continue;
            if (!includedInRollout(rule, rule.seed.value_or(Json(key)), pass.attributes))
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
        if (!isTruthy(feature))
            continue; // the published clients take a falsy feature for an unknown one
        FeatureDefinition definition;
        if (feature.is_object()) {
            definition.defaultValue = feature.value("defaultValue", Json());
            if (const Json *rules = truthyField(feature, "rules")) {
                if (rules->is_array()) {
                    for (const auto &rule : *rules)
                        definition.rules.push_back(ruleFrom(rule));
                } else {
                    definition.malformed = true; // not iterable
                }
            }
        }
        set.m_features.emplace(key, std::move(definition));
    }
    if (const auto groups = payload.find("savedGroups");
        groups != payload.end() && groups->is_object())
        set.m_savedGroups = *groups;
    return set;
}

FeatureEvaluation FeatureSet::evaluate(const QString &key, const Json &attributes) const
{
    Pass pass{m_features, attributes, m_savedGroups, {}, {}};
    FeatureEvaluation evaluation;
    try {
        Evaluated result = evaluateFeature(key.toStdString(), pass);
        if (result.source != Source::Unknown)
            evaluation.value = std::move(result.value);
    } catch (const ScriptFailure &) {
        // The published clients throw here; the app reads a flag it cannot evaluate as off.
    }
    // Experiments assigned before a failure have been reported by those clients too.
    evaluation.experiments = std::move(pass.experiments);
    return evaluation;
}

bool FeatureSet::isOn(const QString &key, const Json &attributes) const
{
    const auto found = value(key, attributes);
    return found && isTruthy(*found);
}

} // namespace dazz
