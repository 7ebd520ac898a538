// A kit's colours over the real local database: the state built from kit, catalogues and
// stock, and the operations with their undo, including a kit write that fails after the stock
// write.
#include "blocs/project_colors_controller.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "in_memory_preferences.h"
#include "kit_colours_database.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "log_capture.h"
#include "models/labels/project_colour_labels.h"
#include "repos/custom_colors_repository.h"
#include "repos/projects_repository_powersync.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "time_tracking_fakes.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/error.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz {
namespace {

// Serves catalogues from memory. DMC gets nine colours whose ids mix numbers with a lettered one,
// to test sorting; other paths get a header without rows, so they parse but add no section. Id 404
// is missing on purpose and serves as the unknown colour.
AssetReader catalogueReader()
{
    return [](const QString &path) -> QByteArray {
        if (path.endsWith(u"dmc_colors.csv"_s)) {
            return "id;code;name;hex\r\n1;1;One;#111111\r\n2;2;Two;#222222\r\n3;3;Three;#333333\r\n"
                   "9;9;Nine;#999999\r\n12;12;Twelve;#121212\r\n310;310;Black;#000000\r\n"
                   "3865;3865;Winter White;#FFFFFF\r\nB5200;B5200;Snow White;#FFFFFE\r\n"
                   "816;816;Dark Red;#AA0000\r\n";
        }
        return "id;code;name;hex\r\n";
    };
}

QList<QString> idsOf(const QList<ProjectColor> &colors)
{
    QList<QString> ids;
    for (const ProjectColor &color : colors)
        ids.append(color.item.colorId);
    return ids;
}

// Adds short calls for one followed kit on top of the database fixture. A test calls open() first,
// since `m_controller` and `m_kitId` are empty until then, and reads the kit back through
// stored().
class ProjectColorsControllerTest : public test::KitColoursDatabase
{
protected:
    ProjectColorsControllerTest()
        : KitColoursDatabase(catalogueReader())
    {}

    // Stores a kit with these colours and issues and follows it.
    ProjectColorsController &open(const QStringList &colorIds,
                                  QList<ColourIssue> issues = {},
                                  DrillType type = DrillType::Round)
    {
        // Remembering the id ties stored() to this kit. Kits added with store() alone leave it
        // unchanged, so they can play the other kits in the collection.
        QString id = store(colorIds, std::move(issues), type, ProjectStatusTypes::Started);
        m_kitId = id;
        m_controller = followKit(id).get();
        return *m_controller;
    }

    QString store(const QStringList &colorIds,
                  QList<ColourIssue> issues,
                  DrillType type,
                  ProjectStatusTypes status,
                  const QString &name = u"Kit"_s)
    {
        return storeKit(Project(type,
                                FullOrPartialDrillType::Full,
                                status,
                                {.projectName = name,
                                 .bagsRequired = bagsFor(type, colorIds),
                                 .colourIssues = issues}));
    }

    void setStock(const QString &colorId, DrillType type, double bags)
    {
        // The qualified name is needed: this three-argument overload hides the base class method
        // of the same name.
        KitColoursDatabase::setStock({StockTotal{colorId, type, bags}});
    }

    double stock(const QString &colorId, DrillType type) const { return stockOf(colorId, type); }

    // Reads the repository and not the controller's state, so a check proves what was written. The
    // optional is dereferenced unchecked, so the kit must exist.
    Project stored() const { return *m_projects->projectByDocumentId(m_kitId); }

    // The date is fixed and `minute` alone sets the order between issues. Calling it again with
    // the same arguments gives an equal issue, which lets the undo tests compare a restored issue
    // as a whole.
    ColourIssue notEnough(const QString &colorId, std::optional<double> bagsShort, int minute = 0)
    {
        return ColourIssue(colorId,
                           ColourIssueType::NotEnough,
                           LocalDateTime::fromFields(2026, 3, 1, 10, minute),
                           bagsShort);
    }

    // Finishes the task and then settles before returning, so the next line of a test may read the
    // controller's state as well as the database. An error in the task comes out of here, which
    // the EXPECT_THROW checks rely on.
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        T value = test::runTask(std::move(task));
        settle();
        return value;
    }

    // A task without a result needs its own overload, because its outcome can't be held in a
    // variable across settle().
    void run(QCoro::Task<> task)
    {
        test::runTask(std::move(task));
        settle();
    }

