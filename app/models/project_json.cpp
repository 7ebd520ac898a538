/*
 * Converts kits and their sub-records between the C++ value types and an ordered JSON tree.
 * Writing runs through the toJson overloads, where a Project calls those of its parts; reading
 * starts at projectFromJson, which uses the key readers and one function per record type. Readers
 * report bad input by throwing JsonReadError through fail, and outer readers put the key or list
 * index in front of the message as it rises. Damage in plain fields, dates and strict lists fails
 * the whole kit, while colour flags, leftovers, tags and currency lose just the unreadable part.
 * The only shared state is the mutex-guarded set in reportDropped.
 */
#include "models/project_json.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include "models/currency.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"
#include "utils/utf8_text.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

// Binary subtype that marks a timestamp value in the JSON tree.
constexpr std::uint8_t kTimestampSubtype = 0x54;
// The range is half-open: the lower bound is a valid second, the end is the first invalid one.
// Timestamp::of and timestampFromJson both test it that way, so whatever the first produces the
// second accepts.
constexpr std::int64_t kMinTimestampSeconds = -62'135'596'800; // 0001-01-01T00:00:00Z
constexpr std::int64_t kEndTimestampSeconds = 253'402'300'800; // 10000-01-01T00:00:00Z

// Being noreturn lets value-returning readers end in a call to it without a return statement.
[[noreturn]] void fail(const QString &message)
{
    throw JsonReadError(message);
}

