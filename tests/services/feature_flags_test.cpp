/*
 * Follows a feature flag from the service's payload to the answer the application gets. The
 * FeatureSet tests parse a payload held in memory and check which value a set of attributes
 * receives, down to the hash that places a user. The FeatureFlags tests put the object that
 * fetches the payload behind GatedHttpClient, which holds answers back until release() is called,
 * so the states before and after an answer can both be checked. The backend tests fetch over HTTP.
 * The table kRuleCases is asked in memory and over HTTP, so both routes must agree.
 */
#include "services/feature_flags.h"

#include <coroutine>
#include <fstream>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QFile>
#include <QNetworkAccessManager>

#include "backend_fixture.h"
#include "dazz_build_paths.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "run_task.h"
#include "utils/feature_flag_client.h"
#include "utils/http_client.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz::test {
namespace {

// Wraps one rule in a payload whose only feature defaults to false, so the flag can be on only
// through that rule.
Json rolloutPayload(const Json &rule)
{
    // Json::array is spelled out because braces around a single Json may be read as a copy of it
    // and not as a list of one, depending on the compiler.
    return Json{{"features",
                 {{"dazzloom-stats", {{"defaultValue", false}, {"rules", Json::array({rule})}}}}}};
}

// A user is in when the hash is at most the coverage: with 0.5, user-3 at 0.314 gets the forced
// value and user-1 at 0.556 falls to the default. The numbers beside the rows are version 1
// hashes, which a rule uses when it names no version.
TEST(FeatureSetTest, RolloutIncludesExactlyTheUsersTheHashPlaces)
{
    // Without a seed the feature's key takes its place, so these are the hashes for the seed
    // "dazzloom-stats".
    const auto bySeedKey = FeatureSet::fromPayload(
        rolloutPayload({{"force", true}, {"coverage", 0.5}, {"hashAttribute", "uid"}}));
    const auto bySeed = FeatureSet::fromPayload(rolloutPayload(
        {{"force", true}, {"coverage", 0.7}, {"hashAttribute", "uid"}, {"seed", "s1"}}));

    const struct
    {
        const FeatureSet *features;
        QString uid;
        bool on;
    } cases[] = {
        {&bySeedKey, u"user-1"_s, false},            // 0.556
        {&bySeedKey, u"user-2"_s, false},            // 0.941
        {&bySeedKey, u"user-3"_s, true},             // 0.314
        {&bySeedKey, u"user-42"_s, true},            // 0.195
        {&bySeedKey, u"Zoë"_s, false},               // 0.855
        {&bySeedKey, u"Kateryna Шевченко"_s, false}, // 0.592
        {&bySeedKey, u"日本"_s, false},              // 0.572
        {&bySeedKey, u"😀"_s, true},                  // 0.176
        {&bySeedKey, u"naïve-ü-ß"_s, false},         // 0.653
        {&bySeed, u"user-1"_s, true},                // 0.62
        {&bySeed, u"日本"_s, false},                 // 0.82
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.uid.toStdString());
        EXPECT_EQ(c.features->isOn(u"dazzloom-stats"_s, Json{{"uid", c.uid.toStdString()}}), c.on);
    }
}

// Coverage 1.0 excludes nobody who can be hashed, so off means here that there was nothing to
// hash. The rule is then skipped and the default applies.
TEST(FeatureSetTest, RolloutWithoutTheHashAttributeFallsThrough)
{
    // The default hash attribute is "id"; a falsy value counts as none.
    const auto features =
        FeatureSet::fromPayload(rolloutPayload({{"force", true}, {"coverage", 1.0}}));
    EXPECT_FALSE(features.isOn(u"dazzloom-stats"_s, Json{{"uid", "user-3"}}));
    EXPECT_FALSE(features.isOn(u"dazzloom-stats"_s, Json{{"id", ""}}));
    EXPECT_TRUE(features.isOn(u"dazzloom-stats"_s, Json{{"id", "user-3"}}));
    EXPECT_TRUE(features.isOn(u"dazzloom-stats"_s, Json{{"id", 42}}));

    // The published clients read a fallback attribute only with sticky bucketing, which the app
    // does not keep.
    const auto withFallback =
        FeatureSet::fromPayload(rolloutPayload({{"force", true},
                                                {"coverage", 1.0},
                                                {"hashAttribute", "device"},
                                                {"fallbackAttribute", "id"}}));
    EXPECT_FALSE(withFallback.isOn(u"dazzloom-stats"_s, Json{{"id", "user-3"}}));
    EXPECT_TRUE(withFallback.isOn(u"dazzloom-stats"_s, Json{{"device", "user-3"}}));
    // Both variations are true, so the false below can only be the default: the user was not
    // placed, and no assignment is reported either.
    const auto experiment = FeatureSet::fromPayload(rolloutPayload({{"key", "k"},
                                                                    {"variations", {true, true}},
                                                                    {"hashAttribute", "device"},
                                                                    {"fallbackAttribute", "id"}}));
    const FeatureEvaluation evaluation =
        experiment.evaluate(u"dazzloom-stats"_s, Json{{"id", "user-3"}});
    EXPECT_EQ(evaluation.value, Json(false));
    EXPECT_TRUE(evaluation.experiments.empty());
}

