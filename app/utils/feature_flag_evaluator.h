#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include <QString>

// The pieces of the flag service's evaluation that need no payload: hashing, bucketing and
// targeting conditions. They follow the service's published clients, which run on a JavaScript
// engine, so comparisons and text conversions behave as JavaScript's do. Pure; any thread.
namespace dazz {

// 32-bit FNV-1a over the UTF-16 code units of `text` (each unit folded in as one value).
std::uint32_t fnv1a32(const QString &text);

// Where `value` falls in [0, 1) for `seed`: version 1 is (fnv(value + seed) % 1000) / 1000,
// version 2 is (fnv(decimal text of fnv(seed + value)) % 10000) / 10000; none for another
// version.
std::optional<double> flagHash(const QString &seed, const QString &value, int version);

// A bucket [start, end) of the hash.
struct BucketRange
{
    double start = 0;
    double end = 0;

    bool contains(double n) const { return n >= start && n < end; }

    friend bool operator==(const BucketRange &, const BucketRange &) = default;
};

// The buckets of `count` variations: each variation's weight (equal weights when `weights`
// has another length or does not add up to 1 within 0.01) laid end to end, each bucket cut to
// `coverage` (clamped to [0, 1]) of its weight.
std::vector<BucketRange>
bucketRanges(int count, double coverage, const std::optional<std::vector<double>> &weights);

// The index of the first bucket that holds `n`, or -1.
int chooseVariation(double n, const std::vector<BucketRange> &ranges);

// A version text padded so that plain text order is version order: "v" prefix and build
// suffix dropped, numeric parts padded to five places, a release sorting above its
// pre-releases. A number is read as its text; anything else counts as "0".
QString paddedVersion(const nlohmann::ordered_json &version);

// The value as JavaScript's String() writes it ("null", "true", 12, 1.5, "a,b" for a list).
// Integers beyond 2^53 are written as the engine's doubles are (12345678901234567000).
QString scriptText(const nlohmann::ordered_json &value);

// Number(value): null 0, booleans 0 or 1, texts, lists and objects by their text (NaN when that
// is no number).
double scriptNumber(const nlohmann::ordered_json &value);

// JavaScript truthiness: false for null, false, 0, "" and NaN; true for lists and objects.
bool isTruthy(const nlohmann::ordered_json &value);

// flagHash() over the engine's `seed + value`: text when either side is text, a list or an
// object, else a number, which hashes as the empty text does (a number has no length). A null
// `seed` stands for an absent one (undefined).
std::optional<double>
flagHash(const nlohmann::ordered_json *seed, const nlohmann::ordered_json &value, int version);

// The published clients stop with a script error on some malformed payloads (reading a member
// of null, iterating a number); evaluation throws this there.
class ScriptFailure final : public std::exception
{
public:
    const char *what() const noexcept override { return "flag evaluation failed"; }
};

// Whether `attributes` satisfy a targeting condition: an object of attribute paths ("a.b"
// reaches into objects, "a.0" into lists, "a.length" is a list's length) to values or operator
// objects, plus $and, $or, $nor, $not and $savedGroup. `savedGroups` are the payload's groups:
// lists of values for $inGroup and $notInGroup, conditions for $savedGroup. A missing attribute
// counts as null; an unknown operator or an invalid pattern fails the condition. Operands of
// the wrong type are read as the published clients read them; throws ScriptFailure where those
// fail.
bool conditionHolds(const nlohmann::ordered_json &condition,
                    const nlohmann::ordered_json &attributes,
                    const nlohmann::ordered_json &savedGroups);

// The same without saved groups, and false where the above throws.
bool conditionHolds(const nlohmann::ordered_json &condition,
                    const nlohmann::ordered_json &attributes);

} // namespace dazz