    // Makes every later write of the kit's row fail, as a full disk would.
    void refuseKitWrites()
    {
        // The trigger hits updates of `projects` and nothing else, so the stock write before it
        // succeeds and the operation fails halfway. ABORT undoes the refused statement and reports
        // an error. It stays in place for the rest of the test, so stock and kits must be set up
        // first.
        exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON projects BEGIN "
             u"SELECT RAISE(ABORT, 'disk full'); END"_s);
    }

    ProjectColorsController *m_controller = nullptr; // disposed with the database
    QString m_kitId;
};

TEST_F(ProjectColorsControllerTest, EmptyKitHasNothing)
{
    const auto &state = open({}).state();
    EXPECT_THAT(state.flagged, IsEmpty());
    EXPECT_THAT(state.sections, IsEmpty());
    EXPECT_THAT(state.allSections, IsEmpty());
    EXPECT_FALSE(state.review);
    EXPECT_EQ(state.colorCount(), 0);
}

// Colours 2 and 3 have open issues, flagged at minutes 1 and 5. They head the list in that order
// and drop out of `sections`, while `allSections` still shows them at their place in the
// catalogue. colors() joins both parts: 2, 3, then 1.
TEST_F(ProjectColorsControllerTest, FlaggedColoursComeFirstAndLeaveTheirSection)
{
    auto &controller = open({u"1"_s, u"2"_s, u"3"_s, u"404"_s},
                            {notEnough(u"3"_s, 2, 5), notEnough(u"2"_s, std::nullopt, 1)});
    const auto &state = controller.state();
    EXPECT_THAT(idsOf(state.flagged), ElementsAre(u"2"_s, u"3"_s)); // oldest flag first
    ASSERT_EQ(state.sections.size(), 1);
    EXPECT_EQ(state.sections[0].title, u"DMC"_s);
    EXPECT_THAT(idsOf(state.sections[0].colors), ElementsAre(u"1"_s)); // unknown 404 skipped
    EXPECT_THAT(idsOf(state.allSections[0].colors), ElementsAre(u"1"_s, u"2"_s, u"3"_s));
    EXPECT_THAT(idsOf(state.colors()), ElementsAre(u"2"_s, u"3"_s, u"1"_s));
}

// The kit takes round drills, and the spares set here are square. The review is about a kit whose
// colours are in stock in another drill type, and it appears with the third such colour.
TEST_F(ProjectColorsControllerTest, SparesReviewNeedsThreeColoursAndEndsWhenKept)
{
    auto &controller = open({u"1"_s, u"2"_s, u"3"_s});
    setStock(u"1"_s, DrillType::Square, 2);
    setStock(u"2"_s, DrillType::Square, 1);
    EXPECT_FALSE(controller.state().review) << "two colours are not enough";
    setStock(u"3"_s, DrillType::Square, 4);
    ASSERT_TRUE(controller.state().review);
    EXPECT_EQ(controller.state().review->drillType, DrillType::Square);
    EXPECT_THAT(idsOf(controller.state().review->colors), ElementsAre(u"1"_s, u"2"_s, u"3"_s));
    // The third colour is 3, set to 4 bags above.
    EXPECT_EQ(controller.state().review->bagsOf(controller.state().review->colors[2]), 4);

    controller.keepReviewedSpares();
    EXPECT_FALSE(controller.state().review);
    // Changes the stock after the review was kept, since a new stock value makes the state be
    // worked out again and could bring the review back.
    setStock(u"1"_s, DrillType::Square, 5);
    EXPECT_FALSE(controller.state().review) << "a kept review stays away";
}