// Both rules of "a" match a guest and force opposite values, so the answer shows which one was
// used. For anyone else neither matches and the default true applies. isOn follows script
// truthiness: 0, "" and null are off, a text such as "blue" is on.
TEST(FeatureSetTest, FirstMatchingRuleWinsThenTheDefault)
{
    const auto features = FeatureSet::fromPayload(Json::parse(R"({"features": {
        "a": {"defaultValue": true, "rules": [
            {"condition": {"guest": true}, "force": false},
            {"condition": {"guest": true}, "force": true}]},
        "zero": {"defaultValue": 0},
        "empty": {"defaultValue": ""},
        "null": {},
        "text": {"defaultValue": "blue"}}})"));
    EXPECT_FALSE(features.isOn(u"a"_s, Json{{"guest", true}}));
    EXPECT_TRUE(features.isOn(u"a"_s, Json{{"guest", false}}));
    EXPECT_FALSE(features.isOn(u"zero"_s, Json::object()));
    EXPECT_FALSE(features.isOn(u"empty"_s, Json::object()));
    EXPECT_FALSE(features.isOn(u"null"_s, Json::object()));
    EXPECT_TRUE(features.isOn(u"text"_s, Json::object()));
    EXPECT_FALSE(features.isOn(u"unknown"_s, Json::object()));
    // An unknown feature has no value at all, whereas a known one without a default has the value
    // JSON null.
    EXPECT_EQ(features.value(u"unknown"_s, Json::object()), std::nullopt);
}

TEST(FeatureSetTest, PayloadWithoutFeaturesIsRefused)
{
    for (const char *payload : {R"([])", R"({})", R"({"features": []})", R"({"features": 3})"}) {
        SCOPED_TRACE(payload);
        EXPECT_THROW(FeatureSet::fromPayload(Json::parse(payload)), InvalidResponseError);
    }
}

