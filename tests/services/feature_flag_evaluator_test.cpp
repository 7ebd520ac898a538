/*
 * Checks the feature flag evaluator against tables of inputs and exact answers, from the smallest
 * part upwards. flagHash builds on fnv1a32, and chooseVariation looks such a number up in the
 * ranges made by bucketRanges. Version padding and script text come next, because conditions
 * compare versions and read numbers by those rules. The rest runs JSON conditions against
 * attributes with conditionHolds, which throws ScriptFailure when called with saved groups and
 * gives false for such a failure when called without them. Json keeps keys in the order written,
 * and the comparison of objects depends on that order.
 */
#include "utils/feature_flag_evaluator.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz::test {
namespace {

// Each UTF-16 code unit takes one xor with the whole unit and one multiplication, so "日本" is two
// steps where a hash over UTF-8 bytes would take six. For ASCII both readings agree: a change to
// bytes would keep "foobar" and break "Zoë".
TEST(FeatureFlagHashTest, Fnv1aOverUtf16CodeUnits)
{
    const struct
    {
        QString text;
        std::uint32_t hash;
    } cases[] = {
        {u""_s, 0x811c9dc5u},
        // By hand: (0x811c9dc5 ^ 0x61) = 0x811c9da4; times 0x01000193 = (0x811c9da4 << 24)
        // + 0x811c9da4 * 0x193 = 0xa4000000 + 0x400c292c (mod 2^32) = 0xe40c292c.
        {u"a"_s, 0xe40c292cu},
        {u"foobar"_s, 0xbf9cf968u},
        {u"user-42"_s, 0x026073abu},
        {u"Zoë"_s, 0x7907a397u},
        {u"Kateryna Шевченко"_s, 0x68d4b778u},
        {u"日本"_s, 0x5ffcbea4u},
        {u"😀"_s, 0xcb31c4b8u}, // a surrogate pair: two code units
        {u"naïve-ü-ß"_s, 0xa67da01du},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fnv1a32(c.text), c.hash);
    }
}

// Version 1 hashes value + seed and keeps the last three decimal digits. Version 2 hashes seed +
// value, writes that hash as decimal text, hashes the text and keeps four digits. For "user-3"
// this turns 208889314 into 0.314 and 1420934061 into 0.4061. The two versions join in opposite
// order, and swapping either would move users to other places.
TEST(FeatureFlagHashTest, VersionOneAndTwoPlaceValuesInTheUnitRange)
{
    const struct
    {
        QString seed;
        QString value;
        int version;
        // Empty for a version other than 1 or 2, as in the last two rows. That means there is no
        // number to place, which is not the same as 0.
        std::optional<double> n;
    } cases[] = {
        // By hand: fnv("") is the offset basis 2166136261; 2166136261 % 1000 = 261.
        {u""_s, u""_s, 1, 0.261},
        // By hand: fnv("a") = 3826002220 (above); 3826002220 % 1000 = 220.
        {u""_s, u"a"_s, 1, 0.22},
        // By hand: fnv("" + "") = 2166136261; fnv("2166136261") = 0x341f6371 = 874472305;
        // 874472305 % 10000 = 2305.
        {u""_s, u""_s, 2, 0.2305},
        // fnv("user-3dazzloom-stats") = 208889314; fnv("dazzloom-statsuser-3") = 2681030994,
        // fnv("2681030994") = 1420934061.
        {u"dazzloom-stats"_s, u"user-3"_s, 1, 0.314},
        {u"dazzloom-stats"_s, u"user-3"_s, 2, 0.4061},
        {u"dazzloom-stats"_s, u"user-42"_s, 1, 0.195},
        {u"dazzloom-stats"_s, u"user-42"_s, 2, 0.0456},
        {u""_s, u"a"_s, 2, 0.0216},
        {u"exp"_s, u"Zoë"_s, 1, 0.526},
        {u"exp"_s, u"Zoë"_s, 2, 0.1884},
        {u"exp"_s, u"Шевченко"_s, 1, 0.134},
        {u"exp"_s, u"Шевченко"_s, 2, 0.0939},
        {u"exp"_s, u"日本"_s, 1, 0.283},
        {u"exp"_s, u"日本"_s, 2, 0.6896},
        {u"exp"_s, u"😀"_s, 1, 0.655},
        {u"exp"_s, u"😀"_s, 2, 0.7506},
        {u"seed"_s, u"naïve-ü-ß"_s, 1, 0.292},
        {u"seed"_s, u"naïve-ü-ß"_s, 2, 0.0669},
        {u"exp"_s, u"Zoë"_s, 3, std::nullopt},
        {u"exp"_s, u"Zoë"_s, 0, std::nullopt},
    };

    for (const auto &c : cases) {
        const QString trace = c.seed + u'/' + c.value + u'/' + QString::number(c.version);
        SCOPED_TRACE(trace.toStdString());
        // Exact equality works because 314 divided by 1000 rounds to the same double as the
        // literal 0.314. Multiplying by 0.001 instead could differ in the last bit.
        EXPECT_EQ(flagHash(c.seed, c.value, c.version), c.n);
    }
}