// The replace handler swaps malformed UTF-8 for the replacement character. With the default
// handler dump would throw its own exception, and this text is mostly built while another error is
// being reported.
QString jsonText(const Json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString keyName(const char *key)
{
    return QString::fromLatin1(key);
}

// The three texts go into one arg call, so a percent sequence inside the offending value is not
// taken for a placeholder.
[[noreturn]] void failKind(const char *key, const char *expected, const Json &value)
{
    fail(u"%1: expected %2, got %3"_s.arg(
        keyName(key), QString::fromLatin1(expected), jsonText(value)));
}

Json text(const QString &value)
{
    return value.toStdString();
}

// Absent becomes an explicit null, so the key is still written; the readers treat null and a
// missing key alike.
Json text(const std::optional<QString> &value)
{
    return value ? text(*value) : Json(nullptr);
}

Json number(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

// The auto parameter lets overload resolution pick the rawStringValue of the enumeration passed
// in.
Json name(auto value)
{
    return text(rawStringValue(value));
}

// The value under `key`, or nullptr when the key is missing or holds null.
const Json *valueAt(const Json &map, const char *key)
{
    // The pointer returned refers into `map`, so it must not outlive the map or a change to it. On
    // a value that is no object, find gives end and everything would look missing, which is why
    // the record readers call requireMap first.
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

void requireMap(const Json &value, const char *record)
{
    if (!value.is_object())
        fail(u"%1: expected a map, got %2"_s.arg(QString::fromLatin1(record), jsonText(value)));
}

std::optional<QString> optionalText(const Json &map, const char *key)
{
    const Json *value = valueAt(map, key);
    if (value == nullptr)
        return std::nullopt;
    // A wrong type is an error, not an absence: a number under a text key fails the read.
    if (!value->is_string())
        failKind(key, "a text", *value);
    return textFromUtf8(value->get_ref<const std::string &>());
}

// Only a missing or null value is refused here; an empty text passes.
QString requiredText(const Json &map, const char *key)
{
    auto value = optionalText(map, key);
    if (!value)
        fail(u"%1: required text missing"_s.arg(keyName(key)));
    // Moving the optional first moves the text out of it instead of copying it.
    return *std::move(value);
}

// Integers are accepted too and become doubles, so whole numbers above 2^53 may lose their last
// digits.
std::optional<double> optionalNumber(const Json &map, const char *key)
{
    const Json *value = valueAt(map, key);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_number())
        failKind(key, "a number", *value);
    return value->get<double>();
}

// `absent` stands in for a missing or null value alone; the numbers 0 and 1 and the text "true"
// are rejected.
bool boolean(const Json &map, const char *key, bool absent)
{
    const Json *value = valueAt(map, key);
    if (value == nullptr)
        return absent;
    if (!value->is_boolean())
        failKind(key, "a boolean", *value);
    return value->get<bool>();
}

// Uses the strict enumFromName rather than the builders' fromString, so an unknown name fails the
// read with the list of valid names instead of silently turning into a fallback.
template <typename E>
E enumValue(const Json &value, const char *key)
{
    if (!value.is_string())
        failKind(key, "a name", value);
    const QString text = QString::fromStdString(value.get<std::string>());
    const auto found = enumFromName<E>(text);
    if (!found) {
        fail(u"%1: invalid value \"%2\"; supported values: %3"_s.arg(
            keyName(key), text, enumNames<E>()));
    }
    return *found;
}

template <typename E>
E requiredEnum(const Json &map, const char *key)
{
    const Json *value = valueAt(map, key);
    if (value == nullptr)
        fail(u"%1: required value missing"_s.arg(keyName(key)));
    return enumValue<E>(*value, key);
}

// The default covers a missing or null value only. A name that is present but unknown still
// throws.
template <typename E>
E enumOr(const Json &map, const char *key, E absent)
{
    const Json *value = valueAt(map, key);
    return value == nullptr ? absent : enumValue<E>(*value, key);
}

// A number cut toward zero to a 64-bit integer, as sub-record dates and counts are read;
// nothing for null.
std::optional<std::int64_t> truncatedInteger(const Json &value, const char *key)
{
    if (value.is_null())
        return std::nullopt;
    // Must come before the signed test, because is_number_integer is also true for unsigned values
    // and get would then wrap one above the signed maximum into a negative number.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            failKind(key, "a 64-bit integer", value);
        return std::int64_t(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number_float())
        failKind(key, "a number", value);
    // Cuts 2.9 to 2 and -2.9 to -2. The range is checked on the result before the cast, since
    // converting NaN, infinity or an out-of-range double to an integer is undefined; -2^63 fits
    // exactly, so only values below it are refused.
    const double truncated = std::trunc(value.get<double>());
    // 2^63 itself does not fit; every double below it does.
    if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0
        || truncated < -9223372036854775808.0) {
        failKind(key, "a 64-bit integer", value);
    }
    return std::int64_t(truncated);
}

std::optional<std::int64_t> truncatedIntegerAt(const Json &map, const char *key)
{
    const Json *value = valueAt(map, key);
    return value == nullptr ? std::nullopt : truncatedInteger(*value, key);
}

LocalDateTime dateOfMilliseconds(std::int64_t milliseconds, const char *key)
{
    // Checked before the conversion, so an out-of-range number in the data surfaces as a read
    // error that names its key.
    if (milliseconds > LocalDateTime::kMaxMilliseconds
        || milliseconds < -LocalDateTime::kMaxMilliseconds) {
        fail(u"%1: %2 ms lies outside the range of dates"_s.arg(keyName(key)).arg(milliseconds));
    }
    return LocalDateTime::fromMillisecondsSinceEpoch(milliseconds);
}

std::optional<LocalDateTime> optionalMillisDate(const Json &value, const char *key)
{
    const auto milliseconds = truncatedInteger(value, key);
    if (!milliseconds)
        return std::nullopt;
    return dateOfMilliseconds(*milliseconds, key);
}

std::optional<LocalDateTime> optionalMillisDateAt(const Json &map, const char *key)
{
    const Json *value = valueAt(map, key);
    return value == nullptr ? std::nullopt : optionalMillisDate(*value, key);
}

// Only a missing or null date takes the default-constructed LocalDateTime; a text or an
// out-of-range number still throws.
LocalDateTime millisDateOrEpoch(const Json &map, const char *key)
{
    return optionalMillisDateAt(map, key).value_or(LocalDateTime());
}

std::optional<LocalDateTime> statusDate(const Json &map, const char *key)
{
    const Json *value = valueAt(map, key);
    if (value == nullptr)
        return std::nullopt;
    // The converter does not know which key it is reading, so the key is added here, giving for
    // example: dateStarted: not an ISO-8601 date-time: "abc".
    try {
        return DateTimeConverterTimestamp::fromJson(*value);
    } catch (const JsonReadError &e) {
        fail(keyName(key) + u": "_s + e.message());
    }
}

// Strict counterpart of colourIssuesFromJson: one unreadable element throws and loses the whole
// list, and with it the kit. A missing or null list reads as empty.
template <typename T>
QList<T> recordList(const Json &map, const char *key, T (*read)(const Json &))
{
    const Json *value = valueAt(map, key);
    if (value == nullptr)
        return {};
    if (!value->is_array())
        failKind(key, "a list", *value);
    QList<T> records;
    records.reserve(qsizetype(value->size()));
    for (std::size_t i = 0; i < value->size(); ++i) {
        try {
            records.append(read((*value)[i]));
        } catch (const JsonReadError &e) {
            // The index counts from 0, so a third session without an id gives "workLogRecords[2]:
            // recordId: required text missing". The inner message is appended after arg has run,
            // so percent signs in it stay as they are.
            fail(u"%1[%2]: "_s.arg(keyName(key)).arg(i) + e.message());
        }
    }
    return records;
}

template <typename T>
Json recordListJson(const QList<T> &records)
{
    // Starting from an array makes an empty list come out as [], where a default Json would be
    // null.
    Json list = Json::array();
    for (const T &record : records)
        list.push_back(toJson(record));
    return list;
}

// Logs a sub-record the reader drops, and reports each distinct one once: the watch queries
// read the same rows again on every change, and a dropped record must not go unnoticed on a
// device whose release build logs nothing.
void reportDropped(const QString &line, const QString &reason)
{
    // Logged on each call; only the report to the crash reporter below is limited to distinct
    // lines.
    logger().error(line);
    static QMutex mutex;
    static QSet<QString> reported;
    constexpr qsizetype kMaxReported = 1000;
    {
        // The inner block ends the lock before recordError runs, so other threads do not wait on
        // the reporter.
        const QMutexLocker lock(&mutex);
        // `line` holds the record's JSON and the error, so a record counts as new again once its
        // content changes. The cap bounds the memory of the set: after 1000 distinct lines nothing
        // further is reported until the process restarts.
        if (reported.contains(line) || reported.size() >= kMaxReported)
            return;
        reported.insert(line);
    }
    crashReporter()->recordError(line, QString(), reason);
}

} // namespace

