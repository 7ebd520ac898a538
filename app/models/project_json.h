#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "models/project.h"
#include "utils/error.h"

namespace dazz {

// A JSON map that does not read as the record it should hold. The message names the key.
class JsonReadError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// The JSON form of the kit record and its sub-records: nlohmann::ordered_json maps whose keys
// equal the field names (one exception: WorkLogRecord's "activeDurationMs"), written in field
// order. Readers are strict and throw JsonReadError, except the tolerant list, leftovers,
// tags and currency readers below, which never throw.

// The timestamp value of the five status dates: whole seconds since the epoch, rounded down,
// and the nanoseconds within that second. In the JSON tree it is a binary value with its own
// subtype, so it can be told from every other kind (the row form turns it into ISO text).
struct Timestamp
{
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
    bool operator==(const Timestamp &) const = default;

    // Throws DateRangeError before the year 1 and from the year 10000 on.
    static Timestamp of(const LocalDateTime &date);
    LocalDateTime toLocalDateTime() const;
};

nlohmann::ordered_json timestampToJson(const Timestamp &timestamp);
// Nothing when the value is not a timestamp value.
std::optional<Timestamp> timestampFromJson(const nlohmann::ordered_json &value);

// The date and duration converters, named by what they are used for.
struct DateTimeConverterTimestamp // the status dates of a kit
{
    // Null for absent; throws DateRangeError outside the years 1 to 9999.
    static nlohmann::ordered_json toJson(const std::optional<LocalDateTime> &date);
    // Null, a timestamp value, ISO-8601 text (zone-less text is local time) or integer
    // milliseconds since the epoch; any other kind throws.
    static std::optional<LocalDateTime> fromJson(const nlohmann::ordered_json &value);
};

struct DateTimeConverterInt // optional dates inside sub-records
{
    // Milliseconds since the epoch, rounded down; null for absent.
    static nlohmann::ordered_json toJson(const std::optional<LocalDateTime> &date);
    // Null or integer milliseconds.
    static std::optional<LocalDateTime> fromJson(const nlohmann::ordered_json &value);
};

struct DateTimeConverterIntWithDefault // dates that sub-records always hold
{
    static nlohmann::ordered_json toJson(const LocalDateTime &date);
    // Null reads as the epoch.
    static LocalDateTime fromJson(const nlohmann::ordered_json &value);
};

struct DurationConverterMillis
{
    // Whole milliseconds, cut toward zero.
    static nlohmann::ordered_json toJson(Duration duration);
    // Any number, rounded to whole milliseconds with halves away from zero; null is absent.
    static std::optional<Duration> fromJson(const nlohmann::ordered_json &value);
};

// Writers. Only a kit's status dates can fail (DateRangeError, see Timestamp).
nlohmann::ordered_json toJson(const Project &project);
nlohmann::ordered_json toJson(const PictureDimensions &dimensions);
nlohmann::ordered_json toJson(const WorkLogRecord &record);
nlohmann::ordered_json toJson(const BagsRequiredRecord &record);
nlohmann::ordered_json toJson(const BagsLeftRecord &record);
nlohmann::ordered_json toJson(const ProgressImageRecord &record);
nlohmann::ordered_json toJson(const ColourIssue &issue);
nlohmann::ordered_json toJson(const ProjectLeftovers &leftovers);

// Strict readers; each throws JsonReadError (or DateRangeError) and returns no partial record.
Project projectFromJson(const nlohmann::ordered_json &map);
PictureDimensions pictureDimensionsFromJson(const nlohmann::ordered_json &map);
WorkLogRecord workLogRecordFromJson(const nlohmann::ordered_json &map);
BagsRequiredRecord bagsRequiredRecordFromJson(const nlohmann::ordered_json &map);
BagsLeftRecord bagsLeftRecordFromJson(const nlohmann::ordered_json &map);
ProgressImageRecord progressImageRecordFromJson(const nlohmann::ordered_json &map);
ColourIssue colourIssueFromJson(const nlohmann::ordered_json &map);
ProjectLeftovers leftoversRecordFromJson(const nlohmann::ordered_json &map);

// Tolerant readers, also used on single database columns. They never throw.
// Not a list gives an empty list silently; an element that does not read is logged and
// skipped, and reported once to the crash reporter.
QList<ColourIssue> colourIssuesFromJson(const nlohmann::ordered_json &value);
// Not a map gives nothing silently; a map that does not read is logged, reported once to the
// crash reporter, and gives nothing.
std::optional<ProjectLeftovers> projectLeftoversFromJson(const nlohmann::ordered_json &value);
// The text elements of a list, others dropped; anything else gives an empty list.
QStringList projectTagsFromJson(const nlohmann::ordered_json &value);
// The value when it is three capital letters A to Z (in the currency table or not).
std::optional<QString> projectCurrencyFromJson(const nlohmann::ordered_json &value);

} // namespace dazz