// A malformed feature gets what the published clients give it, or no value where they fail;
// the payload's other features are untouched.
TEST(FeatureSetTest, MalformedFeatureLeavesTheOthersWorking)
{
    // Three outcomes are told apart: the rule is skipped and the default 3 remains, the odd value
    // is read loosely and the rule applies, or evaluation fails and there is no value. The range
    // ["0", "1"] is read as numbers and covers everybody. hashVersion "2" is a text and no known
    // version, so there is no hash and the rule is skipped. The variations "xy" act as a list of
    // characters, and 0.281 falls in the first half, giving "x". Filters that name no version use
    // hash version 2.
    const struct
    {
        const char *feature;
        std::optional<const char *> value; // none: the clients fail on it
    } cases[] = {
        {R"(1)", "null"}, // no object: no rules and no default
        {R"({"rules": {}})", std::nullopt},
        {R"({"rules": "x"})", std::nullopt},
        {R"({"rules": [null]})", std::nullopt},
        {R"({"rules": [5]})", std::nullopt},
        {R"({"defaultValue": 3, "rules": [[]]})", "3"},
        {R"({"defaultValue": 3, "rules": [{"force": 4}, null]})", "4"}, // never reached
        {R"({"defaultValue": 3, "rules": [{"coverage": "half"}]})", "3"},
        {R"({"defaultValue": 3, "rules": [{"range": [0]}]})", "3"},
        {R"({"defaultValue": 3, "rules": [{"namespace": ["n", 0]}]})", "3"},
        {R"({"defaultValue": 3, "rules": [{"weights": ["x"]}]})", "3"},
        {R"({"defaultValue": 3, "rules": [{"range": [0], "force": 4}]})", "3"},
        {R"({"defaultValue": 3, "rules": [{"range": ["0", "1"], "force": 4}]})", "4"},
        {R"({"defaultValue": 3, "rules": [{"parentConditions": [{}], "force": 4}]})", "4"},
        {R"({"defaultValue": 3, "rules": [{"hashAttribute": 3, "force": 4, "coverage": 1}]})",
         "4"}, // the attribute "3"
        {R"({"defaultValue": 3, "rules": [{"hashVersion": "2", "force": 4, "coverage": 1}]})", "3"},
        {R"({"defaultValue": 3, "rules": [{"force": 4, "filters": 5}]})", std::nullopt},
        {R"({"defaultValue": 3, "rules": [{"force": 4, "filters": [{"seed": "s"}]}]})",
         std::nullopt},
        // An absent filter seed is joined as "undefined" (hash 0.8805 for user-3).
        {R"({"defaultValue": 3, "rules": [{"force": 4, "filters": [{"ranges": [[0.85, 0.9]]}]}]})",
         "4"},
        {R"({"defaultValue": 3, "rules": [{"variations": 5}]})", std::nullopt},
        {R"({"defaultValue": 3, "rules": [{"variations": "xy"}]})", R"("x")"}, // 0.281
        {R"({"defaultValue": 3, "rules": [{"variations": [1, 2], "weights": [0.5, "0.5"]}]})",
         std::nullopt},
        {R"({"defaultValue": 3, "rules": [{"variations": [1, 2], "weights": [1, "x", 0]}]})",
         "1"}, // another count: equal weights
    };

    // The identity is also stored under "3" because one row gives its hash attribute as the number
    // 3, which is read as that key.
    const Json attributes{{"id", "user-3"}, {"3", "user-3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.feature);
        Json payload{{"features", Json::object()}};
        payload["features"]["a"] = Json::parse(c.feature);
        payload["features"]["on"] = Json{{"defaultValue", true}};
        const auto features = FeatureSet::fromPayload(payload);
        const auto value = features.value(u"a"_s, attributes);
        // A JSON null and an empty optional are different results: "null" in the table expects a
        // value that is null, std::nullopt expects none.
        EXPECT_EQ(value, c.value ? std::optional<Json>(Json::parse(*c.value)) : std::nullopt);
        EXPECT_TRUE(features.isOn(u"on"_s, attributes));
    }
}

// A coverage is what Number() makes of it; a null one is 0, but only the number 0 skips hashing.
TEST(FeatureSetTest, CoverageIsReadAsANumber)
{
    // The comparison is hash <= coverage, so the edge is in: user-19 hashes to exactly 0.0 and
    // passes a coverage read as 0, while user-14 at 0.029 does not. "half" becomes NaN, for which
    // the comparison is false whatever the hash.
    const struct
    {
        Json coverage;
        const char *seed;
        const char *uid;
        bool on;
    } cases[] = {
        {Json(), "rollout-range", "user-19", true},  // hash 0.0: 0 <= null
        {Json(), "rollout-range", "user-14", false}, // 0.029
        {Json(0), "rollout-range", "user-19", false},
        {Json("0.5"), "rollout", "user-3", true},  // 0.287
        {Json("0.5"), "rollout", "user-4", false}, // 0.736
        {Json(" 0.5 "), "rollout", "user-3", true},
        {Json("half"), "rollout", "user-3", false}, // NaN covers nobody
        {Json(true), "rollout", "user-4", true},    // 1
        {Json::array({0.5}), "rollout", "user-3", true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.coverage.dump() + " " + c.uid);
        const auto features = FeatureSet::fromPayload(rolloutPayload({{"force", true},
                                                                      {"coverage", c.coverage},
                                                                      {"seed", c.seed},
                                                                      {"hashAttribute", "uid"}}));
        EXPECT_EQ(features.isOn(u"dazzloom-stats"_s, Json{{"uid", c.uid}}), c.on);
    }

    // An experiment's null coverage makes every bucket empty.
    const auto experiment = FeatureSet::fromPayload(
        rolloutPayload({{"variations", {true, true}}, {"coverage", nullptr}}));
    // Both variations are true, so false shows that no bucket took the user: the ranges are [0, 0)
    // and [0.5, 0.5).
    EXPECT_FALSE(experiment.isOn(u"dazzloom-stats"_s, Json{{"id", "user-3"}}));
}

// A list in contextualVariations replaces variations, null leaves them in use. The rule's key "k"
// serves as the seed, not the name of the feature. user-3 at 0.091 is below 0.5 and gets the first
// entry, user-1 at 0.685 the second.
TEST(FeatureSetTest, ContextualVariationsComeBeforeVariations)
{
    const struct
    {
        Json contextual;
        const char *id;
        const char *value;
    } cases[] = {
        {Json::array({"c", "d"}), "user-3", R"("c")"}, // hash of "user-3k" 0.091
        {Json::array({"c", "d"}), "user-1", R"("d")"}, // 0.685
        {Json(), "user-3", R"("a")"},
        {Json::array(), "user-3", R"("none")"}, // an empty list still wins: nobody is placed
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.contextual.dump() + " " + c.id);
        Json rule{{"key", "k"}, {"variations", {"a", "b"}}};
        rule["contextualVariations"] = c.contextual;
        const Json payload{
            {"features", {{"exp", {{"defaultValue", "none"}, {"rules", Json::array({rule})}}}}}};
        const auto features = FeatureSet::fromPayload(payload);
        EXPECT_EQ(features.value(u"exp"_s, Json{{"id", c.id}}), Json::parse(c.value));
    }
}