QString JsonReadError::typeName() const
{
    return u"JsonReadError"_s;
}

// Splits microseconds into whole seconds and a fraction that is never negative. Division cuts
// toward zero, so dates before 1970 need the correction: -1 µs gives 0 and -1, then becomes second
// -1 with 999,999 µs, stored as 999,999,000 ns.
Timestamp Timestamp::of(const LocalDateTime &date)
{
    const std::int64_t micros = date.microsecondsSinceEpoch();
    std::int64_t seconds = micros / 1'000'000;
    std::int64_t rest = micros % 1'000'000;
    if (rest < 0) {
        seconds -= 1;
        rest += 1'000'000;
    }
    // Tested after the correction, which can move a date one second lower. The error thrown is
    // DateRangeError, not JsonReadError, so it reaches whoever is writing a kit.
    if (seconds < kMinTimestampSeconds || seconds >= kEndTimestampSeconds) {
        throw DateRangeError(
            u"a timestamp holds the years 1 to 9999, not %1"_s.arg(formatIso8601Utc(date)));
    }
    return Timestamp{seconds, std::int32_t(rest * 1000)};
}

LocalDateTime Timestamp::toLocalDateTime() const
{
    // Reverses `of`: second -1 with 999,999,000 ns gives -1,000,000 + 999,999 = -1 µs. Digits
    // finer than a microsecond are cut. Within the permitted years the product stays far below the
    // 64-bit limit.
    return LocalDateTime::fromMicrosecondsSinceEpoch(seconds * 1'000'000 + nanoseconds / 1000);
}

Json timestampToJson(const Timestamp &timestamp)
{
    // The layout is 8 bytes of seconds followed by 4 of nanoseconds, in the machine's byte order.
    // Copying the fields one by one keeps struct padding out of the value; timestampFromJson must
    // use the same offsets.
    std::vector<std::uint8_t> bytes(12);
    std::memcpy(bytes.data(), &timestamp.seconds, 8);
    std::memcpy(bytes.data() + 8, &timestamp.nanoseconds, 4);
    return Json::binary(std::move(bytes), kTimestampSubtype);
}