// The engine's `seed + value`: text when either side is text, else a number, whose hash reads
// no units and is the offset basis (as for the empty text above).
TEST(FeatureFlagHashTest, SeedAndValueJoinAsTheEnginesPlus)
{
    // The same digit as number and as text: with 42 the number adds up to 47, while the text joins
    // to "425" and so has units to hash.
    const Json five(5);
    const Json text("5");

    const struct
    {
        // Null stands for an absent seed, which joins as the word "undefined" and still gives a
        // hash.
        const Json *seed;
        Json value;
        int version;
        double n;
    } cases[] = {
        {&five, Json("a"), 1, 0.139}, // fnv("a5")
        {&five, Json("a"), 2, 0.9441},
        {&text, Json(42), 1, 0.954}, // fnv("425")
        {&five, Json(42), 1, 0.261}, // 47: a number
        {&five, Json(42), 2, 0.2305},
        {&five, Json(true), 1, 0.261},
        {nullptr, Json("user-3"), 2, 0.8805}, // fnv("undefineduser-3")
    };

    for (const auto &c : cases) {
        SCOPED_TRACE((c.seed ? c.seed->dump() : std::string("undefined")) + " " + c.value.dump());
        EXPECT_EQ(flagHash(c.seed, c.value, c.version), c.n);
    }
}