// The groups have to reach a rule's own condition and also its conditions on a parent feature. For
// "child" the parent "beta" is evaluated first and its result is offered as the attribute "value":
// user-3 is a tester, so beta is true, true is in the group "on", and the child is on.
TEST(FeatureSetTest, SavedGroupsOfThePayloadTargetRules)
{
    const auto features = FeatureSet::fromPayload(Json::parse(R"({
        "features": {
            "beta": {"defaultValue": false, "rules": [
                {"condition": {"id": {"$inGroup": "testers"}}, "force": true}]},
            "not-beta": {"defaultValue": false, "rules": [
                {"condition": {"id": {"$notInGroup": "testers"}}, "force": true}]},
            "ukrainian": {"defaultValue": false, "rules": [
                {"condition": {"$savedGroup": "uk"}, "force": true}]},
            "child": {"defaultValue": false, "rules": [
                {"parentConditions": [{"id": "beta",
                                       "condition": {"value": {"$inGroup": "on"}}}],
                 "force": true}]}},
        "savedGroups": {"testers": ["user-3", "user-5"], "on": [true],
                        "uk": {"appLanguage": "uk"}}})"));

    const Json tester{{"id", "user-3"}, {"appLanguage", "uk"}};
    const Json other{{"id", "user-4"}, {"appLanguage", "de"}};
    EXPECT_TRUE(features.isOn(u"beta"_s, tester));
    EXPECT_FALSE(features.isOn(u"beta"_s, other));
    EXPECT_FALSE(features.isOn(u"not-beta"_s, tester));
    EXPECT_TRUE(features.isOn(u"not-beta"_s, other));
    EXPECT_TRUE(features.isOn(u"ukrainian"_s, tester));
    EXPECT_FALSE(features.isOn(u"ukrainian"_s, other));
    EXPECT_TRUE(features.isOn(u"child"_s, tester));
    EXPECT_FALSE(features.isOn(u"child"_s, other));

    // Groups of another shape count as none.
    const auto noGroups = FeatureSet::fromPayload(Json::parse(R"({
        "features": {"beta": {"defaultValue": false, "rules": [
            {"condition": {"id": {"$inGroup": "testers"}}, "force": true}]}},
        "savedGroups": ["user-3"]})"));
    // user-3 is in that list, but a list has no named groups, so "testers" is unknown, counts as
    // empty and the rule does not match.
    EXPECT_FALSE(noGroups.isOn(u"beta"_s, tester));
}

// An experiment limited by a hash filter, with its own seed, hash version 2, explicit ranges
// (one covering nobody's variation) and a passthrough variation.
TEST(FeatureSetTest, ExperimentFiltersRangesAndPassthrough)
{
    // The filter decides first whether a user takes part, then the ranges choose the variation,
    // and last its meta decides whether the value is used. The ranges stop at 0.6, so user-2 at
    // 0.7625 passes the filter and still gets no variation.
    const auto features = FeatureSet::fromPayload(Json::parse(R"({"features": {"exp-b": {
        "defaultValue": "none",
        "rules": [{"variations": ["a", "b", "c"], "seed": "s2", "hashVersion": 2,
                   "ranges": [[0, 0.2], [0.2, 0.5], [0.5, 0.6]],
                   "filters": [{"seed": "f", "ranges": [[0, 0.5]]}],
                   "meta": [{}, {"passthrough": true}, {}]}]}}})"));
    using Assignments = std::vector<ExperimentAssignment>;

    const struct
    {
        const char *id;
        const char *value;
        // A passthrough variation is reported although the value falls to the default, so user-4
        // and user-2 both get "none" but differ here.
        Assignments experiments;
    } cases[] = {
        // filter: hash 2 of "f" + id; variation: hash 2 of "s2" + id
        {"user-3", R"("a")", Assignments{{u"exp-b"_s, 0}}},    // filter 0.1044, 0.1765
        {"user-4", R"("none")", Assignments{{u"exp-b"_s, 1}}}, // 0.2239, 0.2531: passthrough
        {"user-1", R"("c")", Assignments{{u"exp-b"_s, 2}}},    // 0.0812, 0.5939
        {"user-2", R"("none")", Assignments{}},                // 0.0892, 0.7625: no range
        {"user-6", R"("none")", Assignments{}},                // 0.9897: filtered out
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const FeatureEvaluation evaluation = features.evaluate(u"exp-b"_s, Json{{"id", c.id}});
        EXPECT_EQ(evaluation.value, Json::parse(c.value));
        EXPECT_EQ(evaluation.experiments, c.experiments);
    }
}

// Reads the payload that kRuleCases is written for. If the file can't be opened, Json::parse
// throws on the empty input, so a wrong path ends the test instead of giving no rules.
Json rulesPayload()
{
    std::ifstream in(std::string(DAZZ_TEST_DATA) + "/feature_flags_rules.json");
    return Json::parse(in);
}