// Gives nothing, rather than throwing, for any value that is not a well-formed timestamp, so the
// caller can try other date forms.
std::optional<Timestamp> timestampFromJson(const Json &value)
{
    if (!value.is_binary())
        return std::nullopt;
    const auto &binary = value.get_binary();
    // The size test has to precede the copies below, which read exactly 12 bytes.
    if (!binary.has_subtype() || binary.subtype() != kTimestampSubtype || binary.size() != 12)
        return std::nullopt;
    Timestamp timestamp;
    std::memcpy(&timestamp.seconds, binary.data(), 8);
    std::memcpy(&timestamp.nanoseconds, binary.data() + 8, 4);
    // The bytes may hold any bit pattern, so the ranges that `of` guarantees are checked again;
    // nanoseconds are signed and can come out negative.
    if (timestamp.seconds < kMinTimestampSeconds || timestamp.seconds >= kEndTimestampSeconds
        || timestamp.nanoseconds < 0 || timestamp.nanoseconds > 999'999'999) {
        return std::nullopt;
    }
    return timestamp;
}

Json DateTimeConverterTimestamp::toJson(const std::optional<LocalDateTime> &date)
{
    return date ? timestampToJson(Timestamp::of(*date)) : Json(nullptr);
}

// Accepts null, a binary timestamp, an ISO-8601 text or an integer of milliseconds. Fractional
// numbers are refused, unlike in DateTimeConverterInt, which cuts them. A binary value that fails
// timestampFromJson falls through to the final error.
std::optional<LocalDateTime> DateTimeConverterTimestamp::fromJson(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (const auto timestamp = timestampFromJson(value))
        return timestamp->toLocalDateTime();
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        auto date = parseIso8601(text);
        if (!date)
            fail(u"not an ISO-8601 date-time: \"%1\""_s.arg(text));
        return date;
    }
    // The dereference has a value because null returned at the top, and that is the one input for
    // which truncatedInteger gives nothing.
    if (value.is_number_integer())
        return dateOfMilliseconds(*truncatedInteger(value, "date"), "date");
    fail(u"Invalid argument (json): Unsupported date representation: "_s + jsonText(value));
}

// Works in whole milliseconds, so unlike the timestamp form it does not carry a date's
// microseconds.
Json DateTimeConverterInt::toJson(const std::optional<LocalDateTime> &date)
{
    return date ? Json(date->millisecondsSinceEpoch()) : Json(nullptr);
}

std::optional<LocalDateTime> DateTimeConverterInt::fromJson(const Json &value)
{
    return optionalMillisDate(value, "date");
}

Json DateTimeConverterIntWithDefault::toJson(const LocalDateTime &date)
{
    return date.millisecondsSinceEpoch();
}

LocalDateTime DateTimeConverterIntWithDefault::fromJson(const Json &value)
{
    // Only null takes the default date; any other unreadable value throws inside
    // DateTimeConverterInt.
    return DateTimeConverterInt::fromJson(value).value_or(LocalDateTime());
}

Json DurationConverterMillis::toJson(Duration duration)
{
    // Drops the part below a millisecond: a count of 1,999 is written as 1.
    return std::int64_t(duration.count() / 1000);
}

std::optional<Duration> DurationConverterMillis::fromJson(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    // Largest count of milliseconds that can be multiplied by 1000 within 64 bits. The return
    // converts to the finer Duration, which does that multiplication.
    constexpr std::int64_t kMaxMillis = std::numeric_limits<std::int64_t>::max() / 1000;
    if (value.is_number_integer()) {
        const std::int64_t millis = *truncatedInteger(value, "activeDurationMs");
        if (millis > kMaxMillis || millis < -kMaxMillis)
            failKind("activeDurationMs", "a duration", value);
        return std::chrono::milliseconds(millis);
    }
    if (!value.is_number())
        failKind("activeDurationMs", "a number", value);
    // Fractions are rounded here, while dates and bag counts are cut: 2.5 ms reads as 3, and -2.5
    // as -3.
    const double rounded = std::round(value.get<double>()); // halves away from zero
    if (!std::isfinite(rounded) || std::abs(rounded) > double(kMaxMillis))
        failKind("activeDurationMs", "a duration", value);
    return std::chrono::milliseconds(std::int64_t(rounded));
}

