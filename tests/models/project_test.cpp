/*
 * Checks the project value type and the calculations on it. The first group covers defaults,
 * copyWith, equality, hashing and the text form. The second works on kits made by applying changes
 * to a small started kit, and covers total cost, worked time, open colour flags and the offer to
 * record leftovers. Changes go through copyWith, which returns a new value, so a test can keep the
 * original and compare the two.
 */
#include "models/project.h"

#include <gtest/gtest.h>

#include "model_printers.h"
#include "sample_kits.h"
#include "time_zone.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

using test::fullKit;

// Builds times on one fixed day, so that a test spells out just the parts that matter to it.
LocalDateTime at(int hour, int minute = 0, int second = 0, int millisecond = 0)
{
    return LocalDateTime::fromFields(2024, 5, 1, hour, minute, second, millisecond);
}

// The smallest kit the constructor accepts. Fields not named in a test therefore have their
// defaults.
Project startedKit()
{
    return {DrillType::Round, FullOrPartialDrillType::Full, ProjectStatusTypes::Started};
}

// Absence takes different forms: optional fields are empty, lists have no elements, and a rating
// of 0 means not rated.
TEST(ProjectTest, DefaultsLeaveEverythingOptionalAbsent)
{
    const Project kit = startedKit();
    EXPECT_FALSE(kit.documentID());
    EXPECT_FALSE(kit.projectName());
    EXPECT_FALSE(kit.dimensions());
    EXPECT_FALSE(kit.cost());
    EXPECT_FALSE(kit.dateStarted());
    EXPECT_FALSE(kit.leftovers());
    EXPECT_FALSE(kit.currency());
    EXPECT_FALSE(kit.isWishList());
    EXPECT_EQ(kit.rating(), 0);
    EXPECT_FALSE(kit.isRated());
    EXPECT_TRUE(kit.workLogRecords().isEmpty());
    EXPECT_TRUE(kit.bagsRequired().isEmpty());
    EXPECT_TRUE(kit.bagsLeft().isEmpty());
    EXPECT_TRUE(kit.progressImages().isEmpty());
    EXPECT_TRUE(kit.colourIssues().isEmpty());
    EXPECT_TRUE(kit.tags().isEmpty());
    EXPECT_EQ(PictureDimensions().measureUnit(), SizeMeasureUnit::Cm);
    EXPECT_EQ(BagsLeftRecord(u"310"_s).drillType(), DrillType::Square);
}

// The wish-list status and the isWishList flag are separate. Creating a project with the status
// leaves the flag false, so code that needs the flag must set it itself.
TEST(ProjectTest, EmptyProjectForTheEditor)
{
    const Project kit = Project::createEmptyProject(ProjectStatusTypes::WishList);
    EXPECT_EQ(kit.status(), ProjectStatusTypes::WishList);
    EXPECT_FALSE(kit.isWishList());
    EXPECT_EQ(kit.drillType(), DrillType::Square);
    EXPECT_EQ(kit.fullOrPartialDrillType(), FullOrPartialDrillType::Full);
    EXPECT_EQ(
        kit,
        Project(DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::WishList));
}

