/*
 * Checks how a project and its sub-records are read from JSON and written back. Tests start from a
 * minimal map or a full sample kit, change something, and compare the result with a value built
 * directly. Bad input has three outcomes that must stay apart: a JsonReadError for the whole read,
 * a part dropped with a log entry and a crash report, or a part dropped silently. The fixture
 * makes the last two visible by capturing the log and installing a recording crash reporter during
 * a test. It also sets the zone to Berlin, which some expected hours depend on.
 */
#include "models/project_json.h"

#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "log_capture.h"
#include "model_printers.h"
#include "sample_kits.h"
#include "time_zone.h"
#include "utils/crash_reporter.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

using test::fullKit;
using test::ms;

// Keeps reports in memory so that tests can count them and look inside. Both methods take the same
// mutex, so a report may arrive from another thread while a test reads the list.
class RecordingCrashReporter final : public CrashReporter
{
public:
    void recordError(QString error, QString stackTrace, QString reason) override
    {
        const std::lock_guard lock(m_mutex);
        // The position in the row matters: tests read index 0 as the error and index 2 as the
        // reason.
        m_reports.append({error, stackTrace, reason});
    }

    QList<QStringList> reports() const
    {
        const std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so the caller can go through it after the lock is
        // released.
        return m_reports;
    }

private:
    // Mutable because reports() is const and still has to lock.
    mutable std::mutex m_mutex;
    QList<QStringList> m_reports;
};

class ProjectJsonTest : public ::testing::Test
{
public:
    // Members are initialised in declaration order, so m_reporter already holds its object when it
    // is passed here. Moving m_previousReporter above it would install an empty pointer.
    ProjectJsonTest()
        : m_previousReporter(setCrashReporter(m_reporter))
    {}

    // Puts the earlier reporter back, so that reports from later tests do not end up in this
    // fixture's list.
    ~ProjectJsonTest() override { setCrashReporter(m_previousReporter); }

protected:
    // The JSON counterpart of kit(): the two must describe the same project, because the defaults
    // test compares them.
    static Json minimal()
    {
        // A braced list whose elements are pairs starting with a string becomes a JSON object, not
        // an array.
        return Json{
            {"drillType", "Round"}, {"fullOrPartialDrillType", "Partial"}, {"status", "started"}};
    }

    // Adds the key, or replaces it when minimal() already has it. So with("status", nullptr)
    // overwrites "started", while with("cost", true) appends a fourth key.
    static Json with(const char *key, Json value)
    {
        Json map = minimal();
        map[key] = std::move(value);
        return map;
    }

    static Project kit()
    {
        return {DrillType::Round, FullOrPartialDrillType::Partial, ProjectStatusTypes::Started};
    }

    // Berlin is one hour ahead of UTC at the epoch and in early March 2024, the dates whose local
    // hour or offset is checked below.
    test::ScopedTimeZone m_zone{"Europe/Berlin"};
    test::LogCapture m_log;
    // Kept as the concrete type so that tests can call reports(), which recordError() callers do
    // not need.
    std::shared_ptr<RecordingCrashReporter> m_reporter = std::make_shared<RecordingCrashReporter>();
    std::shared_ptr<CrashReporter> m_previousReporter;
};

// An explicit null in an optional key counts the same as a missing key. The second half sets
// eleven such keys to null at once and still expects the plain kit.
TEST_F(ProjectJsonTest, OnlyTheRequiredKeysGiveTheDefaults)
{
    EXPECT_EQ(projectFromJson(minimal()), kit());
    EXPECT_TRUE(m_log.all().isEmpty());
    Json nulls = minimal();
    for (const char *key : {"documentID",
                            "isWishList",
                            "dimensions",
                            "cost",
                            "dateStarted",
                            "rating",
                            "workLogRecords",
                            "colourIssues",
                            "leftovers",
                            "tags",
                            "currency"})
        nulls[key] = nullptr;
    EXPECT_EQ(projectFromJson(nulls), kit());
}