// Three colours of a round kit, one case each: 1 has spares in two other types, 2 has half a bag
// of its own type plus square ones, and 3 has nothing.
TEST_F(ProjectColorsControllerTest, HintsCoversAndTakes)
{
    auto &controller = open({u"1"_s, u"2"_s, u"3"_s}, {notEnough(u"2"_s, std::nullopt)});
    setStock(u"1"_s, DrillType::Square, 3);
    setStock(u"1"_s, DrillType::Special, 3);
    setStock(u"2"_s, DrillType::Round, 0.5);
    setStock(u"2"_s, DrillType::Square, 4);

    // Copied out of the state, so later changes of the state can't alter what is checked here.
    const auto tie = *controller.state().colorById(u"1"_s);
    EXPECT_EQ(tie.bagsInStock, 0);
    EXPECT_THAT(
        tie.spares,
        ElementsAre(SparesOfType{DrillType::Square, 3}, SparesOfType{DrillType::Special, 3}));
    ASSERT_TRUE(tie.sparesHint());
    EXPECT_EQ(tie.sparesHint()->drillType, DrillType::Square) << "the earlier type wins a tie";

    // Colour 2 has an issue that names no amount. Its 0.5 round bags are enough to suppress the
    // hint at the 4 square ones, but not to count as cover. What can be taken is what is there:
    // 0.5.
    const auto half = *controller.state().colorById(u"2"_s);
    EXPECT_FALSE(half.sparesHint()) << "stock above 0 meets an issue without bags short";
    EXPECT_FALSE(half.sparesCoverIssue()) << "covering asks for a whole bag";
    EXPECT_EQ(half.bagsToTake(), 0.5);

    const auto none = *controller.state().colorById(u"3"_s);
    EXPECT_FALSE(none.sparesHint());
    EXPECT_EQ(none.bagsToTake(), 0);
}

// Five kits share colour 1 with the opened one. The one not received and the one with square
// drills are left out. By name alone "B started" would come second, but it stands last, so the
// group counts before the name.
TEST_F(ProjectColorsControllerTest, OtherKitsAreGroupedAndSorted)
{
    store({u"1"_s}, {}, DrillType::Round, ProjectStatusTypes::Started, u"B started"_s);
    store({u"1"_s}, {}, DrillType::Round, ProjectStatusTypes::CompletedKept, u"A no date"_s);
    store({u"1"_s}, {}, DrillType::Round, ProjectStatusTypes::NotReceived, u"Not here"_s);
    store({u"1"_s}, {}, DrillType::Square, ProjectStatusTypes::Started, u"Other type"_s);
    store({u"1"_s}, {}, DrillType::Round, ProjectStatusTypes::Abandoned, u"Gave up"_s);
    auto &controller = open({u"1"_s});
    QStringList names;
    const auto color = controller.state().colorById(u"1"_s);
    ASSERT_TRUE(color);
    for (const OtherKit &kit : color->otherKits)
        names.append(kit.project.projectName().value_or(QString()));
    EXPECT_THAT(names, ElementsAre(u"A no date"_s, u"Gave up"_s, u"B started"_s));
}

// Amounts are rounded to tenths before they are judged: 0.04 becomes 0 and is dropped like the
// negative and the infinite one. With nothing left there is no result and no record on the kit.
// 0.25 is kept as 0.3, the same in the result, the stock and the kit.
TEST_F(ProjectColorsControllerTest, LeftoversKeepOnlyRealAmountsAndRound)
{
    auto &controller = open({u"1"_s, u"2"_s, u"3"_s});
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(
        run(controller.addLeftovers({{u"1"_s, 0.04}, {u"2"_s, -1}, {u"3"_s, inf}}, u"menu"_s)));
    EXPECT_FALSE(stored().leftovers());

    const auto added = run(controller.addLeftovers({{u"1"_s, 0.25}}, u"card"_s));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->bags, 0.3);
    EXPECT_EQ(stock(u"1"_s, DrillType::Round), 0.3);
    ASSERT_TRUE(stored().leftovers());
    EXPECT_EQ(stored().leftovers()->bags().value(u"1"_s), 0.3);
    // A superset check, so further events sent on the way don't break the test.
    EXPECT_THAT(m_events.names,
                testing::IsSupersetOf({u"stock_drills_edited"_s, u"leftovers_added"_s}));

    // One undo has to take back both writes, the stock and the kit's record.
    run(added->undo());
    EXPECT_EQ(stock(u"1"_s, DrillType::Round), 0);
    EXPECT_FALSE(stored().leftovers());
}