// The order of the assignments is the order of the keys in the output, because ordered_json keeps
// insertion order. That goes for the other writers below as well.
Json toJson(const PictureDimensions &dimensions)
{
    Json map = Json::object();
    map["width"] = number(dimensions.width());
    map["height"] = number(dimensions.height());
    map["measureUnit"] = name(dimensions.measureUnit());
    return map;
}

Json toJson(const WorkLogRecord &record)
{
    Json map = Json::object();
    map["recordId"] = text(record.recordId());
    map["timeStarted"] = DateTimeConverterIntWithDefault::toJson(record.timeStarted());
    map["timeEnded"] = DateTimeConverterIntWithDefault::toJson(record.timeEnded());
    // Left out when absent instead of written as null. The reader takes both as no active
    // duration, meaning the whole span was worked.
    if (record.activeDuration())
        map["activeDurationMs"] = DurationConverterMillis::toJson(*record.activeDuration());
    return map;
}

Json toJson(const BagsRequiredRecord &record)
{
    Json map = Json::object();
    map["drillType"] = name(record.drillType());
    map["colorId"] = text(record.colorId());
    map["bagsRequired"] = record.bagsRequired();
    return map;
}

Json toJson(const BagsLeftRecord &record)
{
    Json map = Json::object();
    map["drillType"] = name(record.drillType());
    map["colorId"] = text(record.colorId());
    // Written as integers, whereas bagsRequired above is a double and can hold a fraction.
    map["fullLeft"] = record.fullLeft();
    map["partialLeft"] = record.partialLeft();
    return map;
}

Json toJson(const ProgressImageRecord &record)
{
    Json map = Json::object();
    map["imageUrl"] = text(record.imageUrl());
    map["title"] = text(record.title());
    // An absent upload date is written as null, so this record has the same keys each time.
    map["dateUploaded"] = DateTimeConverterInt::toJson(record.dateUploaded());
    return map;
}

Json toJson(const ColourIssue &issue)
{
    Json map = Json::object();
    map["colorId"] = text(issue.colorId());
    map["issue"] = name(issue.issue());
    // bagsShort, resolvedAt and resolvedBy appear only when set, so an open flag has no resolvedAt
    // key.
    if (issue.bagsShort())
        map["bagsShort"] = *issue.bagsShort();
    map["flaggedAt"] = DateTimeConverterIntWithDefault::toJson(issue.flaggedAt());
    if (issue.resolvedAt())
        map["resolvedAt"] = DateTimeConverterInt::toJson(issue.resolvedAt());
    if (issue.resolvedBy())
        map["resolvedBy"] = name(*issue.resolvedBy());
    return map;
}

Json toJson(const ProjectLeftovers &leftovers)
{
    // Starts as an object so that leftovers without colours write {}. Entries go in by order of
    // entry, which reading back through BagsByColour::set keeps.
    Json bags = Json::object();
    for (const auto &[colorId, count] : leftovers.bags().entries())
        bags[colorId.toStdString()] = count;
    Json map = Json::object();
    map["addedAt"] = DateTimeConverterIntWithDefault::toJson(leftovers.addedAt());
    map["drillType"] = name(leftovers.drillType());
    map["bags"] = std::move(bags);
    return map;
}