// One bad value here rejects the project as a whole instead of falling back to a default. This
// also holds for elements inside the work log, bag and photo lists, unlike colour flags, which are
// dropped one by one.
TEST_F(ProjectJsonTest, WrongOrMissingValuesFailTheWholeRead)
{
    Json withoutStatus = minimal();
    withoutStatus.erase("status");

    struct Case
    {
        const char *what = nullptr;
        Json map;
    };

    // Several cases sit on an edge. 30 February must be rejected and not roll over into March.
    // 8'640'000'000'000'001 is one millisecond more than 100,000,000 days. 1e300 fits no 64-bit
    // integer, so it has to be refused before a conversion, which would be undefined in C++. The
    // fraction 1.5 fails as a status date, although work log dates accept fractions.
    const Case cases[] = {
        {"no status", withoutStatus},
        {"status null", with("status", nullptr)},
        {"unknown status", with("status", "startd")},
        {"lower-case drill type", with("drillType", "round")},
        {"coverage as a number", with("fullOrPartialDrillType", 1)},
        {"name as a number", with("projectName", 5)},
        {"wishlist flag as text", with("isWishList", "yes")},
        {"cost as a boolean", with("cost", true)},
        {"rating as text", with("rating", "5")},
        {"dimensions as a list", with("dimensions", Json::array())},
        {"unknown size unit", with("dimensions", Json{{"measureUnit", "mm"}})},
        {"work log as text", with("workLogRecords", "none")},
        {"work log element without id",
         with("workLogRecords", Json::array({Json{{"timeStarted", 0}}}))},
        {"work log element not a map", with("workLogRecords", Json::array({5}))},
        {"work log date as text",
         with("workLogRecords", Json::array({Json{{"recordId", "w"}, {"timeEnded", "x"}}}))},
        {"work log date out of range",
         with("workLogRecords",
              Json::array({Json{{"recordId", "w"}, {"timeEnded", 8'640'000'000'000'001}}}))},
        {"work log date huge float",
         with("workLogRecords", Json::array({Json{{"recordId", "w"}, {"timeEnded", 1e300}}}))},
        {"active duration as text",
         with("workLogRecords", Json::array({Json{{"recordId", "w"}, {"activeDurationMs", "1"}}}))},
        {"bags required without drill type",
         with("bagsRequired", Json::array({Json{{"colorId", "310"}}}))},
        {"bags left without colour", with("bagsLeft", Json::array({Json::object()}))},
        {"progress photo without title",
         with("progressImages", Json::array({Json{{"imageUrl", "u"}}}))},
        {"status date as a fraction", with("dateStarted", 1.5)},
        {"status date as a boolean", with("dateStarted", true)},
        {"status date as a map", with("dateStarted", Json::object())},
        {"status date as bad text", with("dateStarted", "2024-02-30T00:00:00Z")},
        {"status date out of range", with("dateStarted", 8'640'000'000'000'001)},
        {"not a map", Json::array()},
    };
    for (const Case &c : cases) {
        // The cases share one assertion, so the label is what tells a failing one from the rest.
        SCOPED_TRACE(c.what);
        EXPECT_THROW(projectFromJson(c.map), JsonReadError);
    }
}

// The message has to help whoever finds the bad row: it names the key and lists accepted values,
// here shown by CrystalRound appearing after "round" was refused.
TEST_F(ProjectJsonTest, FailuresNameTheKeyAndTheAccepted)
{
    try {
        projectFromJson(with("drillType", "round"));
        // Reached when nothing was thrown. FAIL() also returns from the test, so the date check
        // below is then not run.
        FAIL() << "read a lower-case drill type";
    } catch (const JsonReadError &e) {
        EXPECT_TRUE(e.message().contains(u"drillType"_s)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"CrystalRound"_s)) << e.message().toStdString();
    }
    try {
        projectFromJson(with("dateStarted", 1.5));
        FAIL() << "read a fractional status date";
    } catch (const JsonReadError &e) {
        // The rejected value itself is part of the text, so its number format matters: 1.5 must
        // appear as 1.5.
        EXPECT_TRUE(e.message().contains(u"Unsupported date representation: 1.5"_s))
            << e.message().toStdString();
    }
}

// Text or a map in place of the list gives an empty list without log or report. Compare
// "workLogRecords" set to "none", which throws.
TEST_F(ProjectJsonTest, ColourIssuesOfTheWrongShapeReadAsEmptySilently)
{
    EXPECT_TRUE(projectFromJson(with("colourIssues", "flags")).colourIssues().isEmpty());
    EXPECT_TRUE(colourIssuesFromJson(Json{{"a", 1}}).isEmpty());
    EXPECT_TRUE(m_log.all().isEmpty());
    EXPECT_TRUE(m_reporter->reports().isEmpty());
}

// Elements are read one by one: the flag without colorId is dropped, the good one stays, and the
// project read succeeds.
TEST_F(ProjectJsonTest, OneBadColourFlagIsSkippedLoggedAndReportedOnce)
{
    const Json good = {{"colorId", "310"}, {"issue", "missing"}, {"flaggedAt", 5}};
    const Json bad = {{"issue", "missing"}, {"flaggedAt", 6}};
    const Json map = with("colourIssues", Json::array({good, bad}));

    const Project read = projectFromJson(map);
    EXPECT_EQ(read.colourIssues(), QList{ColourIssue(u"310"_s, ColourIssueType::Missing, ms(5))});
    // ASSERT stops the test here when the list is empty, because the next lines index into it.
    ASSERT_EQ(m_log.errors().size(), 1);
    EXPECT_TRUE(m_log.errors()[0].startsWith(u"Error parsing the colour flag {"_s));
    EXPECT_TRUE(m_log.errors()[0].contains(u". Error: JsonReadError: colorId"_s));
    ASSERT_EQ(m_reporter->reports().size(), 1);
    // The crash report carries the same text as the log line, and its reason must not be empty.
    EXPECT_EQ(m_reporter->reports()[0][0], m_log.errors()[0]);
    EXPECT_FALSE(m_reporter->reports()[0][2].isEmpty());

    // The watch queries read the same row again on every change: log it, report it once.
    projectFromJson(map);
    EXPECT_EQ(m_log.errors().size(), 2);
    EXPECT_EQ(m_reporter->reports().size(), 1);
    // The element 5 fails in a different way from the flag above, so it counts as a new problem
    // and raises the reports from 1 to 2.
    colourIssuesFromJson(Json::array({5}));
    EXPECT_EQ(m_reporter->reports().size(), 2);
}

// A resolvedBy that is not recognised, "magic" or the number 1, becomes absent while the rest of
// the flag is kept, including resolvedAt. Nothing is logged, so such a flag remains resolved
// without saying how.
TEST_F(ProjectJsonTest, UnknownResolutionReadsAsNone)
{
    const Json flag = {{"colorId", "310"},
                       {"issue", "notEnough"},
                       {"bagsShort", 2},
                       {"flaggedAt", 5},
                       {"resolvedAt", 6},
                       {"resolvedBy", "magic"}};
    EXPECT_EQ(colourIssueFromJson(flag),
              ColourIssue(u"310"_s, ColourIssueType::NotEnough, ms(5), 2, ms(6), std::nullopt));
    Json numbered = flag;
    numbered["resolvedBy"] = 1;
    EXPECT_FALSE(colourIssueFromJson(numbered).resolvedBy());
    EXPECT_TRUE(m_log.all().isEmpty());
}

// A list in place of the map is dropped silently, but a map with a bad content is dropped with a
// log entry. In neither case does the project read fail.
TEST_F(ProjectJsonTest, LeftoversOfTheWrongShapeAreAbsent)
{
    EXPECT_FALSE(projectFromJson(with("leftovers", Json::array({1}))).leftovers());
    EXPECT_TRUE(m_log.all().isEmpty());

    EXPECT_FALSE(projectFromJson(with("leftovers", Json{{"addedAt", 5}, {"bags", Json::object()}}))
                     .leftovers());
    ASSERT_EQ(m_log.errors().size(), 1);
    EXPECT_TRUE(m_log.errors()[0].startsWith(u"Error parsing the leftovers record "_s));
    EXPECT_EQ(m_reporter->reports().size(), 1);

    // One unreadable bag count, "two", discards the record as a whole and not just that colour.
    EXPECT_FALSE(
        projectLeftoversFromJson(Json{{"drillType", "Round"}, {"bags", Json{{"310", "two"}}}}));
    EXPECT_EQ(m_log.errors().size(), 2);

    const auto read =
        projectLeftoversFromJson(Json{{"drillType", "Round"}, {"bags", Json{{"310", 2}}}});
    ASSERT_TRUE(read);
    // A missing addedAt reads as the epoch, which is what LocalDateTime() gives.
    EXPECT_EQ(*read, ProjectLeftovers(LocalDateTime(), DrillType::Round, {{u"310"_s, 2}}));
}

// From ["t1", 5, null] the text survives and the other two are dropped. A bare text is not taken
// as a list of one.
TEST_F(ProjectJsonTest, TagsKeepOnlyTexts)
{
    EXPECT_EQ(projectFromJson(with("tags", Json::array({"t1", 5, nullptr}))).tags(),
              QStringList{u"t1"_s});
    EXPECT_TRUE(projectTagsFromJson(Json("t1")).isEmpty());
}

// The check is on form, not on a list of known currencies, so "XYZ" passes. Wrong case, length or
// type leaves the currency absent and does not throw.
TEST_F(ProjectJsonTest, CurrencyIsAnyThreeCapitals)
{
    EXPECT_EQ(projectFromJson(with("currency", "XYZ")).currency(), u"XYZ"_s);
    for (const Json &value : {Json("usd"), Json("EURO"), Json(978), Json("")}) {
        SCOPED_TRACE(value.dump());
        EXPECT_FALSE(projectFromJson(with("currency", value)).currency());
    }
}

// Four forms are accepted: whole milliseconds, ISO text in UTC, ISO text without a zone, and a
// timestamp map.
TEST_F(ProjectJsonTest, StatusDatesReadFromEveryStoredForm)
{
    // Without named zones the Berlin setting cannot take effect, and the hour and offset checks
    // would fail for that reason alone.
    DAZZ_SKIP_WITHOUT_NAMED_ZONES();
    const Project epoch = projectFromJson(with("dateStarted", 0));
    ASSERT_TRUE(epoch.dateStarted());
    EXPECT_EQ(*epoch.dateStarted(), LocalDateTime());
    EXPECT_EQ(epoch.dateStarted()->hour(), 1); // local time in Berlin

    const auto date = LocalDateTime::fromMicrosecondsSinceEpoch(1'709'647'629'123'456);
    const Project fromText =
        projectFromJson(with("dateStarted", formatIso8601Utc(date).toStdString()));
    EXPECT_EQ(fromText.dateStarted(), date);
    EXPECT_EQ(fromText.dateStarted()->utcOffset(), 1h);
    // Text without a zone is local time: 15:07:09 in Berlin is 14:07:09 UTC, the same instant as
    // the value above.
    EXPECT_EQ(projectFromJson(with("dateStarted", "2024-03-05T15:07:09.123456")).dateStarted(),
              date);
    // The millisecond form has no room for the last three digits, so the expected value ends in
    // .123 and not .123456.
    EXPECT_EQ(projectFromJson(with("dateStarted", 1'709'647'629'123)).dateStarted(),
              ms(1'709'647'629'123));
    EXPECT_EQ(
        projectFromJson(with("dateStarted", timestampToJson(Timestamp::of(date)))).dateStarted(),
        date);
}

// Timestamps hold seconds and nanoseconds, so microseconds survive. The nanoseconds stay
// non-negative: -1 µs becomes second -1 plus 999'999'000 ns, not second 0 minus 1000.
TEST_F(ProjectJsonTest, StatusDatesWriteAsTimestampsWithTheirMicroseconds)
{
    struct Case
    {
        std::int64_t micros = 0;
        Timestamp timestamp{};
    };

    const Case cases[] = {
        {1'709'647'629'123'456, {1'709'647'629, 123'456'000}},
        {0, {0, 0}},
        {-1, {-1, 999'999'000}},
        {-62'135'596'800'000'000, {-62'135'596'800, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.micros);
        const Json written = toJson(
            kit().copyWith({.dateStarted = LocalDateTime::fromMicrosecondsSinceEpoch(c.micros)}));
        EXPECT_EQ(timestampFromJson(written["dateStarted"]), c.timestamp);
    }
    EXPECT_TRUE(toJson(kit())["dateStarted"].is_null());
    // Both ends of the range are tested one microsecond apart. Beyond them toJson throws, so
    // writing a project can fail as well as reading one.
    const auto finishedAt = [](std::int64_t micros) {
        return kit().copyWith({.dateFinished = LocalDateTime::fromMicrosecondsSinceEpoch(micros)});
    };
    EXPECT_NO_THROW(toJson(finishedAt(253'402'300'799'999'999))); // 9999-12-31T23:59:59.999999Z
    EXPECT_THROW(toJson(finishedAt(253'402'300'800'000'000)), DateRangeError);
    EXPECT_THROW(toJson(finishedAt(-62'135'596'800'000'001)), DateRangeError);
}

TEST_F(ProjectJsonTest, WorkLogReadRules)
{
    DAZZ_SKIP_WITHOUT_NAMED_ZONES();
    // Fills in recordId, without which the read would throw before reaching the rule under test.
    const auto read = [](Json map) {
        map["recordId"] = "w";
        return workLogRecordFromJson(map);
    };
    // The end time is not optional, so a missing one becomes the epoch rather than an absent
    // value.
    EXPECT_EQ(read(Json{{"timeStarted", 5}}).timeEnded(), LocalDateTime());
    EXPECT_EQ(read(Json{{"timeStarted", 5}}).timeEnded().hour(), 1); // the epoch in Berlin
    EXPECT_EQ(read(Json{{"timeStarted", 5.9}}).timeStarted(), ms(5));
    EXPECT_EQ(read(Json{{"timeStarted", -5.9}}).timeStarted(), ms(-5));
    const std::pair<double, std::int64_t> durations[] = {
        {1.5, 2}, {-1.5, -2}, {2.4999, 2}, {0.5, 1}, {40, 40}};
    for (const auto &[value, expected] : durations) {
        SCOPED_TRACE(value);
        EXPECT_EQ(read(Json{{"activeDurationMs", value}}).activeDuration(),
                  std::chrono::milliseconds(expected));
    }
    // The loop above passes doubles; this passes an integer, which JSON stores as a different
    // number type.
    EXPECT_EQ(read(Json{{"activeDurationMs", 40}}).activeDuration(), 40ms);
    EXPECT_FALSE(read(Json{{"activeDurationMs", nullptr}}).activeDuration());
}

// Cutting, not rounding down: -2.9 becomes -2, where a floor would give -3. The missing drillType
// falls back to Square.
TEST_F(ProjectJsonTest, CountsAreCutTowardZero)
{
    const BagsLeftRecord read =
        bagsLeftRecordFromJson(Json{{"colorId", "310"}, {"fullLeft", 2.9}, {"partialLeft", -2.9}});
    EXPECT_EQ(read, BagsLeftRecord(u"310"_s, DrillType::Square, 2, -2));
    EXPECT_EQ(
        progressImageRecordFromJson(Json{{"imageUrl", "u"}, {"title", "t"}, {"dateUploaded", 7.7}}),
        ProgressImageRecord(u"u"_s, u"t"_s, ms(7)));
}

// The order is part of the check, which works because ordered_json keeps insertion order; plain
// json would sort the keys. Absent fields are still written, as null or an empty list.
TEST_F(ProjectJsonTest, WritesEveryKeyInFieldOrder)
{
    const Json written = toJson(kit());
    std::vector<std::string> keys;
    for (const auto &item : written.items())
        keys.push_back(item.key());
    const std::vector<std::string> expected = {"documentID",
                                               "imageUrl",
                                               "projectName",
                                               "isWishList",
                                               "dimensions",
                                               "obtainedFrom",
                                               "obtainedFromUrl",
                                               "artistName",
                                               "cost",
                                               "shippingCost",
                                               "taxCost",
                                               "numberOfColors",
                                               "numberOfDrills",
                                               "drillType",
                                               "fullOrPartialDrillType",
                                               "status",
                                               "dateOrdered",
                                               "dateReceived",
                                               "dateStarted",
                                               "dateFinished",
                                               "dateAbandoned",
                                               "priceSold",
                                               "notes",
                                               "rating",
                                               "workLogRecords",
                                               "bagsRequired",
                                               "bagsLeft",
                                               "progressImages",
                                               "colourIssues",
                                               "leftovers",
                                               "tags",
                                               "currency"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(written["status"], "started");
    EXPECT_EQ(written["drillType"], "Round");
    EXPECT_EQ(written["isWishList"], false);
    EXPECT_EQ(written["tags"], Json::array());
    EXPECT_TRUE(written["leftovers"].is_null());
}

// Sub-records differ on absent values: work log entries and colour flags leave the key out, while
// photos and dimensions write null. The exact text is compared, so key order counts too.
TEST_F(ProjectJsonTest, SubRecordsLeaveOutTheirAbsentOptionalKeys)
{
    EXPECT_EQ(toJson(WorkLogRecord(u"w"_s, ms(1), ms(2))).dump(),
              R"({"recordId":"w","timeStarted":1,"timeEnded":2})");
    EXPECT_EQ(toJson(WorkLogRecord(u"w"_s, ms(1), ms(2), 1500us)).dump(),
              R"({"recordId":"w","timeStarted":1,"timeEnded":2,"activeDurationMs":1})");
    EXPECT_EQ(toJson(ColourIssue(u"310"_s, ColourIssueType::Missing, ms(3))).dump(),
              R"({"colorId":"310","issue":"missing","flaggedAt":3})");
    EXPECT_EQ(toJson(ProgressImageRecord(u"u"_s, u"t"_s)).dump(),
              R"({"imageUrl":"u","title":"t","dateUploaded":null})");
    EXPECT_EQ(toJson(PictureDimensions()).dump(),
              R"({"width":null,"height":null,"measureUnit":"cm"})");
    EXPECT_EQ(toJson(BagsLeftRecord(u"1"_s)).dump(),
              R"({"drillType":"Square","colorId":"1","fullLeft":0,"partialLeft":0})");
    // Bags keep their order of entry, b before a, and counts are doubles, so 1 is written as 1.0.
    EXPECT_EQ(
        toJson(ProjectLeftovers(ms(-1), DrillType::Round, {{u"b"_s, 1}, {u"a"_s, 0.5}})).dump(),
        R"({"addedAt":-1,"drillType":"Round","bags":{"b":1.0,"a":0.5}})");
    // rounded down, also before the epoch
    EXPECT_EQ(toJson(ColourIssue(u"1"_s,
                                 ColourIssueType::Missing,
                                 LocalDateTime::fromMicrosecondsSinceEpoch(-1)))["flaggedAt"],
              -1);
}

// Equality needs the sample kit's sub-record times to be whole milliseconds, since finer parts are
// lost there. Status dates may be finer, as the two checks below show.
TEST_F(ProjectJsonTest, RoundTripKeepsEveryField)
{
    const Project original = fullKit();
    const Project read = projectFromJson(toJson(original));
    EXPECT_EQ(read, original);
    EXPECT_EQ(read.dateOrdered()->microsecondsSinceEpoch(), 1'709'647'629'123'456);
    EXPECT_EQ(read.dateFinished()->microsecond(), 1);
    EXPECT_TRUE(m_log.all().isEmpty());
}

TEST_F(ProjectJsonTest, RoundTripThroughTextWithIsoStatusDates)
{
    // As stored in a database row: the timestamps become ISO text and the map becomes text.
    Json written = toJson(fullKit());
    for (const char *key :
         {"dateOrdered", "dateReceived", "dateStarted", "dateFinished", "dateAbandoned"}) {
        // A date that yields no timestamp keeps the value it was written with.
        if (const auto timestamp = timestampFromJson(written[key]))
            written[key] = formatIso8601Utc(timestamp->toLocalDateTime()).toStdString();
    }
    EXPECT_EQ(projectFromJson(Json::parse(written.dump())), fullKit());
}

// Dates round down and are not cut: -1'001 µs becomes -2 ms, while 1'999 µs becomes 1 ms. The
// positive duration 2'999 µs loses its remainder and becomes 2 ms.
TEST_F(ProjectJsonTest, SubMillisecondPartsOfSubRecordDatesAreDropped)
{
    const WorkLogRecord record(u"w"_s,
                               LocalDateTime::fromMicrosecondsSinceEpoch(1'999),
                               LocalDateTime::fromMicrosecondsSinceEpoch(-1'001),
                               2'999us);
    EXPECT_EQ(workLogRecordFromJson(toJson(record)), WorkLogRecord(u"w"_s, ms(1), ms(-2), 2ms));
}

} // namespace
} // namespace dazz