// A range starts at the sum of the weights before it, and its length is its own weight times the
// coverage. Weights 0.8 and 0.2 with coverage 0.5 start at 0 and 0.8 and end at 0 + 0.4 and 0.8 +
// 0.1. Coverage moves only the ends, so raising it lets more users in without moving anyone to
// another variation.
TEST(FeatureFlagBucketTest, WeightsAndCoverageBecomeRanges)
{
    using Ranges = std::vector<BucketRange>;

    const struct
    {
        int count;
        double coverage;
        std::optional<std::vector<double>> weights;
        Ranges ranges;
    } cases[] = {
        {2, 1.0, std::nullopt, Ranges{{0, 0.5}, {0.5, 1}}},
        {2, 0.5, std::nullopt, Ranges{{0, 0.25}, {0.5, 0.75}}},
        {3, 1.0, std::vector<double>{0.5, 0.25, 0.25}, Ranges{{0, 0.5}, {0.5, 0.75}, {0.75, 1}}},
        {2, 0.5, std::vector<double>{0.8, 0.2}, Ranges{{0, 0.4}, {0.8, 0.9}}},
        // Weights that do not add up to 1, or of another count, fall back to equal ones.
        {2, 1.0, std::vector<double>{0.8, 0.8}, Ranges{{0, 0.5}, {0.5, 1}}},
        {2, 1.0, std::vector<double>{1.0}, Ranges{{0, 0.5}, {0.5, 1}}},
        // Coverage is clamped.
        {2, 7.0, std::nullopt, Ranges{{0, 0.5}, {0.5, 1}}},
        {2, -1.0, std::nullopt, Ranges{{0, 0}, {0.5, 0.5}}},
        {0, 1.0, std::nullopt, Ranges{}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(bucketRanges(c.count, c.coverage, c.weights), c.ranges);
    }
    const Ranges halves{{0, 0.5}, {0.5, 1}};
    EXPECT_EQ(chooseVariation(0.0, halves), 0);
    EXPECT_EQ(chooseVariation(0.5, halves), 1); // a range holds its start, not its end
    // -1 means no variation. A hash is a remainder divided by its modulus and stays below 1, so
    // leaving out the end of the last range loses no user.
    EXPECT_EQ(chooseVariation(1.0, halves), -1);
    // Coverage 0.5 leaves a gap after each range: 0.3 is past 0.25 and before 0.5.
    EXPECT_EQ(chooseVariation(0.3, Ranges{{0, 0.25}, {0.5, 0.75}}), -1);
}

// Versions become texts that sort character by character. Numeric parts are padded with spaces to
// five characters, so the 9 of 1.9.1 sorts before the 10 of 1.10.0, where bare digits would sort
// the other way. A three-part release ends in "~", which sorts after letters and puts 2.0.0 above
// 2.0.0-beta.
TEST(FeatureFlagVersionTest, PaddedVersionsSortAsVersions)
{
    EXPECT_EQ(paddedVersion(Json("1.9.1")), u"    1-    9-    1-~"_s);
    // The leading "v" and the part from "+" on are dropped, so build details don't affect the
    // order.
    EXPECT_EQ(paddedVersion(Json("v2.0.0-beta.2+build.7")), u"    2-    0-    0-beta-    2"_s);
    EXPECT_EQ(paddedVersion(Json(3)), u"    3"_s);
    // Null counts as version 0, so a missing attribute can still be ordered: this text is the
    // beginning of a padded 0.0.1 and sorts before it.
    EXPECT_EQ(paddedVersion(Json()), u"    0"_s);
    EXPECT_EQ(paddedVersion(Json("")), u"    0"_s);
}

// Conditions match against these texts, so a different digit here changes who a rule targets.
// Numbers are written out from 0.000001 up to just below 1e21 and get an exponent outside that
// range. 9007199254740993 is 2^53 + 1, which no double holds, so it ends in 992. Lists join their
// members with commas, null leaves its place empty and inner lists flatten.
TEST(FeatureFlagTextTest, ValuesReadAsTheScriptEngineWritesThem)
{
    const struct
    {
        Json value;
        QString text;
    } cases[] = {
        {Json(), u"null"_s},
        {Json(true), u"true"_s},
        {Json(125), u"125"_s},
        {Json(-3), u"-3"_s},
        {Json(1.5), u"1.5"_s},
        {Json(2.0), u"2"_s},
        {Json(1e21), u"1e+21"_s},
        {Json(1.5e-7), u"1.5e-7"_s},
        {Json(0.000001), u"0.000001"_s},
        // The engine holds every number as a double and writes its shortest digits.
        {Json(12345678901234567891u), u"12345678901234567000"_s},
        {Json(9007199254740993), u"9007199254740992"_s},
        {Json(1e20), u"100000000000000000000"_s},
        {Json(123456789.125), u"123456789.125"_s},
        {Json(0.1 + 0.2), u"0.30000000000000004"_s},
        {Json(-1.5e-7), u"-1.5e-7"_s},
        {Json(1.7976931348623157e308), u"1.7976931348623157e+308"_s},
        {Json("Zoë"), u"Zoë"_s},
        {Json::parse(R"(["a", null, 2, ["b", "c"]])"), u"a,,2,b,c"_s},
        {Json::object(), u"[object Object]"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(scriptText(c.value), c.text);
    }
}

// A plain value is compared after coercion, an operator such as $eq strictly, so "125" matches the
// number 125 only in the first way. A key with dots is a path through objects and list indexes.
// Ordering depends on both types: "125" against 13 asks whether 125 < 13 and fails, while against
// "13" the texts are compared, "2" is below "3", and it holds.
TEST(FeatureFlagConditionTest, EveryOperatorAsThePublishedClients)
{
    // Some attributes exist for one contrast: appBuild and build hold 125 as number and as text,
    // nothing is present but null, and line ends in a newline to show where "$" matches. The
    // blanks around hex are trimmed before 0x1f is read as 31.
    const Json attributes = Json::parse(R"({
        "id": "u1", "appVersion": "1.9.1", "next": "2.0.0-beta", "appBuild": 125,
        "build": "125", "guest": false, "appLanguage": "uk", "empty": "", "nothing": null,
        "ratio": 0.5, "name": "Zoë", "line": "uk\n", "hex": " 0x1f ",
        "tags": ["pro", "beta"], "scores": [3, 8, 0],
        "profile": {"tier": "pro", "since": 2021},
        "kits": [{"shop": "A", "count": 2}, {"shop": "B", "count": 0}]})");

    const struct
    {
        // The raw string saves escaping for C++, but JSON still needs its own: ^1\\.9 reaches the
        // pattern as ^1\.9.
        const char *condition;
        bool holds;
    } cases[] = {
        // Plain values: the attribute is coerced to the condition's type.
        {R"({"guest": false, "appLanguage": "uk"})", true},
        {R"({"guest": true})", false},
        {R"({"appBuild": "125"})", true},
        {R"({"build": 125})", true},
        {R"({"ratio": "0.5"})", true},
        {R"({"hex": 31})", true},
        {R"({"missing": "x"})", false},
        {R"({"missing": false})", false}, // a missing attribute is neither true nor false
        {R"({"missing": null})", true},
        {R"({"missing": 0})", true}, // Number(null) is 0 in the published clients
        {R"({"tags": ["pro", "beta"]})", true},
        {R"({"tags": ["beta", "pro"]})", false},
        {R"({"profile": {"tier": "pro", "since": 2021}})", true},
        {R"({"profile": {"since": 2021, "tier": "pro"}})", false},
        {R"({"profile.tier": "pro"})", true},
        {R"({"kits.1.shop": "B"})", true},
        {R"({"kits.01.shop": "B"})", false},
        {R"({"profile.tier.x": {"$exists": false}})", true},
        // $eq and $ne are strict.
        {R"({"appBuild": {"$eq": 125}})", true},
        {R"({"appBuild": {"$eq": "125"}})", false},
        {R"({"missing": {"$eq": null}})", true},
        {R"({"appLanguage": {"$ne": "de"}})", true},
        {R"({"missing": {"$ne": "x"}})", true},
        {R"({"tags": {"$eq": ["pro", "beta"]}})", false}, // a list is only ever itself
        // Ordering: texts by code units, anything else as numbers; NaN orders against nothing.
        {R"({"appBuild": {"$gt": 100, "$lt": 200}})", true},
        {R"({"appBuild": {"$gte": 125, "$lte": 125}})", true},
        {R"({"appBuild": {"$lt": 125}})", false},
        {R"({"appBuild": {"$gte": "125"}})", true},
        {R"({"appBuild": {"$gt": "1e2"}})", true},
        {R"({"build": {"$gt": "1e2"}})", false}, // two texts: "2" < "e"
        {R"({"build": {"$lt": "13"}})", true},
        {R"({"build": {"$lt": 13}})", false},
        {R"({"appLanguage": {"$gt": 5}})", false},
        {R"({"appLanguage": {"$lte": 5}})", false},
        {R"({"guest": {"$lt": 1}})", true},
        {R"({"missing": {"$lt": 5}})", true},
        {R"({"missing": {"$gt": 0}})", false},
        // Versions.
        {R"({"appVersion": {"$vlt": "1.10.0"}})", true},
        {R"({"appVersion": {"$vgt": "1.10.0"}})", false},
        {R"({"appVersion": {"$veq": "v1.9.1+build.7"}})", true},
        {R"({"appVersion": {"$vne": "1.9.1"}})", false},
        {R"({"appVersion": {"$vlte": "1.9.1", "$vgte": "1.9"}})", true},
        {R"({"next": {"$vlt": "2.0.0"}})", true},
        {R"({"next": {"$vgte": "2.0.0"}})", false},
        {R"({"next": {"$vgt": "2.0.0-alpha"}})", true},
        {R"({"missing": {"$vlt": "0.0.1"}})", true}, // a missing version counts as "0"
        // Lists.
        {R"({"appLanguage": {"$in": ["de", "uk"]}})", true},
        {R"({"appLanguage": {"$nin": ["de", "uk"]}})", false},
        {R"({"appLanguage": {"$in": "uk"}})", false},
        {R"({"appBuild": {"$in": ["125"]}})", false},
        {R"({"tags": {"$in": ["beta", "gold"]}})", true},
        {R"({"tags": {"$nin": ["beta"]}})", false},
        {R"({"tags": {"$nin": ["gold"]}})", true},
        {R"({"missing": {"$in": [null]}})", true},
        {R"({"tags": {"$size": 2}})", true},
        {R"({"tags": {"$size": {"$gt": 2}}})", false},
        {R"({"appLanguage": {"$size": 2}})", false},
        {R"({"tags": {"$all": ["beta", "pro"]}})", true},
        {R"({"tags": {"$all": ["pro", "gold"]}})", false},
        {R"({"scores": {"$all": [{"$gt": 7}, 3]}})", true},
        {R"({"appLanguage": {"$all": ["uk"]}})", false},
        {R"({"scores": {"$elemMatch": {"$gt": 5}}})", true},
        {R"({"scores": {"$elemMatch": {"$lt": 1}}})", true}, // 0 is tested like any other
        {R"({"kits": {"$elemMatch": {"shop": "B", "count": {"$gte": 0}}}})", true},
        {R"({"kits": {"$elemMatch": {"shop": "C"}}})", false},
        {R"({"appLanguage": {"$elemMatch": {"$eq": "uk"}}})", false},
        // Presence and type.
        {R"({"missing": {"$exists": false}})", true},
        {R"({"nothing": {"$exists": true}})", false},
        {R"({"empty": {"$exists": true}})", true},
        {R"({"tags": {"$type": "array"}})", true},
        {R"({"appBuild": {"$type": "number"}})", true},
        {R"({"build": {"$type": "number"}})", false},
        {R"({"profile": {"$type": "object"}})", true},
        {R"({"missing": {"$type": "null"}})", true},
        // Patterns, in ECMAScript's reading.
        {R"({"appVersion": {"$regex": "^1\\.9"}})", true},
        {R"({"appLanguage": {"$regex": "^(de|uk)$"}})", true},
        {R"({"appBuild": {"$regex": "^12"}})", true},
        {R"({"name": {"$regex": "\\u00eb$"}})", true},
        {R"({"line": {"$regex": "^uk$"}})", false}, // "$" is the very end
        {R"({"appLanguage": {"$regex": "[^]k"}})", true},
        {R"({"appLanguage": {"$regex": "(unclosed"}})", false},
        // Logic.
        {R"({"appLanguage": {"$not": {"$in": ["de"]}}})", true},
        {R"({"$not": {"guest": false}})", false},
        {R"({"$or": [{"guest": true}, {"appBuild": 125}]})", true},
        {R"({"$or": [{"guest": true}, {"appBuild": 1}]})", false},
        {R"({"$and": [{"guest": false}, {"appBuild": 1}]})", false},
        {R"({"$and": [{"guest": false}, {"appBuild": 125}]})", true},
        {R"({"$nor": [{"guest": true}, {"appBuild": 1}]})", true},
        {R"({"$nor": [{"guest": false}]})", false},
        {R"({"$or": []})", true},
        {R"({"$nor": []})", false},            // an empty list counts as one that holds
        {R"({"$or": {"guest": true}})", true}, // an object has no length: nothing to fail
        {R"({"appLanguage": {"$inGroup": "g"}})", false}, // no saved groups: an empty list
        {R"({})", true},
        {R"([])", true}, // a list has no entries to fail
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        // Called without saved groups, so $inGroup searches an empty list, and a condition that
        // fails to evaluate counts as false instead of throwing.
        EXPECT_EQ(conditionHolds(Json::parse(c.condition), attributes), c.holds);
    }
}

struct ConditionCase
{
    const char *condition;
    bool holds;
};

// Uses the form of conditionHolds that takes groups and throws. A condition that fails to evaluate
// therefore fails the test even in a row that expects false, and such conditions need a loop of
// their own with EXPECT_THROW. An empty object means no groups.
void expectConditions(const Json &attributes,
                      const Json &groups,
                      std::initializer_list<ConditionCase> cases)
{
    for (const ConditionCase &c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(conditionHolds(Json::parse(c.condition), attributes, groups), c.holds);
    }
}

// The operators ending in "i" lower the case of attribute and operand and then compare like their
// plain counterparts. Only texts are folded, and an object inside $alli is still evaluated as a
// condition. The position of a letter matters: ΟΔΟΣ becomes οδος with the final sigma, while οδοσ
// is lower case already and stays different from it.
TEST(FeatureFlagConditionTest, CaseInsensitiveOperatorsLowerBothSides)
{
    const Json attributes = Json::parse(R"({"appLanguage": "uk", "appBuild": 125,
        "name": "Zoë", "road": "ΟΔΟΣ", "sigma": "Σ", "tags": ["Pro", "beta"],
        "scores": [3, 8, 0]})");
    expectConditions(
        attributes,
        Json::object(),
        {
            {R"({"appLanguage": {"$ini": ["DE", "UK"]}})", true},
            {R"({"appLanguage": {"$nini": ["UK"]}})", false},
            {R"({"appLanguage": {"$nini": ["DE"]}})", true},
            {R"({"appLanguage": {"$ini": "uk"}})", false}, // no list: neither holds
            {R"({"appLanguage": {"$nini": "uk"}})", false},
            {R"({"appBuild": {"$ini": ["125"]}})", false}, // only texts are folded
            {R"({"tags": {"$ini": ["PRO"]}})", true},
            {R"({"name": {"$ini": ["ZOË"]}})", true},
            {R"({"road": {"$ini": ["οδος"]}})", true}, // a final capital sigma lowers to "ς"
            {R"({"road": {"$ini": ["οδοσ"]}})", false},
            {R"({"sigma": {"$ini": ["σ"]}})", true}, // a lone one to "σ"
            {R"({"tags": {"$alli": ["PRO", "BETA"]}})", true},
            {R"({"tags": {"$alli": ["pro", "gold"]}})", false},
            {R"({"tags": {"$all": ["pro"]}})", false},
            {R"({"scores": {"$alli": [{"$gt": 7}, 3]}})", true},
            {R"({"appLanguage": {"$alli": ["UK"]}})", false},
            {R"({"appLanguage": {"$regexi": "^UK$"}})", true},
            {R"({"appLanguage": {"$regex": "^UK$"}})", false},
            {R"({"name": {"$regexi": "^zoË$"}})", true},
        });
}

// The shape of a group decides which operator can use it: $inGroup and $notInGroup look for
// values, $savedGroup needs a condition. One group may refer to another: "both" holds because
// "ukrainian" holds and 125 is in "builds". An unknown name is an empty list for the first two and
// a condition that does not hold for $savedGroup.
TEST(FeatureFlagConditionTest, SavedGroupsComeFromThePayload)
{
    const Json attributes = Json::parse(R"({"appLanguage": "uk", "appBuild": 125, "build": "125",
                        "tags": ["gold", "de"]})");
    // word is a text, so "uk" is searched for inside it and found in "ukraine". loop refers to
    // itself and would never finish evaluating, so it has to end in a failure.
    const Json groups = Json::parse(R"({"languages": ["uk", "de"], "builds": [125, 126],
        "word": "ukraine", "ukrainian": {"appLanguage": "uk"},
        "both": {"$savedGroup": "ukrainian", "appBuild": {"$inGroup": "builds"}},
        "loop": {"$savedGroup": "loop"}})");
    expectConditions(
        attributes,
        groups,
        {
            {R"({"appLanguage": {"$inGroup": "languages"}})", true},
            {R"({"appLanguage": {"$notInGroup": "languages"}})", false},
            {R"({"tags": {"$inGroup": "languages"}})", true}, // a list attribute intersects
            {R"({"appLanguage": {"$inGroup": "missing"}})", false},
            {R"({"appLanguage": {"$notInGroup": "missing"}})", true},
            {R"({"appBuild": {"$inGroup": "builds"}})", true},
            {R"({"build": {"$inGroup": "builds"}})", false},    // strict: "125" is not 125
            {R"({"appLanguage": {"$inGroup": "word"}})", true}, // a text group is searched
            {R"({"$savedGroup": "ukrainian"})", true},
            {R"({"$savedGroup": "both"})", true},
            {R"({"$not": {"$savedGroup": "ukrainian"}})", false},
            {R"({"$savedGroup": "missing"})", false},
            {R"({"$savedGroup": "languages"})", false}, // a list of values is no condition
        });
    for (const char *failing :
         {R"({"appLanguage": {"$inGroup": "ukrainian"}})", R"({"$savedGroup": "loop"})"}) {
        SCOPED_TRACE(failing);
        EXPECT_THROW(conditionHolds(Json::parse(failing), attributes, groups), ScriptFailure);
        // Without groups both names are simply unknown, which gives false by the ordinary route
        // and not through a failure.
        EXPECT_FALSE(conditionHolds(Json::parse(failing), attributes));
    }
}