// The keys must match those projectFromJson reads. The worked spans are not written, because they
// are derived from the work log.
Json toJson(const Project &p)
{
    Json map = Json::object();
    map["documentID"] = text(p.documentID());
    map["imageUrl"] = text(p.imageUrl());
    map["projectName"] = text(p.projectName());
    map["isWishList"] = p.isWishList();
    map["dimensions"] = p.dimensions() ? toJson(*p.dimensions()) : Json(nullptr);
    map["obtainedFrom"] = text(p.obtainedFrom());
    map["obtainedFromUrl"] = text(p.obtainedFromUrl());
    map["artistName"] = text(p.artistName());
    map["cost"] = number(p.cost());
    map["shippingCost"] = number(p.shippingCost());
    map["taxCost"] = number(p.taxCost());
    map["numberOfColors"] = number(p.numberOfColors());
    map["numberOfDrills"] = number(p.numberOfDrills());
    map["drillType"] = name(p.drillType());
    map["fullOrPartialDrillType"] = name(p.fullOrPartialDrillType());
    map["status"] = name(p.status());
    // The five status dates use the binary timestamp form, while dates inside the sub-records are
    // integer milliseconds. A date outside the years 1 to 9999 makes the whole conversion throw
    // DateRangeError.
    map["dateOrdered"] = DateTimeConverterTimestamp::toJson(p.dateOrdered());
    map["dateReceived"] = DateTimeConverterTimestamp::toJson(p.dateReceived());
    map["dateStarted"] = DateTimeConverterTimestamp::toJson(p.dateStarted());
    map["dateFinished"] = DateTimeConverterTimestamp::toJson(p.dateFinished());
    map["dateAbandoned"] = DateTimeConverterTimestamp::toJson(p.dateAbandoned());
    map["priceSold"] = number(p.priceSold());
    map["notes"] = text(p.notes());
    map["rating"] = p.rating();
    map["workLogRecords"] = recordListJson(p.workLogRecords());
    map["bagsRequired"] = recordListJson(p.bagsRequired());
    map["bagsLeft"] = recordListJson(p.bagsLeft());
    map["progressImages"] = recordListJson(p.progressImages());
    map["colourIssues"] = recordListJson(p.colourIssues());
    map["leftovers"] = p.leftovers() ? toJson(*p.leftovers()) : Json(nullptr);
    Json tags = Json::array();
    for (const QString &tag : p.tags())
        tags.push_back(tag.toStdString());
    map["tags"] = std::move(tags);
    map["currency"] = text(p.currency());
    return map;
}

// A missing unit reads as Cm, but an unknown unit name fails, and through projectFromJson fails
// the kit.
PictureDimensions pictureDimensionsFromJson(const Json &map)
{
    requireMap(map, "PictureDimensions");
    return PictureDimensions(optionalNumber(map, "width"),
                             optionalNumber(map, "height"),
                             enumOr(map, "measureUnit", SizeMeasureUnit::Cm));
}

// Only recordId is required; missing times take the default date.
WorkLogRecord workLogRecordFromJson(const Json &map)
{
    requireMap(map, "WorkLogRecord");
    QString recordId = requiredText(map, "recordId");
    const LocalDateTime started = millisDateOrEpoch(map, "timeStarted");
    const LocalDateTime ended = millisDateOrEpoch(map, "timeEnded");
    // Fetched through valueAt because the converter takes the value itself, and a missing key has
    // none to pass.
    const Json *active = valueAt(map, "activeDurationMs");
    return {std::move(recordId),
            started,
            ended,
            active ? DurationConverterMillis::fromJson(*active) : std::nullopt};
}

BagsRequiredRecord bagsRequiredRecordFromJson(const Json &map)
{
    requireMap(map, "BagsRequiredRecord");
    // The drill type is required here, while bagsLeftRecordFromJson takes Square when it is
    // missing.
    const auto drillType = requiredEnum<DrillType>(map, "drillType");
    QString colorId = requiredText(map, "colorId");
    return {drillType, std::move(colorId), optionalNumber(map, "bagsRequired").value_or(0)};
}

BagsLeftRecord bagsLeftRecordFromJson(const Json &map)
{
    requireMap(map, "BagsLeftRecord");
    const auto drillType = enumOr(map, "drillType", DrillType::Square);
    QString colorId = requiredText(map, "colorId");
    return BagsLeftRecord(std::move(colorId),
                          drillType,
                          truncatedIntegerAt(map, "fullLeft").value_or(0),
                          truncatedIntegerAt(map, "partialLeft").value_or(0));
}

ProgressImageRecord progressImageRecordFromJson(const Json &map)
{
    requireMap(map, "ProgressImageRecord");
    QString imageUrl = requiredText(map, "imageUrl");
    QString title = requiredText(map, "title");
    return {std::move(imageUrl), std::move(title), optionalMillisDateAt(map, "dateUploaded")};
}