// The fields are filled by position, so two neighbouring texts swapped would still compile. http
// may be null where only attributes are built from the result and nothing is sent.
FeatureFlagsEnvironment environmentFor(HttpClient *http, QString apiHost, QString version)
{
    return {http,
            std::move(apiHost),
            u"sdk-dazz-local"_s,
            std::move(version),
            u"125"_s,
            {},
            u"de"_s,
            {}};
}

struct RuleCase
{
    const char *feature;
    const char *uid;
    const char *version;
    bool guest;
    // Parsed before it is compared, so 0, false and null stay distinct in the direct test; over
    // HTTP only its truthiness counts.
    const char *value; // JSON
};

// The answers of data/feature_flags_rules.json. Hash values are noted as "seed + id, version".
constexpr RuleCase kRuleCases[] = {
    // Force when the version is at least 2.0.0, for coverage 0.5 ("force-coverage", 1).
    {"force-coverage", "user-4", "2.1.0", false, "true"},       // 0.263
    {"force-coverage", "user-4", "10.0.0", false, "true"},      // 10 > 2, not "1" < "2"
    {"force-coverage", "user-11", "2.0.0", false, "true"},      // 0.251
    {"force-coverage", "user-4", "2.0.0-beta", false, "false"}, // a pre-release is below it
    {"force-coverage", "user-2", "2.1.0", false, "false"},      // 0.933
    {"old-versions-off", "user-1", "1.9.1", false, "false"},
    {"old-versions-off", "user-1", "1.10.0", false, "true"},
    {"old-versions-off", "user-1", "2.0.0-beta", false, "true"},
    // Coverage 0.5 seeded "rollout", hashed by version 1 and by version 2.
    {"rollout-v1", "user-4", "2.1.0", false, "false"},  // 0.736
    {"rollout-v2", "user-4", "2.1.0", false, "true"},   // 0.3562
    {"rollout-v1", "user-3", "2.1.0", false, "true"},   // 0.287
    {"rollout-v2", "user-3", "2.1.0", false, "false"},  // 0.72
    {"rollout-v1", "user-11", "2.1.0", false, "true"},  // 0.5: a coverage holds its edge
    {"rollout-v2", "user-11", "2.1.0", false, "false"}, // 0.716
    // The range [0, 0.3) on "uid" wins over coverage 0 ("rollout-range", 1).
    {"rollout-range", "user-19", "2.1.0", false, "true"},  // 0.0
    {"rollout-range", "user-14", "2.1.0", false, "true"},  // 0.029
    {"rollout-range", "user-24", "2.1.0", false, "false"}, // 0.3
    {"rollout-range", "user-4", "2.1.0", false, "false"},  // 0.98
    // Namespace "__layout" [0, 0.6), then weights 0.5/0.25/0.25 ("kit-layout", 1).
    {"layout-experiment", "user-4", "2.1.0", false, "false"}, // namespace 0.611: default
    {"layout-experiment", "user-3", "2.1.0", false, "0"},     // 0.566, 0.083
    {"layout-experiment", "user-9", "2.1.0", false, "1"},     // 0.036, 0.581
    {"layout-experiment", "user-2", "2.1.0", false, "2"},     // 0.433, 0.792
    // Prerequisites: "parent" is on for signed-in users who are not guests.
    {"parent", "user-1", "2.1.0", false, "true"},
    {"parent", "user-1", "2.1.0", true, "false"},
    {"gated-child", "user-1", "2.1.0", false, R"("gated")"},
    {"gated-child", "user-1", "2.1.0", true, "null"}, // the gate switches it off
    {"soft-child", "user-1", "2.1.0", false, "false"},
    {"soft-child", "user-1", "2.1.0", true, "true"}, // the rule is skipped
    {"cycle-a", "user-1", "2.1.0", false, "null"},
    {"cycle-b", "user-1", "2.1.0", false, "null"},
    {"default-only", "user-1", "2.1.0", false, R"("blue")"},
    {"default-only", "user-1", "2.1.0", true, R"("blue")"},
};

// The attributes come from flagAttributes and not from hand-written JSON, so the names the rules
// refer to are checked as well. For user-9 in layout-experiment the namespace hash 0.036 is inside
// [0, 0.6), and 0.581 lies in [0.5, 0.75), the second range for the weights 0.5, 0.25 and 0.25, so
// the value is 1.
TEST(FeatureSetTest, RulesOfThePayloadFile)
{
    const auto features = FeatureSet::fromPayload(rulesPayload());
    for (const RuleCase &c : kRuleCases) {
        SCOPED_TRACE(std::string(c.feature) + " " + c.uid + " " + c.version
                     + (c.guest ? " guest" : ""));
        const Json attributes =
            flagAttributes(c.guest,
                           QString::fromUtf8(c.uid),
                           environmentFor(nullptr, {}, QString::fromUtf8(c.version)));
        EXPECT_EQ(features.value(QString::fromUtf8(c.feature), attributes), Json::parse(c.value));
    }
}