// A path may end in the length of a list: kits.0.shops.length goes to the first kit, then to its
// three shops, and gives 3. An object has such a member only when it holds one itself, as sized
// does, and the number can't be entered any further.
TEST(FeatureFlagConditionTest, LengthOfAListIsAPath)
{
    const Json attributes = Json::parse(R"({"tags": ["pro", "beta"], "none": [],
        "name": "Zoë", "profile": {"tier": "pro"}, "sized": {"length": 7},
        "kits": [{"shops": ["A", "B", "C"]}]})");
    expectConditions(
        attributes,
        Json::object(),
        {
            {R"({"tags.length": 2})", true},
            {R"({"tags.length": {"$gt": 1, "$type": "number"}})", true},
            {R"({"none.length": 0})", true},
            {R"({"kits.0.shops.length": 3})", true},
            {R"({"name.length": {"$exists": false}})", true}, // a text has no members here
            {R"({"profile.length": {"$exists": false}})", true},
            {R"({"sized.length": 7})", true},
            {R"({"tags.length.x": {"$exists": false}})", true},
        });
}

// 0, false and "" are falsy to a script but are tested all the same, while null is passed over
// before the condition is tried. That is why {"$exists": false}, which null would satisfy, finds
// nothing in [false, null]. In the $not row only "" can match, since "." needs a character.
TEST(FeatureFlagConditionTest, ElemMatchSkipsOnlyNullMembers)
{
    const Json attributes =
        Json::parse(R"({"scores": [3, 8, 0], "flags": [false, null], "names": ["", "a"]})");
    expectConditions(
        attributes,
        Json::object(),
        {
            {R"({"scores": {"$elemMatch": {"$eq": 0}}})", true},
            {R"({"flags": {"$elemMatch": {"$eq": false}}})", true},
            {R"({"flags": {"$elemMatch": {"$exists": false}}})", false}, // null is skipped
            {R"({"flags": {"$elemMatch": {"$eq": null}}})", false},
            {R"({"names": {"$elemMatch": {"$eq": ""}}})", true},
            {R"({"names": {"$elemMatch": {"$not": {"$regex": "."}}}})", true},
            {R"({"scores": {"$elemMatch": 5}})", true}, // a condition with no entries holds
        });
}

