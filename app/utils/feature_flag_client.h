#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <QString>

#include "utils/feature_flag_evaluator.h"

namespace dazz {

// A hash bucket a rule is limited to: users whose `attribute` hashes into none of `ranges`
// are filtered out.
struct BucketFilter
{
    std::string attribute = "id";
    std::optional<nlohmann::ordered_json> seed; // none when absent, which hashes as "undefined"
    int hashVersion = 2;
    std::vector<BucketRange> ranges;
};

// A prerequisite: the feature `id` evaluated for the same attributes, its value tested as
// {"value": …} against `condition`. A failed gate switches the whole feature off; a failed
// non-gate skips the rule.
struct ParentCondition
{
    std::string id;
    nlohmann::ordered_json condition = nlohmann::ordered_json::object();
    bool gate = false;
};

// An experiment's namespace: users whose hash of "__" + id falls in [start, end).
struct ExperimentNamespace
{
    QString id;
    double start = 0;
    double end = 0;
};

// One rule of a feature: a force rule (with `force`) or an experiment (with `variations`).
// Fields hold what the published clients read from the payload: numbers given as text count as
// their number, a null coverage as 0.
struct FeatureRule
{
    std::optional<nlohmann::ordered_json> condition;
    std::vector<ParentCondition> parentConditions;
    bool hasFilters = false; // even an empty list of filters takes the namespace's place
    std::vector<BucketFilter> filters;
    std::optional<nlohmann::ordered_json> force;
    std::optional<double> coverage; // NaN when it is no number, which covers nobody
    bool coverageIsZero = false;    // the number 0, which skips hashing altogether
    std::optional<BucketRange> range;
    std::string hashAttribute = "id";
    std::optional<nlohmann::ordered_json> seed;
    int hashVersion = 1;
    // Experiments.
    std::optional<nlohmann::ordered_json> variations;
    std::optional<std::vector<double>> weights;
    bool weightsMalformed = false; // a text, list or object among them, which the clients join
    std::optional<nlohmann::ordered_json> key;
    std::optional<ExperimentNamespace> experimentNamespace;
    std::optional<std::vector<BucketRange>> ranges;
    std::vector<bool>
        passthrough; // per variation: assigned and tracked, but the rule falls through
    // A field of a shape the published clients stop with an error on: reaching the rule leaves
    // the feature without a value.
    bool malformed = false;
};

struct FeatureDefinition
{
    nlohmann::ordered_json defaultValue;
    std::vector<FeatureRule> rules;
    bool malformed = false; // rules that are no list
};

// A user placed into an experiment's variation (the variation's index).
struct ExperimentAssignment
{
    QString key;
    int variationId = 0;

    friend bool operator==(const ExperimentAssignment &, const ExperimentAssignment &) = default;
};

struct FeatureEvaluation
{
    std::optional<nlohmann::ordered_json> value;   // none for an unknown key
    std::vector<ExperimentAssignment> experiments; // prerequisites' included, in order
};

// The features of the flag service's payload ({"features": {key: {defaultValue, rules}},
// "savedGroups": {id: …}}) evaluated for one set of attributes as the service's published
// clients do. Throws InvalidResponseError on a payload without a features object; a malformed
// feature or rule affects only its own feature. Immutable; any thread.
class FeatureSet
{
public:
    FeatureSet() = default;
    static FeatureSet fromPayload(const nlohmann::ordered_json &payload);

    // A feature the published clients fail on (see FeatureRule::malformed) has no value.
    FeatureEvaluation evaluate(const QString &key, const nlohmann::ordered_json &attributes) const;

    // The feature's value for `attributes`; none for an unknown key.
    std::optional<nlohmann::ordered_json> value(const QString &key,
                                                const nlohmann::ordered_json &attributes) const
    {
        return evaluate(key, attributes).value;
    }

    // Whether the value is truthy: not null, false, 0, "" or absent.
    bool isOn(const QString &key, const nlohmann::ordered_json &attributes) const;

private:
    std::map<std::string, FeatureDefinition> m_features;
    nlohmann::ordered_json m_savedGroups = nlohmann::ordered_json::object();
};

} // namespace dazz