// A chosen language wins outright: "xx" is no app language and gives English without a look at the
// system's "de". The system language counts only when none was chosen.
TEST(FeatureFlagsLanguageTest, ChosenThenSystemLanguageElseEnglish)
{
    const struct
    {
        std::optional<QString> chosen;
        QString system;
        QString expected;
    } cases[] = {
        {std::nullopt, u"it"_s, u"en"_s},
        {std::nullopt, u"de"_s, u"de"_s},
        {u"uk"_s, u"de"_s, u"uk"_s},
        {u"xx"_s, u"de"_s, u"en"_s},
        {std::nullopt, u"iw"_s, u"en"_s}, // replaced by "he", not an app language
        {std::nullopt, u""_s, u"en"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen.value_or(u"-"_s).toStdString() + "/" + c.system.toStdString());
        EXPECT_EQ(flagLanguage(c.chosen, c.system), c.expected);
    }
}

// Answers every request only when released, so a test sees the state before the answer.
class GatedHttpClient final : public HttpClient
{
public:
    struct Awaiter // trivially destructible: g++ 12 may destroy a co_await temporary twice
    {
        GatedHttpClient *client;

        // Once the gate is open, later requests complete without suspending and need no second
        // release().
        bool await_ready() const noexcept { return client->m_released; }

        void await_suspend(std::coroutine_handle<> handle) const
        {
            client->m_waiting.push_back(handle);
        }

        void await_resume() const noexcept {}
    };

    // The address is recorded before the wait, so a test can see the request while its answer is
    // held back. The response is read after the wait, so it may still be changed until release().
    // Taking request by value keeps it in the coroutine's frame across the suspension.
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        requests.push_back(request.url.toString());
        co_await Awaiter{this};
        co_return response;
    }

    // The flag is set first, so a request sent by resumed code does not wait again. The list is
    // emptied before the loop, so a second call, such as the one in TearDown, finds no handle that
    // was already resumed.
    void release()
    {
        m_released = true;
        for (const auto waiting : std::exchange(m_waiting, {}))
            waiting.resume();
    }

    HttpResponse response;
    std::vector<QString> requests;

private:
    bool m_released = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

class FeatureFlagsTest : public ::testing::Test
{
protected:
    // Runs after the test body, when its local FeatureFlags are already destroyed, so requests
    // resumed here have to finish without their owner.
    void TearDown() override { m_http.release(); } // no coroutine is left suspended

    FeatureFlagsEnvironment environment(QString build = u"125"_s)
    {
        return {&m_http,
                u"http://127.0.0.1:9"_s,
                u"sdk-Pq7Rt2Wx9Zb4Nm6V"_s,
                u"2.4.0"_s,
                std::move(build),
                std::nullopt,
                u"de"_s,
                {}};
    }

    void answerWith(int status, const Json &body)
    {
        m_http.response.status = status;
        m_http.response.body = QByteArray::fromStdString(body.dump());
    }

    GatedHttpClient m_http;
};

// start() sends the request before it returns, so the address is recorded while the flag is still
// off. release() resumes the request on the spot, and changed is emitted before release() returns,
// which is why the count can be checked without running an event loop.
TEST_F(FeatureFlagsTest, OffUntilTheServiceAnswersThenNotified)
{
    answerWith(200, rolloutPayload({{"condition", {{"guest", false}}}, {"force", true}}));
    const auto flags = FeatureFlags::start(false, u"user-1"_s, environment());
    int notified = 0;
    QObject::connect(flags.get(), &FeatureFlags::changed, [&] { ++notified; });

    EXPECT_FALSE(flags->isOn(kStatsFlag));
    EXPECT_FALSE(flags->isReady());
    EXPECT_THAT(m_http.requests,
                ::testing::ElementsAre(u"http://127.0.0.1:9/api/features/sdk-Pq7Rt2Wx9Zb4Nm6V"_s));

    m_http.release();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(flags->isOn(kStatsFlag));
    EXPECT_FALSE(flags->isOn(kTagsFlag)); // unknown to the service
}