// Colour 1 lacks 2 bags and 3 are in stock: 2 are taken, 1 stays and the issue closes. Colour 2
// lacks 2 with 0.5 in stock: all of it goes and the issue stays open at 1.5.
TEST_F(ProjectColorsControllerTest, TakeFromSparesCoversOrShortens)
{
    auto &controller = open({u"1"_s, u"2"_s}, {notEnough(u"1"_s, 2), notEnough(u"2"_s, 2, 1)});
    setStock(u"1"_s, DrillType::Round, 3);
    setStock(u"2"_s, DrillType::Round, 0.5);

    const auto covering = run(controller.takeFromSpares(u"1"_s));
    ASSERT_TRUE(covering);
    EXPECT_TRUE(covering->covered);
    EXPECT_EQ(covering->bags(), 2);
    EXPECT_EQ(stock(u"1"_s, DrillType::Round), 1);
    EXPECT_FALSE(stored().openIssueOf(u"1"_s));
    // The covered issue remains in the kit's list, marked with how it was resolved; openIssueOf()
    // just no longer finds it.
    EXPECT_EQ(stored().colourIssues()[0].resolvedBy(), ColourIssueResolution::Spares);

    const auto partial = run(controller.takeFromSpares(u"2"_s));
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->covered);
    EXPECT_EQ(partial->bags(), 0.5);
    EXPECT_EQ(stock(u"2"_s, DrillType::Round), 0);
    ASSERT_TRUE(stored().openIssueOf(u"2"_s));
    EXPECT_EQ(stored().openIssueOf(u"2"_s)->bagsShort(), 1.5);

    // The first operation is undone after the second has written the same kit. Each undo must
    // therefore put back its own colour and leave the other's issue and stock alone.
    run(covering->undo());
    run(partial->undo());
    EXPECT_EQ(stock(u"1"_s, DrillType::Round), 3);
    EXPECT_EQ(stock(u"2"_s, DrillType::Round), 0.5);
    EXPECT_EQ(stored().openIssueOf(u"1"_s), notEnough(u"1"_s, 2));
    EXPECT_EQ(stored().openIssueOf(u"2"_s), notEnough(u"2"_s, 2, 1));
    // Colour 9 is in the catalogue but not in this kit.
    EXPECT_FALSE(run(controller.takeFromSpares(u"9"_s))) << "no issue, nothing taken";
}

// Stock and kit are two writes, and the stock goes first. When the kit's write fails, the
// operation must restore the stock and still throw. Without that, colour 1 would stand at 3
// instead of 1, and colour 2 at 1 instead of 2.
TEST_F(ProjectColorsControllerTest, FailedKitStepPutsTheStockBack)
{
    auto &controller = open({u"1"_s, u"2"_s}, {notEnough(u"2"_s, 1)});
    setStock(u"1"_s, DrillType::Round, 1);
    setStock(u"2"_s, DrillType::Round, 2);
    test::LogCapture log;
    refuseKitWrites();

    EXPECT_THROW(run(controller.addLeftovers({{u"1"_s, 2}}, u"menu"_s)), Error);
    EXPECT_EQ(stock(u"1"_s, DrillType::Round), 1);
    EXPECT_THROW(run(controller.takeFromSpares(u"2"_s)), Error);
    EXPECT_EQ(stock(u"2"_s, DrillType::Round), 2);
    EXPECT_TRUE(stored().openIssueOf(u"2"_s));
}

// Leftovers of 2 on a stock of 1 make 3. The undo lowers the stock and then fails on the kit, so
// it has to raise it to 3 again.
TEST_F(ProjectColorsControllerTest, FailedUndoKitStepPutsTheStockBack)
{
    auto &controller = open({u"1"_s});
    setStock(u"1"_s, DrillType::Round, 1);
    const auto added = run(controller.addLeftovers({{u"1"_s, 2}}, u"menu"_s));
    ASSERT_TRUE(added);
    test::LogCapture log;
    // Refusal starts after the leftovers are stored; any earlier, addLeftovers itself would fail.
    refuseKitWrites();
    EXPECT_THROW(run(added->undo()), Error);
    EXPECT_EQ(stock(u"1"_s, DrillType::Round), 3) << "the kit still records the leftovers";
}

// Colour 1 is listed twice among three records. Removing it drops both records and its issue,
// leaving one record. The undo restores one of the two records together with the issue, so the kit
// ends with two.
TEST_F(ProjectColorsControllerTest, RemovingAColourListedTwiceAndItsUndo)
{
    auto &controller = open({u"1"_s, u"2"_s, u"1"_s}, {notEnough(u"1"_s, 1)});
    const auto removed = run(controller.removeColor(u"1"_s));
    ASSERT_TRUE(removed);
    ASSERT_EQ(stored().bagsRequired().size(), 1);
    EXPECT_THAT(stored().colourIssues(), IsEmpty());
    EXPECT_EQ(m_events.names.last(), u"colour_removed"_s);
    EXPECT_FALSE(controller.state().colorById(u"1"_s));

    run(removed->undo());
    ASSERT_EQ(stored().bagsRequired().size(), 2) << "only the first record comes back";
    EXPECT_EQ(stored().bagsRequired()[0].colorId(), u"1"_s);
    EXPECT_EQ(stored().colourIssues().size(), 1);
    EXPECT_FALSE(run(controller.removeColor(u"404"_s)));
}