ColourIssue colourIssueFromJson(const Json &map)
{
    requireMap(map, "ColourIssue");
    QString colorId = requiredText(map, "colorId");
    const auto issue = requiredEnum<ColourIssueType>(map, "issue");
    const auto bagsShort = optionalNumber(map, "bagsShort");
    const LocalDateTime flaggedAt = millisDateOrEpoch(map, "flaggedAt");
    const auto resolvedAt = optionalMillisDateAt(map, "resolvedAt");
    // An unknown resolution reads as none rather than losing the flag.
    std::optional<ColourIssueResolution> resolvedBy;
    // Looks the name up directly because enumValue would throw on an unknown one. Whether the flag
    // is open depends on resolvedAt alone, so a resolved flag stays resolved without its
    // resolution.
    if (const Json *value = valueAt(map, "resolvedBy"); value != nullptr && value->is_string()) {
        resolvedBy =
            enumFromName<ColourIssueResolution>(QString::fromStdString(value->get<std::string>()));
    }
    return {std::move(colorId), issue, flaggedAt, bagsShort, resolvedAt, resolvedBy};
}

ProjectLeftovers leftoversRecordFromJson(const Json &map)
{
    requireMap(map, "ProjectLeftovers");
    const LocalDateTime addedAt = millisDateOrEpoch(map, "addedAt");
    const auto drillType = requiredEnum<DrillType>(map, "drillType");
    BagsByColour bags;
    // Missing bags give an empty map, but a single count that is no number fails the whole record,
    // which projectLeftoversFromJson then drops.
    if (const Json *value = valueAt(map, "bags")) {
        if (!value->is_object())
            failKind("bags", "a map", *value);
        for (const auto &[colorId, count] : value->items()) {
            if (!count.is_number())
                failKind("bags", "numbers", *value);
            bags.set(QString::fromStdString(colorId), count.get<double>());
        }
    }
    return {addedAt, drillType, std::move(bags)};
}

// Lenient list: a value that is no array gives an empty list without a log line.
QList<ColourIssue> colourIssuesFromJson(const Json &value)
{
    QList<ColourIssue> issues;
    if (!value.is_array())
        return issues;
    for (const Json &element : value) {
        // The try sits inside the loop so that a bad flag costs only itself: of three flags with
        // an unreadable second one, the first and third are returned in order.
        try {
            issues.append(colourIssueFromJson(element));
        } catch (const Error &e) {
            reportDropped(u"Error parsing the colour flag "_s + jsonText(element) + u". Error: "_s
                              + e.toString(),
                          u"Unreadable colour flag skipped while reading a kit"_s);
        }
    }
    return issues;
}

// Any value that is not a map counts as no leftovers and is not reported; a map that cannot be
// read is reported and then treated the same, so the kit still loads.
std::optional<ProjectLeftovers> projectLeftoversFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    try {
        return leftoversRecordFromJson(value);
    } catch (const Error &e) {
        reportDropped(u"Error parsing the leftovers record "_s + jsonText(value) + u". Error: "_s
                          + e.toString(),
                      u"Unreadable leftovers record dropped while reading a kit"_s);
        return std::nullopt;
    }
}

// Elements that are not texts are skipped without a log line. The others keep their order, and
// duplicates stay.
QStringList projectTagsFromJson(const Json &value)
{
    QStringList tags;
    if (!value.is_array())
        return tags;
    for (const Json &element : value) {
        if (element.is_string())
            tags.append(textFromUtf8(element.get_ref<const std::string &>()));
    }
    return tags;
}

// Anything but a text that Currency::isCode accepts reads as absent, so the kit's amounts then
// follow the account's default currency.
std::optional<QString> projectCurrencyFromJson(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    QString code = QString::fromStdString(value.get<std::string>());
    if (!Currency::isCode(code))
        return std::nullopt;
    return code;
}