// Comparing the whole JSON text fixes names, types and order together. The build goes out as a
// number, and "1.5", which is no whole number, becomes 0 and not 1. The identity is sent twice, as
// uid and as id, the default hash attribute.
TEST_F(FeatureFlagsTest, SendsTheAttributesInOrder)
{
    const struct
    {
        bool guest;
        QString build;
        const char *expected;
    } cases[] = {
        {false,
         u"125"_s,
         R"({"uid":"u-9","device":"desktop","platform":"windows","appVersion":"2.4.0","appBuild":125,"guest":false,"appLanguage":"de","id":"u-9"})"},
        {true,
         u"1.5"_s,
         R"({"uid":"u-9","device":"desktop","platform":"windows","appVersion":"2.4.0","appBuild":0,"guest":true,"appLanguage":"de","id":"u-9"})"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.build.toStdString());
        const auto flags = FeatureFlags::start(c.guest, u"u-9"_s, environment(c.build));
        EXPECT_EQ(flags->attributes().dump(), c.expected);
    }
}

TEST_F(FeatureFlagsTest, DisposedBeforeTheAnswerNotifiesNobody)
{
    answerWith(200, rolloutPayload({{"force", true}}));
    const auto flags = FeatureFlags::start(false, u"user-1"_s, environment());
    int notified = 0;
    QObject::connect(flags.get(), &FeatureFlags::changed, [&] { ++notified; });
    flags->dispose();
    m_http.release();
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(flags->isOn(kStatsFlag));
}

// There is no value to compare: the resumed request has to notice that its FeatureFlags has gone
// and end without touching it.
TEST_F(FeatureFlagsTest, DestroyedBeforeTheAnswerIsSafe)
{
    answerWith(200, rolloutPayload({{"force", true}}));
    FeatureFlags::start(false, u"user-1"_s, environment()).reset();
    m_http.release();
}

// The report depends on the placement and not on the answer: user-3 is in variation 0, whose value
// makes the flag off, and is still reported. The name reported is kit-layout, not that of the
// feature. Asking again adds nothing, and the plain rollout asked last is no experiment.
TEST_F(FeatureFlagsTest, ExperimentViewedOncePerExperimentAndVariation)
{
    const struct
    {
        QString uid;
        std::vector<std::pair<QString, QString>> viewed;
    } cases[] = {
        {u"user-9"_s, {{u"kit-layout"_s, u"1"_s}}},
        {u"user-3"_s, {{u"kit-layout"_s, u"0"_s}}}, // assigned though its value is off
        {u"user-4"_s, {}},                          // outside the namespace
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.uid.toStdString());
        // Each row needs a client of its own, because an open gate can't be shut again and the row
        // also checks the time before the answer.
        GatedHttpClient http;
        http.response.status = 200;
        http.response.body = QByteArray::fromStdString(rulesPayload().dump());
        std::vector<std::pair<QString, QString>> viewed;
        auto env = environment();
        env.http = &http;
        env.experimentViewed = [&viewed](const QString &experiment, const QString &variation) {
            viewed.emplace_back(experiment, variation);
        };
        const auto flags = FeatureFlags::start(false, c.uid, env);
        EXPECT_FALSE(flags->isOn(u"layout-experiment"_s)); // nothing is assigned before the answer
        http.release();
        for (int i = 0; i < 2; ++i)
            static_cast<void>(flags->isOn(u"layout-experiment"_s));
        static_cast<void>(flags->isOn(u"rollout-v1"_s));
        EXPECT_EQ(viewed, c.viewed);
    }
}

// The steps build on each other: a refresh while the first request is open, a good one, a failed
// one and one after dispose(). The gate stays open after the first answer, so later refreshes
// complete at once.
TEST_F(FeatureFlagsTest, RefreshReplacesTheFeaturesAndNotifies)
{
    answerWith(200, rolloutPayload({{"force", true}}));
    const auto flags = FeatureFlags::start(false, u"user-1"_s, environment());
    int notified = 0;
    QObject::connect(flags.get(), &FeatureFlags::changed, [&] { ++notified; });

    runTask(flags->refresh()); // before the first answer there is nothing to refresh
    // Still just the request from start(). The refresh has to return without waiting for it, or
    // runTask would not come back while the gate is shut.
    EXPECT_EQ(m_http.requests.size(), 1u);
    m_http.release();
    ASSERT_EQ(notified, 1);
    EXPECT_TRUE(flags->isOn(kStatsFlag));

    answerWith(200, rolloutPayload({{"force", false}}));
    runTask(flags->refresh());
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(flags->isOn(kStatsFlag));

    LogCapture log;
    answerWith(503, Json::object());
    runTask(flags->refresh());
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(flags->isOn(kStatsFlag)); // the last answer still holds
    EXPECT_EQ(log.lines(LogLevel::Warning).size(), 1);

    flags->dispose();
    answerWith(200, rolloutPayload({{"force", true}}));
    runTask(flags->refresh());
    EXPECT_EQ(notified, 2);
    // The start, the good refresh and the failed one make three; the refreshes before the first
    // answer and after dispose() sent nothing.
    EXPECT_EQ(m_http.requests.size(), 3u);
}