// A case changes a single field, so a failure points at the field left out of the comparison or
// the hash. A new field needs a case here, or its omission goes unnoticed.
TEST(ProjectTest, EveryFieldTakesPartInEqualityAndHash)
{
    const Project base = fullKit();

    struct Case
    {
        const char *field = nullptr;
        Project::Changes changes;
    };

    // The values must differ from those in fullKit(). Changing the sample kit to one of them would
    // make that case fail although the field is compared.
    const Case cases[] = {
        {"documentID", {.documentID = u"kit-2"_s}},
        {"imageUrl", {.imageUrl = std::nullopt}},
        {"projectName", {.projectName = u"Sunrise"_s}},
        {"isWishList", {.isWishList = false}},
        {"dimensions", {.dimensions = PictureDimensions(40, 50, SizeMeasureUnit::Inch)}},
        {"obtainedFrom", {.obtainedFrom = std::nullopt}},
        {"obtainedFromUrl", {.obtainedFromUrl = u"https://shop.test/other"_s}},
        {"artistName", {.artistName = u"Other"_s}},
        {"cost", {.cost = 20}},
        {"shippingCost", {.shippingCost = std::nullopt}},
        {"taxCost", {.taxCost = 0}},
        {"numberOfColors", {.numberOfColors = 41}},
        {"numberOfDrills", {.numberOfDrills = std::nullopt}},
        {"drillType", {.drillType = DrillType::Square}},
        {"fullOrPartialDrillType", {.fullOrPartialDrillType = FullOrPartialDrillType::Full}},
        {"status", {.status = ProjectStatusTypes::Started}},
        {"dateOrdered", {.dateOrdered = at(9) + 1us}},
        {"dateReceived", {.dateReceived = std::nullopt}},
        {"dateStarted", {.dateStarted = at(8)}},
        {"dateFinished", {.dateFinished = std::nullopt}},
        {"dateAbandoned", {.dateAbandoned = at(15)}},
        {"priceSold", {.priceSold = 81}},
        {"notes", {.notes = std::nullopt}},
        {"rating", {.rating = 0}},
        {"workLogRecords", {.workLogRecords = QList{WorkLogRecord(u"w1"_s, at(9), at(10))}}},
        {"bagsRequired",
         {.bagsRequired = QList{BagsRequiredRecord(DrillType::CrystalSquare, u"310"_s, 3)}}},
        {"bagsLeft", {.bagsLeft = QList<BagsLeftRecord>{}}},
        {"progressImages",
         {.progressImages =
              QList{ProgressImageRecord(u"https://cdn.test/p.jpg"_s, u"day 2"_s, at(9))}}},
        {"colourIssues",
         {.colourIssues = QList{ColourIssue(u"310"_s, ColourIssueType::NotEnough, at(9))}}},
        {"leftovers",
         {.leftovers = ProjectLeftovers(at(14), DrillType::CrystalSquare, {{u"310"_s, 1}})}},
        {"tags", {.tags = QStringList{u"t1"_s, u"t2"_s}}},
        {"currency", {.currency = std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        const Project changed = base.copyWith(c.changes);
        EXPECT_NE(changed, base);
        // Unequal values may share a hash in general. For these fixed values a difference shows
        // that the field enters the hash.
        EXPECT_NE(qHash(changed), qHash(base));
        // A field just cleared must stay cleared: an empty change set must not bring an old value
        // back.
        EXPECT_EQ(changed.copyWith({}), changed);
    }
}

TEST(ProjectTest, CopyWithNothingGivenKeepsEverything)
{
    const Project base = fullKit();
    EXPECT_EQ(base.copyWith({}), base);
    EXPECT_EQ(qHash(base.copyWith({})), qHash(base));
    // The two kits are built separately, so equal hashes show that content counts and not
    // identity. The seed 7 checks this with a seed other than the default.
    EXPECT_EQ(qHash(base, 7), qHash(fullKit(), 7));
}

// A change to an optional field has three states: left out keeps the value, nullopt clears it, and
// a value sets it.
TEST(ProjectTest, CopyWithClearsOnlyWhatItIsGiven)
{
    const Project base = fullKit();
    const Project cleared = base.copyWith({.currency = std::nullopt});
    EXPECT_FALSE(cleared.currency());
    EXPECT_EQ(cleared.copyWith({.currency = u"XYZ"_s}), base);
    // An optional that holds a value sets the field like a plain value does, so callers can pass
    // one on without unwrapping it.
    const Project renamed = base.copyWith({.projectName = std::optional<QString>(u"New"_s)});
    EXPECT_EQ(renamed.projectName(), u"New"_s);
    EXPECT_EQ(renamed.currency(), u"XYZ"_s);
}

// The same three states apply to sub-records. Clearing resolvedAt and resolvedBy turns a resolved
// flag back into one equal to the original.
TEST(SubRecordTest, CopyWithAndTriStateFields)
{
    const ColourIssue open(u"310"_s, ColourIssueType::Missing, at(9));
    const ColourIssue resolved =
        open.copyWith({.resolvedAt = at(10), .resolvedBy = ColourIssueResolution::Spares});
    EXPECT_FALSE(resolved.isOpen());
    EXPECT_EQ(resolved.copyWith({.resolvedAt = std::nullopt, .resolvedBy = std::nullopt}), open);
    const WorkLogRecord record(u"w"_s, at(9), at(10), 30min);
    EXPECT_EQ(record.copyWith({.activeDuration = std::nullopt}),
              WorkLogRecord(u"w"_s, at(9), at(10)));
    // Clearing the width must leave the height 2 in place, so the two are independent.
    EXPECT_EQ(PictureDimensions(1, 2).copyWith({.width = std::nullopt}),
              PictureDimensions(std::nullopt, 2));
    EXPECT_EQ(ProgressImageRecord(u"u"_s, u"t"_s, at(9)).copyWith({.dateUploaded = std::nullopt}),
              ProgressImageRecord(u"u"_s, u"t"_s));
    EXPECT_EQ(BagsLeftRecord(u"1"_s).copyWith({.fullLeft = 2}),
              BagsLeftRecord(u"1"_s, DrillType::Square, 2));
    EXPECT_EQ(BagsRequiredRecord(DrillType::Round, u"1"_s).copyWith({.bagsRequired = 2}),
              BagsRequiredRecord(DrillType::Round, u"1"_s, 2));
}

// Order of entry must not affect equality or the hash, although it is kept when the bags are
// written out. The two unequal cases cover a missing colour and a colour with the same count but
// another code.
TEST(SubRecordTest, LeftoverBagsCompareWhateverTheOrderOfEntry)
{
    const ProjectLeftovers a(at(9), DrillType::Round, {{u"310"_s, 1}, {u"B5200"_s, 2.5}});
    const ProjectLeftovers b(at(9), DrillType::Round, {{u"B5200"_s, 2.5}, {u"310"_s, 1}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, ProjectLeftovers(at(9), DrillType::Round, {{u"310"_s, 1}}));
    EXPECT_NE(a, ProjectLeftovers(at(9), DrillType::Round, {{u"310"_s, 1}, {u"B5201"_s, 2.5}}));
    // A repeated colour does not add up: the later 3 replaces the 1, and the size stays 1.
    BagsByColour bags{{u"310"_s, 1}, {u"310"_s, 3}};
    EXPECT_EQ(bags.size(), 1);
    EXPECT_EQ(bags.value(u"310"), 3);
    bags.set(u"1"_s, 2);
    bags.remove(u"310");
    EXPECT_EQ(bags, (BagsByColour{{u"1"_s, 2}}));
}

TEST(SubRecordTest, TextFormNamesEveryField)
{
    // The text shows local time, so the zone is fixed; in a zone one hour ahead the epoch would
    // read 01:00.
    const test::ScopedTimeZone zone("UTC");
    const WorkLogRecord record(u"w1"_s, LocalDateTime(), LocalDateTime() + 1h, 40min);
    // Dates print milliseconds and durations print microseconds, so 40 minutes becomes
    // 0:40:00.000000.
    EXPECT_EQ(record.toString(),
              u"WorkLogRecord(recordId: w1, timeStarted: 1970-01-01 00:00:00.000, "
              u"timeEnded: 1970-01-01 01:00:00.000, activeDuration: 0:40:00.000000)"_s);
    EXPECT_EQ(ColourIssue(u"310"_s, ColourIssueType::NotEnough, LocalDateTime(), 2).toString(),
              u"ColourIssue(colorId: 310, issue: ColourIssueType.notEnough, bagsShort: 2, "
              u"flaggedAt: 1970-01-01 00:00:00.000, resolvedAt: null, resolvedBy: null)"_s);
}

// Missing parts count as zero, and rounding comes after adding: 10 + 2.5 + 0.333 is 12.833, which
// gives 12.83.
TEST(ProjectOperationsTest, TotalCostRoundsToCentsHalfAwayFromZero)
{
    struct Case
    {
        std::optional<double> cost, shipping, tax;
        double expected = 0;
    };

    // 0.125 is exact in binary, so it is a true half and goes to 0.13, and its negative to -0.13.
    // 1.005 is stored slightly below that value, so it is no half and goes down to 1.0.
    const Case cases[] = {
        {19.99, 4.99, std::nullopt, 24.98},
        {0.125, std::nullopt, std::nullopt, 0.13},
        {1.005, std::nullopt, std::nullopt, 1.0},
        {std::nullopt, std::nullopt, std::nullopt, 0},
        {10, 2.5, 0.333, 12.83},
        {-0.125, std::nullopt, std::nullopt, -0.13},
    };
    for (const Case &c : cases) {
        // The -1 is just a printed mark for an absent part in the failure message; the kit itself
        // gets the empty optional.
        SCOPED_TRACE(testing::Message() << c.cost.value_or(-1) << " " << c.shipping.value_or(-1)
                                        << " " << c.tax.value_or(-1));
        const Project kit =
            startedKit().copyWith({.cost = c.cost, .shippingCost = c.shipping, .taxCost = c.tax});
        // Amounts such as 24.98 have no exact binary form, so the comparison allows for the last
        // bits.
        EXPECT_DOUBLE_EQ(kit.totalCost(), c.expected);
    }
}

// Cutting happens per session before adding: eleven sessions of 1.9 s give 11 × 1 = 11 s, where
// adding first would give 20.9 s and then 20 s.
TEST(ProjectOperationsTest, TimeSpentCutsEachIntervalToWholeSeconds)
{
    QList<WorkLogRecord> eleven;
    // Starting a minute apart keeps the sessions from overlapping, which would shorten the result
    // for another reason.
    for (int i = 0; i < 11; ++i)
        eleven.append(WorkLogRecord(u"w%1"_s.arg(i), at(9, i), at(9, i) + 1900ms));
    EXPECT_EQ(startedKit().copyWith({.workLogRecords = eleven}).totalDurationSpentOnProject(), 11s);

    const auto single = QList{WorkLogRecord(u"w"_s, at(9), at(9) + 59900ms)};
    EXPECT_EQ(startedKit().copyWith({.workLogRecords = single}).totalDurationSpentOnProject(), 59s);
    EXPECT_EQ(startedKit().totalDurationSpentOnProject(), 0s);
}

// Past time added over a timer session was counted twice ("2h 01m" for two hours).
TEST(ProjectOperationsTest, TimeTwoSessionsShareCountsOnce)
{
    // Results come in log order, but shared time goes to the session that starts first. In the
    // first case the two-hour entry starts at 20:29 and keeps 2h, while the timer minute inside it
    // gets 0 despite standing first in the log. With equal starts, the one listed first keeps the
    // time.
    const struct
    {
        const char *name;
        QList<WorkLogRecord> log;
        // What a session adds beyond those before it. In the last case the session from 11:00 is
        // measured against the end at 12:00 of the long one, not the 10:00 of the short one
        // between them, so it adds 1h and not 2h.
        QList<Duration> distinct;
    } cases[] = {
        {"past time over a timer minute",
         {WorkLogRecord(u"timer"_s, at(22, 27), at(22, 28)),
          WorkLogRecord(u"past"_s, at(20, 29), at(22, 29))},
         {0min, 2h}},
        {"apart and touching",
         {WorkLogRecord(u"a"_s, at(9), at(10)), WorkLogRecord(u"b"_s, at(10), at(11))},
         {1h, 1h}},
        {"partly over the end of an earlier one",
         {WorkLogRecord(u"a"_s, at(9), at(10)), WorkLogRecord(u"b"_s, at(9, 30), at(10, 30))},
         {1h, 30min}},
        {"the same session twice",
         {WorkLogRecord(u"a"_s, at(9), at(10)), WorkLogRecord(u"b"_s, at(9), at(10))},
         {1h, 0min}},
        {"a break makes up for part of the shared time",
         {WorkLogRecord(u"a"_s, at(9), at(11), 90min), WorkLogRecord(u"b"_s, at(10), at(12))},
         {90min, 1h}},
        {"covered by a long one before the one in between",
         {WorkLogRecord(u"long"_s, at(8), at(12)),
          WorkLogRecord(u"short"_s, at(9), at(10)),
          WorkLogRecord(u"after"_s, at(11), at(13))},
         {4h, 0min, 1h}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(distinctWorkedTimes(c.log), c.distinct);
        Duration total{0};
        for (const Duration d : c.distinct)
            total += d;
        // The project total must agree with the sum of the parts, so both figures have to come
        // from the same rule.
        EXPECT_EQ(startedKit().copyWith({.workLogRecords = c.log}).totalDurationSpentOnProject(),
                  total);
    }

    // The sessions are 9:00 to 10:00 and 22:27 to 22:28, which leaves a gap for the queries below.
    const QList<WorkLogRecord> log{WorkLogRecord(u"a"_s, at(9), at(10)),
                                   WorkLogRecord(u"b"_s, at(22, 27), at(22, 28))};
    EXPECT_EQ(overlappingSession(log, at(20, 29), at(22, 29))->recordId(), u"b"_s);
    // Touching is not overlapping: a session starting at 10:00 may follow one that ends at 10:00.
    EXPECT_FALSE(overlappingSession(log, at(10), at(11)));
    // an edited session does not overlap itself
    EXPECT_FALSE(overlappingSession(log, at(9, 30), at(10), u"a"_s));
}

// The statistics read the compact spans in place of the log: stale ones would count an old log.
TEST(ProjectOperationsTest, WorkedSpansFollowTheLog)
{
    // Starts at 23:30 and runs an hour, so it ends in the next year. This decides which year and
    // month the span belongs to.
    const LocalDateTime newYearsEve = LocalDateTime::fromFields(2023, 12, 31, 23, 30);
    // The second session is earlier in time, so the expected spans also show that log order is
    // kept and not sorted.
    const QList<WorkLogRecord> log{WorkLogRecord(u"a"_s, at(9), at(10), 40min),
                                   WorkLogRecord(u"b"_s, newYearsEve, newYearsEve + 1h)};
    const Project kit = startedKit().copyWith({.workLogRecords = log});
    // A span has start, end, worked time, and the year and month of the start. The first has 40min
    // from its active duration, not the full hour; the second has none recorded and so counts 1h.
    // It stays in 2023, 12 although it ends in 2024.
    const QList<WorkedSpan> spans{
        {at(9).instant(), at(10).instant(), 40min, 2024, 5},
        {newYearsEve.instant(), (newYearsEve + 1h).instant(), 1h, 2023, 12},
    };
    EXPECT_EQ(kit.workedSpans(), spans);
    // A change that does not touch the log must leave the spans as they were.
    EXPECT_EQ(kit.copyWith({.notes = u"x"_s}).workedSpans(), spans);

    const QList<WorkLogRecord> shorter{log[1]};
    // Replacing the log must renew the spans, here from two to one, and an empty log must clear
    // them.
    EXPECT_EQ(kit.copyWith({.workLogRecords = shorter}).workedSpans(), QList{spans[1]});
    EXPECT_TRUE(kit.copyWith({.workLogRecords = QList<WorkLogRecord>{}}).workedSpans().isEmpty());
    EXPECT_TRUE(startedKit().workedSpans().isEmpty());
    // The constructor that takes changes is a separate way in, so it has to fill the spans as
    // copyWith does.
    const Project built(DrillType::Round,
                        FullOrPartialDrillType::Full,
                        ProjectStatusTypes::Started,
                        {.workLogRecords = log});
    EXPECT_EQ(built.workedSpans(), spans);
}

// With an active duration, that is the worked time and the rest is pause: 60 - 40 = 20 minutes.
// The project total uses the worked time. Without one, the whole interval counts as worked.
TEST(ProjectOperationsTest, ActiveDurationSplitsWorkedAndPausedTime)
{
    const WorkLogRecord paused(u"w"_s, at(9), at(10), 40min);
    EXPECT_EQ(paused.duration(), 40min);
    EXPECT_EQ(paused.pausedDuration(), 20min);
    EXPECT_EQ(
        startedKit().copyWith({.workLogRecords = QList{paused}}).totalDurationSpentOnProject(),
        40min);
    const WorkLogRecord whole(u"w"_s, at(9), at(10));
    EXPECT_EQ(whole.duration(), 1h);
    EXPECT_EQ(whole.pausedDuration(), 0us);
}

// A resolved flag for the same colour may stand beside an open one, so the search must look at the
// state as well as the colour.
TEST(ProjectOperationsTest, OpenIssueOfFindsTheUnresolvedFlagOfThatColour)
{
    const ColourIssue open(u"310"_s, ColourIssueType::Missing, at(9));
    // Just resolvedAt is set, without resolvedBy, and that is enough for the flag to count as
    // resolved.
    const ColourIssue resolved =
        ColourIssue(u"310"_s, ColourIssueType::NotEnough, at(8)).copyWith({.resolvedAt = at(9)});
    const ColourIssue other(u"B5200"_s, ColourIssueType::Missing, at(9));
    // Both orders are tried, so taking simply the first or the last flag of the colour would fail
    // in one of them.
    for (const auto &issues : {QList{resolved, open, other}, QList{other, open, resolved}}) {
        const Project kit = startedKit().copyWith({.colourIssues = issues});
        EXPECT_EQ(kit.openIssueOf(u"310"), open);
        // Colour codes are compared with case: B5200 has an open flag, b5200 has none.
        EXPECT_FALSE(kit.openIssueOf(u"b5200"));
    }
    EXPECT_FALSE(startedKit().copyWith({.colourIssues = QList{resolved}}).openIssueOf(u"310"));
}

// The offer depends on a change of state: the kit must move from a running status to an ended one,
// have bags required, not be on the wish list, and have no leftovers recorded.
TEST(ProjectOperationsTest, OffersLeftoversOnlyWhenAKitWithColoursEndsItsLife)
{
    const Project stored = startedKit().copyWith(
        {.bagsRequired = QList{BagsRequiredRecord(DrillType::Round, u"310"_s, 2)}});
    // Has no bags, and still counts as recorded: what matters is that the record exists, so the
    // user is not asked again.
    const auto leftovers = ProjectLeftovers(at(9), DrillType::Round);

    struct Case
    {
        const char *what = nullptr;
        // The stored state, on which the method is called; the state about to be saved is its
        // argument.
        Project before;
        Project after;
        bool offers = false;
    };

    // The wish-list and no-bags cases start from the same stored kit as the offering ones, so the
    // state being saved decides there. Going from completedKept to completedSold gives no offer,
    // because the kit had already ended.
    const Case cases[] = {
        {"started to completedKept",
         stored,
         stored.copyWith({.status = ProjectStatusTypes::CompletedKept}),
         true},
        {"started to abandoned",
         stored,
         stored.copyWith({.status = ProjectStatusTypes::Abandoned}),
         true},
        {"completedKept to completedSold",
         stored.copyWith({.status = ProjectStatusTypes::CompletedKept}),
         stored.copyWith({.status = ProjectStatusTypes::CompletedSold}),
         false},
        {"still started", stored, stored.copyWith({.notes = u"x"_s}), false},
        {"wishlist kit",
         stored,
         stored.copyWith({.isWishList = true, .status = ProjectStatusTypes::CompletedKept}),
         false},
        {"no bags required",
         stored,
         stored.copyWith({.status = ProjectStatusTypes::CompletedKept,
                          .bagsRequired = QList<BagsRequiredRecord>{}}),
         false},
        {"leftovers already recorded",
         stored.copyWith({.leftovers = leftovers}),
         stored.copyWith({.status = ProjectStatusTypes::CompletedKept, .leftovers = leftovers}),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.before.offersLeftoversWhenSavedAs(c.after), c.offers);
    }
}

} // namespace
} // namespace dazz