// Fills locals key by key and builds the Project at the end, so a throw on the way leaves no
// half-read kit.
Project projectFromJson(const Json &map)
{
    requireMap(map, "Project");
    // Read in field order: the first failure ends the read.
    auto documentID = optionalText(map, "documentID");
    auto imageUrl = optionalText(map, "imageUrl");
    auto projectName = optionalText(map, "projectName");
    const bool isWishList = boolean(map, "isWishList", false);
    std::optional<PictureDimensions> dimensions;
    if (const Json *value = valueAt(map, "dimensions")) {
        try {
            dimensions = pictureDimensionsFromJson(*value);
        } catch (const JsonReadError &e) {
            // The nested message already starts with its own key, so a bad width reads
            // "dimensions.width: expected a number, got ...".
            fail(u"dimensions."_s + e.message());
        }
    }
    auto obtainedFrom = optionalText(map, "obtainedFrom");
    auto obtainedFromUrl = optionalText(map, "obtainedFromUrl");
    auto artistName = optionalText(map, "artistName");
    const auto cost = optionalNumber(map, "cost");
    const auto shippingCost = optionalNumber(map, "shippingCost");
    const auto taxCost = optionalNumber(map, "taxCost");
    const auto numberOfColors = optionalNumber(map, "numberOfColors");
    const auto numberOfDrills = optionalNumber(map, "numberOfDrills");
    // These three have no default: they are the values each Project constructor asks for, and a
    // kit lacking one is refused.
    const auto drillType = requiredEnum<DrillType>(map, "drillType");
    const auto coverage = requiredEnum<FullOrPartialDrillType>(map, "fullOrPartialDrillType");
    const auto status = requiredEnum<ProjectStatusTypes>(map, "status");
    const auto dateOrdered = statusDate(map, "dateOrdered");
    const auto dateReceived = statusDate(map, "dateReceived");
    const auto dateStarted = statusDate(map, "dateStarted");
    const auto dateFinished = statusDate(map, "dateFinished");
    const auto dateAbandoned = statusDate(map, "dateAbandoned");
    const auto priceSold = optionalNumber(map, "priceSold");
    auto notes = optionalText(map, "notes");
    const double rating = optionalNumber(map, "rating").value_or(0);
    auto workLog = recordList(map, "workLogRecords", &workLogRecordFromJson);
    auto bagsRequired = recordList(map, "bagsRequired", &bagsRequiredRecordFromJson);
    auto bagsLeft = recordList(map, "bagsLeft", &bagsLeftRecordFromJson);
    auto progressImages = recordList(map, "progressImages", &progressImageRecordFromJson);
    // From here on damage no longer fails the kit; the helpers drop what they cannot read.
    const Json *issues = valueAt(map, "colourIssues");
    auto colourIssues = issues ? colourIssuesFromJson(*issues) : QList<ColourIssue>();
    const Json *leftoversValue = valueAt(map, "leftovers");
    auto leftovers = leftoversValue ? projectLeftoversFromJson(*leftoversValue) : std::nullopt;
    const Json *tagsValue = valueAt(map, "tags");
    auto tags = tagsValue ? projectTagsFromJson(*tagsValue) : QStringList();
    // A plain find is enough because projectCurrencyFromJson turns null into absent itself.
    const auto currencyValue = map.find("currency");
    auto currency =
        currencyValue != map.end() ? projectCurrencyFromJson(*currencyValue) : std::nullopt;

    // Designated initialisers must follow the field order of Project::Changes, so a new field goes
    // in at its declared place. An absent optional arrives as a given change that clears the
    // field, which equals the default of a new Project.
    return Project(drillType,
                   coverage,
                   status,
                   {
                       .documentID = std::move(documentID),
                       .imageUrl = std::move(imageUrl),
                       .projectName = std::move(projectName),
                       .isWishList = isWishList,
                       .dimensions = dimensions,
                       .obtainedFrom = std::move(obtainedFrom),
                       .obtainedFromUrl = std::move(obtainedFromUrl),
                       .artistName = std::move(artistName),
                       .cost = cost,
                       .shippingCost = shippingCost,
                       .taxCost = taxCost,
                       .numberOfColors = numberOfColors,
                       .numberOfDrills = numberOfDrills,
                       .dateOrdered = dateOrdered,
                       .dateReceived = dateReceived,
                       .dateStarted = dateStarted,
                       .dateFinished = dateFinished,
                       .dateAbandoned = dateAbandoned,
                       .priceSold = priceSold,
                       .notes = std::move(notes),
                       .rating = rating,
                       .workLogRecords = std::move(workLog),
                       .bagsRequired = std::move(bagsRequired),
                       .bagsLeft = std::move(bagsLeft),
                       .progressImages = std::move(progressImages),
                       .colourIssues = std::move(colourIssues),
                       .leftovers = std::move(leftovers),
                       .tags = std::move(tags),
                       .currency = std::move(currency),
                   });
}

} // namespace dazz