// The rows fail at successive stages: the status, the parsing of the body and the shape of the
// payload. They must end alike, with one warning and no notification, since the flags were off
// before and still are.
TEST_F(FeatureFlagsTest, FailedAnswerLeavesEveryFlagOffWithAWarning)
{
    const struct
    {
        int status;
        QByteArray body;
    } cases[] = {{503, "{}"}, {200, "not json"}, {200, R"({"features": 3})"}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        GatedHttpClient http;
        http.response.status = c.status;
        http.response.body = c.body;
        auto env = environment();
        env.http = &http;
        LogCapture log;
        const auto flags = FeatureFlags::start(false, u"user-1"_s, env);
        int notified = 0;
        QObject::connect(flags.get(), &FeatureFlags::changed, [&] { ++notified; });
        http.release();
        EXPECT_EQ(notified, 0);
        EXPECT_FALSE(flags->isOn(kStatsFlag));
        const QStringList warnings = log.lines(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(
            warnings.front().startsWith(u"Feature flags unavailable, every flag is off: "_s))
            << warnings.front().toStdString();
    }
}

class FeatureFlagsBackendTest : public ::testing::Test
{
protected:
    FeatureSet fetch()
    {
        const auto response = runTask(
            m_client.send(HttpRequest::get(m_backend.url(u"/api/features/sdk-dazz-local"_s))));
        EXPECT_EQ(response.status, 200);
        return FeatureSet::fromPayload(response.json());
    }

    BackendFixture m_backend;
    FakeClock m_clock;
    QNetworkAccessManager m_network;
    // Built from m_network and m_clock, so it has to be declared after them and is destroyed
    // before them.
    NetworkHttpClient m_client{m_network, m_clock};
};

// No attributes are given, so a rollout rule would have nothing to hash and be skipped. Each flag
// has to be on by its default or by a rule that asks nothing about the user.
TEST_F(FeatureFlagsBackendTest, ServesEveryFlagOnByDefault)
{
    const auto features = fetch();
    for (const auto key : {kStatsFlag,
                           kTagsFlag,
                           kAbandonedStatusFlag,
                           kCanvasSizesFlag,
                           kCatalogueFlag,
                           kCollectionExportFlag,
                           kKitAutofillFlag,
                           kKitCheckFlag,
                           kLegendScanFlag,
                           kLegendSymbolsFlag,
                           kStickerSheetFlag}) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_TRUE(features.isOn(key.toString(), Json::object()));
    }
}

TEST_F(FeatureFlagsBackendTest, ServesThePayloadOfItsDataFolder)
{
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before fetch() asks for it.
    std::ofstream(m_backend.dataDir().toStdString() + "/feature_flags.json")
        << rolloutPayload({{"condition", {{"guest", true}}}, {"force", true}}).dump();
    const auto features = fetch();
    EXPECT_TRUE(features.isOn(kStatsFlag.toString(), Json{{"guest", true}}));
    EXPECT_FALSE(features.isOn(kStatsFlag.toString(), Json{{"guest", false}}));
    EXPECT_FALSE(features.isOn(kTagsFlag.toString(), Json::object()));
}

// Waits at most 20 seconds for the signal and gives false when the time runs out. The wait has to
// begin before the signal is emitted, which holds right after start(), as a network reply arrives
// only once the event loop runs. The caller keeps flags alive meanwhile.
QCoro::Task<bool> answered(FeatureFlags *flags)
{
    const auto signal = co_await qCoro(flags, &FeatureFlags::changed, std::chrono::seconds(20));
    co_return signal.has_value();
}

// Asks the same table through server, client and FeatureFlags. isOn gives only on or off, so the
// expected value is reduced by isTruthy: the variations 0, 1 and 2 become off, on and on, and null
// is off.
TEST_F(FeatureFlagsBackendTest, ThePayloadFileGivesTheTableAnswersOverHttp)
{
    // QFile::copy gives false when the target exists or can't be written. Without the copy the
    // rows would be asked of the payload served by default.
    ASSERT_TRUE(QFile::copy(
        (QString::fromUtf8(DAZZ_TEST_DATA) + QStringLiteral("/feature_flags_rules.json")),
        m_backend.dataDir() + u"/feature_flags.json"_s));
    for (const RuleCase &c : kRuleCases) {
        SCOPED_TRACE(std::string(c.feature) + " " + c.uid + " " + c.version
                     + (c.guest ? " guest" : ""));
        const auto flags = FeatureFlags::start(
            c.guest,
            QString::fromUtf8(c.uid),
            environmentFor(&m_client, m_backend.baseUrl(), QString::fromUtf8(c.version)));
        ASSERT_TRUE(runTask(answered(flags.get())));
        EXPECT_EQ(flags->isOn(QString::fromUtf8(c.feature)), isTruthy(Json::parse(c.value)));
    }
}

} // namespace
} // namespace dazz::test
