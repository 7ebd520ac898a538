#pragma once

#include <cstdint>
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
QString scriptText(const nlohmann::ordered_json &value);

// JavaScript truthiness: false for null, false, 0, "" and NaN; true for lists and objects.
bool isTruthy(const nlohmann::ordered_json &value);

// Whether `attributes` satisfy a targeting condition: an object of attribute paths ("a.b"
// reaches into objects, "a.0" into lists) to values or operator objects, plus $and, $or, $nor
// and $not. A missing attribute counts as null. An unknown operator, a malformed operand or an
// invalid $regex pattern fails the condition.
bool conditionHolds(const nlohmann::ordered_json &condition,
                    const nlohmann::ordered_json &attributes);

} // namespace dazz