// The attribute is turned into text before matching, the pattern is not. So 125 matches the
// pattern "125", but a pattern given as the number 125 gives false although its text would be the
// same.
TEST(FeatureFlagConditionTest, PatternThatIsNoTextNeverMatches)
{
    const Json attributes =
        Json::parse(R"({"appBuild": 125, "tags": ["pro"], "guest": true, "nothing": null})");
    expectConditions(attributes,
                     Json::object(),
                     {
                         {R"({"appBuild": {"$regex": "125"}})", true},
                         {R"({"appBuild": {"$regex": 125}})", false},
                         {R"({"tags": {"$regex": ["pro"]}})", false},
                         {R"({"guest": {"$regex": true}})", false},
                         {R"({"nothing": {"$regex": null}})", false},
                         {R"({"nothing": {"$regexi": {"$eq": 1}}})", false},
                         {R"({"nothing": {"$regex": "^null$"}})", true},
                     });
}

// Comparisons must use the rounded double and not the 64-bit integer that the JSON parser keeps.
// At this size neighbouring doubles are 2048 apart, so the numbers ending in 890, 891 and 892 are
// one. Two texts are never converted, and there the last digit still counts.
TEST(FeatureFlagConditionTest, NumbersAreTheEnginesDoubles)
{
    const Json attributes = Json::parse(R"({"big": 12345678901234567891,
        "bigText": "12345678901234567891", "exact": 9007199254740993, "huge": 1e300,
        "bigList": [12345678901234567891]})");
    expectConditions(
        attributes,
        Json::object(),
        {
            {R"({"bigText": 12345678901234567890})", true}, // both round to the same double
            {R"({"bigText": {"$gt": 12345678901234567890}})", false},
            {R"({"bigText": {"$gt": "12345678901234567890"}})", true}, // two texts
            {R"({"big": "12345678901234567000"})", true},
            {R"({"big": "12345678901234567891"})", false},
            {R"({"big": {"$eq": 12345678901234567890}})", true},
            {R"({"big": {"$in": [12345678901234567892]}})", true},
            {R"({"big": {"$regex": "^12345678901234567000$"}})", true},
            {R"({"big": {"$veq": "12345678901234567000"}})", true},
            {R"({"exact": "9007199254740992"})", true},
            {R"({"exact": 9007199254740992})", true},
            {R"({"huge": "1e+300"})", true},
            {R"({"bigList": [12345678901234567892]})", true},
            {R"({"big": {"$lt": "1e400"}})", true}, // Number("1e400") is Infinity
        });
}