// Four of the five ids count, as 9 is given twice. The result is the whole list in order, with the
// old 12 between the new ones: plain numbers by value, then B5200.
TEST_F(ProjectColorsControllerTest, AddedColoursSortByNumberThenText)
{
    auto &controller = open({u"12"_s});
    const auto added = run(controller.addColors({u"B5200"_s, u"310"_s, u"3865"_s, u"9"_s, u"9"_s}));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->count, 4);
    QStringList ids;
    // Kept in a local for the loop: a temporary made inside the range expression could be gone
    // before the first pass.
    const Project kit = stored();
    for (const BagsRequiredRecord &record : kit.bagsRequired())
        ids.append(record.colorId());
    EXPECT_THAT(ids, ElementsAre(u"9"_s, u"12"_s, u"310"_s, u"3865"_s, u"B5200"_s));
    EXPECT_FALSE(run(controller.addColors({u"12"_s}))) << "already listed";

    // The issue is set after the colour was added and before the undo. If it outlived the undo,
    // the kit would hold an issue for a colour it no longer lists.
    run(controller.toggleIssue(u"310"_s, ColourIssueType::Missing));
    run(added->undo());
    EXPECT_EQ(stored().bagsRequired().size(), 1);
    EXPECT_THAT(stored().colourIssues(), IsEmpty()) << "the new colour's issue goes too";
}

// Bags short add up from an unset start: 0.5 and then 1.5 give 2. Switching the type to Missing
// clears the amount, and switching back begins again without one. Going from 0.5 down by 1 unsets
// the amount but leaves the issue open. Toggling the type it already has removes the issue.
TEST_F(ProjectColorsControllerTest, IssuesToggleSwitchAndBagsShort)
{
    auto &controller = open({u"1"_s});
    run(controller.toggleIssue(u"1"_s, ColourIssueType::NotEnough));
    run(controller.changeBagsShort(u"1"_s, 0.5));
    run(controller.changeBagsShort(u"1"_s, 1.5));
    EXPECT_EQ(stored().openIssueOf(u"1"_s)->bagsShort(), 2);
    run(controller.toggleIssue(u"1"_s, ColourIssueType::Missing));
    EXPECT_EQ(stored().openIssueOf(u"1"_s)->bagsShort(), std::nullopt);
    run(controller.toggleIssue(u"1"_s, ColourIssueType::NotEnough));
    run(controller.changeBagsShort(u"1"_s, 0.5));
    run(controller.changeBagsShort(u"1"_s, -1));
    ASSERT_TRUE(stored().openIssueOf(u"1"_s));
    EXPECT_EQ(stored().openIssueOf(u"1"_s)->bagsShort(), std::nullopt);
    EXPECT_TRUE(controller.state().colorById(u"1"_s)->issue);
    run(controller.toggleIssue(u"1"_s, ColourIssueType::NotEnough));
    EXPECT_THAT(stored().colourIssues(), IsEmpty());
}

TEST_F(ProjectColorsControllerTest, SparesEditsAndTheirUndo)
{
    auto &controller = open({u"1"_s});
    setStock(u"1"_s, DrillType::Round, 1);
    // A negative or infinite total is refused without a result, while a change that would go below
    // 0 is cut off at 0, as the last step shows with 1 - 5.
    EXPECT_FALSE(run(controller.setSpares(u"1"_s, -1)));
    EXPECT_FALSE(run(controller.setSpares(u"1"_s, std::numeric_limits<double>::infinity())));
    // 2.25 is rounded to 2.3, the same tenths as for leftovers, so `after` is the value in stock
    // and not the one asked for.
    const auto set = run(controller.setSpares(u"1"_s, 2.25));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->before, 1);
    EXPECT_EQ(set->after, 2.3);
    run(set->undo());
    EXPECT_EQ(stock(u"1"_s, DrillType::Round), 1);
    const auto down = run(controller.changeSpares(u"1"_s, -5));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->after, 0) << "never below 0";
}