// Plain objects are compared by the text the engine writes for each side, so key order matters
// except where the engine itself changes it. {"b": 1, "1": 2} is written as {"1":2,"b":1} and
// matches in either order, but "a" and "b" swapped do not match. 2.0 and 2 are both written "2",
// while the number 1 and the text "1" differ.
TEST(FeatureFlagConditionTest, ObjectsEqualAsTheEngineWritesThem)
{
    // The engine writes integer-like keys first, in numeric order, then the rest as given.
    const Json attributes =
        Json::parse(R"({"obj": {"b": 1, "1": 2}, "nested": {"x": {"10": 1, "9": 2}},
                        "named": {"a": 1, "b": 2}})");
    expectConditions(attributes,
                     Json::object(),
                     {
                         {R"({"obj": {"1": 2, "b": 1}})", true},
                         {R"({"obj": {"b": 1, "1": 2}})", true},
                         {R"({"obj": {"1": 2.0, "b": 1}})", true},
                         {R"({"obj": {"b": 1}})", false},
                         {R"({"obj": {"01": 2, "b": 1}})", false}, // "01" is no index
                         {R"({"nested": {"x": {"9": 2, "10": 1}}})", true},
                         {R"({"nested": {"x": {"9": 2, "10": "1"}}})", false},
                         {R"({"named": {"b": 2, "a": 1}})", false},
                         {R"({"obj": {"$eq": {"1": 2, "b": 1}}})", false}, // === on objects: never
                     });
}

// What counts is how an operand looks to a script. Without a length it acts as an empty list, and
// a condition without entries holds, so $not of 5 or [] is false. Each character of a text is a
// condition on the attribute "0": "ab" asks for "a", then for "b", there is no such attribute, and
// $or is false.
TEST(FeatureFlagConditionTest, MalformedLogicalOperandsAsThePublishedClients)
{
    const Json attributes = Json::parse(R"({"guest": false, "appBuild": 125})");
    expectConditions(
        attributes,
        Json::object(),
        {
            {R"({"$or": {"guest": true}})", true}, // no length: counts as an empty list
            {R"({"$nor": {"guest": false}})", false},
            {R"({"$and": {"guest": true}})", true},
            {R"({"$or": 5})", true},
            {R"({"$or": ""})", true},
            {R"({"$or": "ab"})", false}, // each unit a condition on the attribute "0"
            {R"({"$and": [5]})", true},  // a number has no entries to fail
            {R"({"$not": 5})", false},
            {R"({"$not": "x"})", true},
            {R"({"$not": []})", false},
            {R"({"$or": [{"guest": true}], "appBuild": 125})", false}, // every key must hold
            {R"(5)", true},
        });
    // Null has neither entries nor a length to read, so evaluation fails on reaching it. In the
    // $nor row the first condition does not hold, as a missing x counts as 0 and not 1, and
    // evaluation goes on to the null.
    for (const char *failing : {R"({"$or": [null]})",
                                R"({"$not": null})",
                                R"({"$and": null})",
                                R"({"$nor": [{"x": 1}, null]})",
                                R"(null)",
                                R"({"guest": {"$elemMatch": null}, "x": [null]})"}) {
        SCOPED_TRACE(failing);
        const Json condition = Json::parse(failing);
        // guest is a list here so that $elemMatch has a member to test and reaches its null
        // operand; on a value that is no list it would just be false.
        const Json listAttributes = Json::parse(R"({"guest": [1]})");
        EXPECT_THROW(conditionHolds(condition, listAttributes, Json::object()), ScriptFailure);
        EXPECT_FALSE(conditionHolds(condition, listAttributes));
    }
}

} // namespace
} // namespace dazz::test