// Typed amounts may have spaces around them and a comma or a point as decimal sign, and they come
// out in tenths: "0.25" gives 0.3. Empty, negative and unreadable texts give no amount.
TEST(ParseTypedBagsTest, ReadsAmounts)
{
    const struct
    {
        QString text;
        std::optional<double> bags;
    } cases[] = {{u" 1,5 "_s, 1.5},
                 {u"-2"_s, std::nullopt},
                 {u"abc"_s, std::nullopt},
                 {u"0.25"_s, 0.3},
                 {u""_s, std::nullopt},
                 {u"2,5"_s, 2.5}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ProjectColorsController::parseTypedBags(c.text), c.bags);
    }
}

// Digits inside an id compare as a number, so 415 comes before 3799 although its text sorts after
// it. Numbers go before letters, and this also holds behind a shared prefix such as "dmc_".
TEST(ColorIdOrderTest, NumbersInsideIdsGoByValue)
{
    const struct
    {
        QString first;
        QString second;
    } cases[] = {
        {u"9"_s, u"12"_s},
        {u"415"_s, u"3799"_s},
        {u"3865"_s, u"B5200"_s},
        {u"9a"_s, u"12"_s},
        {u"dmc_415"_s, u"dmc_3799"_s},
        {u"dmc_3799"_s, u"dmc_3865"_s},
        {u"dmc_3865"_s, u"dmc_Blanc"_s},
        {u"custom_2"_s, u"custom_10"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.first + u" < "_s + c.second).toStdString());
        // Both directions are checked, because a sort needs a strict order: if each of two ids
        // were less than the other, std::sort would have undefined behaviour.
        EXPECT_TRUE(colorIdLess(c.first, c.second));
        EXPECT_FALSE(colorIdLess(c.second, c.first));
    }
    // Sorting by text would give 3799, 3865, 415, so the expected order can't come about by
    // comparing strings.
    QList<BagsRequiredRecord> bags{BagsRequiredRecord(DrillType::Round, u"dmc_3799"_s, 1),
                                   BagsRequiredRecord(DrillType::Round, u"dmc_415"_s, 1),
                                   BagsRequiredRecord(DrillType::Round, u"dmc_3865"_s, 1)};
    sortBagsRequired(bags);
    QStringList ids;
    for (const auto &bag : bags)
        ids.append(bag.colorId());
    EXPECT_EQ(ids, (QStringList{u"dmc_415"_s, u"dmc_3799"_s, u"dmc_3865"_s}));
}

TEST(ProjectColourLabelsTest, BagsAndIssues)
{
    const auto texts = lookupAppLocalizations(u"en"_s);
    // `texts` has to stay in scope as long as this reference is used.
    const AppLocalizations &l10n = *texts;
    // Half a bag takes the singular and 0 the plural; halves are written with the ½ sign, joined
    // to the whole number.
    EXPECT_EQ(bagsAmountLabel(l10n, 0.5), u"½ bag"_s);
    EXPECT_EQ(bagsAmountLabel(l10n, 1.5), u"1½ bags"_s);
    EXPECT_EQ(bagsAmountLabel(l10n, 1), u"1 bag"_s);
    EXPECT_EQ(bagsAmountLabel(l10n, 0), u"0 bags"_s);
    const LocalDateTime at = LocalDateTime::fromFields(2026, 3, 1, 10, 0);
    EXPECT_EQ(colourIssueLabel(l10n, ColourIssue(u"1"_s, ColourIssueType::Missing, at)),
              u"Missing from kit"_s);
    EXPECT_EQ(colourIssueLabel(l10n, ColourIssue(u"1"_s, ColourIssueType::NotEnough, at, 1.5)),
              u"Not enough · 1½ bags short"_s);
    // The last argument is the day to compare with: in the same year the date goes without its
    // year, seen from 2027 it carries 2026.
    EXPECT_EQ(shortDateLabel(l10n, at, at), u"Mar 1"_s);
    EXPECT_EQ(shortDateLabel(l10n, at, LocalDateTime::fromFields(2027, 1, 1, 0, 0)),
              u"Mar 1, 2026"_s);
}

} // namespace
} // namespace dazz
