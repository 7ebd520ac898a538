/*
 * Tests the repository that counts bags of drills by colour and drill type, with one table row per
 * colour. Bulk changes run as tasks and return the totals they replaced, which restoreBags takes
 * to undo them; setting a single count shows in memory at once and is stored later. The fixture
 * records the published lists, reads stored counts directly and looks at the upload queue, so a
 * test can tell what was shown, written and queued. Rows that arrive by download must reach
 * listeners as well.
 */
#include "repos/drills_stock_repository.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <QUuid>

#include "log_capture.h"
#include "repo_test_database.h"
#include "utils/error.h"

using namespace dazz;
using dazz::test::runTask;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz {
// GoogleTest finds this by the argument's namespace, so it has to stay in dazz for failures to
// show readable totals.
inline void PrintTo(const StockTotal &t, std::ostream *os)
{
    *os << "{" << t.colorId.toStdString() << ", " << rawStringValue(t.drillType).toStdString()
        << ", " << t.total << "}";
}
} // namespace dazz

class DrillsStockRepositoryTest : public test::RepoTestDatabase
{
protected:
    // The repository starts on a table without seeded rows, so what seed() adds reaches it through
    // its watch.
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        m_repo = std::make_unique<PowerSyncDrillsStockRepository>(m_db);
        m_listening = m_repo->stockRecordsStream().listen(
            [this](const StockRecords &records) { m_published.push_back(records); });
        settle();
    }

    void TearDown() override
    {
        m_listening.cancel();
        m_repo.reset();
        RepoTestDatabase::TearDown();
    }

    // A stored row; the queue is cleared so that tests see only what the repository writes.
    void seed(const QString &id, const QString &colorId, double square, double round = 0)
    {
        exec(u"INSERT INTO drillsStock (id, colorId, Square, Round, Special, CrystalRound, "
             "CrystalSquare, CrystalSpecial) VALUES (?, ?, ?, ?, 0, 0, 0, 0)"_s,
             {id, colorId, square, round});
        // The insert itself is queued for upload and would otherwise be counted among the
        // repository's own entries.
        clearQueue();
        settle();
    }

    // Reads the table, not the repository's memory. A column name cannot be bound as a parameter,
    // so it is put into the text. A missing row or a value that is no number gives -1, which
    // cannot pass for a count because counts stop at 0.
    double stored(const QString &colorId, DrillType type)
    {
        const auto row = runTask(m_db->getOptional(
            u"SELECT \"%1\" AS n FROM drillsStock WHERE colorId = ?"_s.arg(rawStringValue(type)),
            {colorId}));
        return row ? row->value(u"n"_s).number().value_or(-1) : -1;
    }

    std::unique_ptr<PowerSyncDrillsStockRepository> m_repo;
    std::vector<StockRecords> m_published;
    Subscription m_listening;
};

TEST_F(DrillsStockRepositoryTest, ChangesApplyInOrderRoundedAndClampedWritingOnlyTheEnd)
{
    struct Case
    {
        const char *what;
        QList<double> bags;
        double result;
    };

    // Each case starts from 1 bag. The first goes 1, 2.5, 0.5. The second goes 1, then -1 clamped
    // to 0, then 1.5; adding up the changes before clamping would give 0.5 instead.
    const std::vector<Case> cases{
        {"+1.5 then -2", {1.5, -2}, 0.5},
        {"-2 is clamped to 0 before +1.5", {-2, 1.5}, 1.5},
        {"more taken than held", {-5}, 0},
        {"rounded to one decimal", {0.25, 0.01}, 1.3}, // 1.25 -> 1.3, 1.31 -> 1.3
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(u"DELETE FROM drillsStock"_s);
        seed(u"r1"_s, u"dmc_310"_s, 1);
        QList<StockChange> changes;
        for (double bags : c.bags)
            changes.append({u"dmc_310"_s, DrillType::Square, bags});
        // Several changes to one count give a single undo entry with the total from before the
        // first of them.
        EXPECT_THAT(runTask(m_repo->changeBags(changes)),
                    ElementsAre(StockTotal{u"dmc_310"_s, DrillType::Square, 1}));
        EXPECT_EQ(m_repo->getStockRecordOrNull(u"dmc_310"_s)->bagsLeft(DrillType::Square),
                  c.result);
        EXPECT_EQ(stored(u"dmc_310"_s, DrillType::Square), c.result);
        const auto entries = queued();
        // Steps in between are not queued: two changes still make one entry, and it carries just
        // the column that changed.
        ASSERT_EQ(entries.size(), 1U);
        EXPECT_EQ(entries[0].op, u"PATCH"_s);
        EXPECT_EQ(entries[0].data, (ordered_json{{"Square", c.result}}));
        clearQueue();
    }
}

TEST_F(DrillsStockRepositoryTest, UnchangedTotalsAreNeitherWrittenNorUndone)
{
    seed(u"r1"_s, u"dmc_310"_s, 1);
    // 1 + 0.01 is rounded back to 1, so there is nothing to write and nothing to undo.
    EXPECT_THAT(runTask(m_repo->changeBags({{u"dmc_310"_s, DrillType::Square, 0.01}})), IsEmpty());
    EXPECT_THAT(runTask(m_repo->changeBags({})), IsEmpty());
    EXPECT_THAT(queued(), IsEmpty());
}

TEST_F(DrillsStockRepositoryTest, ChangeOfAColourWithoutRowCreatesOne)
{
    const auto undo = runTask(m_repo->changeBags({{u"ab_1"_s, DrillType::Round, 2}}));
    // A colour without a row counts as 0, so undoing sets the new row's count to 0.
    EXPECT_THAT(undo, ElementsAre(StockTotal{u"ab_1"_s, DrillType::Round, 0}));
    const auto record = m_repo->getStockRecordOrNull(u"ab_1"_s);
    ASSERT_TRUE(record);
    EXPECT_EQ(QUuid::fromString(*record->id).version(), QUuid::Random);
    const auto entries = queued();
    ASSERT_EQ(entries.size(), 1U);
    // A new row is queued whole, with all six counts, unlike the PATCH for an existing one.
    EXPECT_EQ(entries[0].op, u"PUT"_s);
    EXPECT_EQ(entries[0].id, *record->id);
    EXPECT_EQ(entries[0].data,
              (ordered_json{{"colorId", "ab_1"},
                            {"Square", 0.0},
                            {"Round", 2.0},
                            {"Special", 0.0},
                            {"CrystalRound", 0.0},
                            {"CrystalSquare", 0.0},
                            {"CrystalSpecial", 0.0}}));
}

TEST_F(DrillsStockRepositoryTest, MovingBagsAddsThemToTheTargetAndUndoRestoresBoth)
{
    seed(u"r1"_s, u"dmc_310"_s, 2, 1.5);
    const auto undo = runTask(m_repo->moveBags(u"dmc_310"_s, DrillType::Square, DrillType::Round));
    // Both totals are from before the move, the source first. 2 bags join the 1.5 already there,
    // which makes 3.5 and leaves 0.
    EXPECT_THAT(undo,
                ElementsAre(StockTotal{u"dmc_310"_s, DrillType::Square, 2},
                            StockTotal{u"dmc_310"_s, DrillType::Round, 1.5}));
    EXPECT_EQ(stored(u"dmc_310"_s, DrillType::Round), 3.5);
    EXPECT_EQ(stored(u"dmc_310"_s, DrillType::Square), 0);
    EXPECT_EQ(m_published.back().front().bagsLeft(DrillType::Round), 3.5);

    // Restoring returns the totals it replaces in turn, so its result can serve as a redo.
    const auto redo = runTask(m_repo->restoreBags(undo));
    EXPECT_THAT(redo,
                ElementsAre(StockTotal{u"dmc_310"_s, DrillType::Square, 0},
                            StockTotal{u"dmc_310"_s, DrillType::Round, 3.5}));
    EXPECT_EQ(stored(u"dmc_310"_s, DrillType::Square), 2);
    EXPECT_EQ(stored(u"dmc_310"_s, DrillType::Round), 1.5);
}

TEST_F(DrillsStockRepositoryTest, MoveToTheSameTypeDoesNothing)
{
    seed(u"r1"_s, u"dmc_310"_s, 2);
    const std::size_t published = m_published.size();
    // The task is held back so that the database can be checked between the call and the task's
    // end.
    auto move = m_repo->moveBagsOfColors({{u"dmc_310"_s, DrillType::Square}}, DrillType::Square);
    EXPECT_EQ(m_db->sql().busyCount(), 0U); // nothing was even read
    EXPECT_THAT(runTask(std::move(move)), IsEmpty());
    EXPECT_EQ(m_published.size(), published);
    EXPECT_THAT(queued(), IsEmpty());
}

TEST_F(DrillsStockRepositoryTest, SettingACountPublishesAtOnceAndRoundsOnlyExistingRows)
{
    seed(u"r1"_s, u"dmc_310"_s, 1);
    // The colour "new" has no row yet and keeps 2.25 as given, while the existing row is rounded
    // to one decimal, 2.3.
    m_repo->updateStockRecordBagsLeft(DrillType::Square, u"new"_s, 2.25);
    m_repo->updateStockRecordBagsLeft(DrillType::Square, u"dmc_310"_s, 2.25);
    // Checked before settle(): the repository must already answer with the new counts while the
    // writes may still be pending.
    EXPECT_EQ(m_repo->getStockRecordOrNull(u"new"_s)->bagsLeft(DrillType::Square), 2.25);
    EXPECT_EQ(m_repo->getStockRecordOrNull(u"dmc_310"_s)->bagsLeft(DrillType::Square), 2.3);
    settle();
    EXPECT_EQ(stored(u"new"_s, DrillType::Square), 2.25);
    EXPECT_EQ(stored(u"dmc_310"_s, DrillType::Square), 2.3);

    m_repo->updateStockRecordBagsLeft(DrillType::Square, u"dmc_310"_s, -3);
    settle();
    EXPECT_EQ(stored(u"dmc_310"_s, DrillType::Square), 0); // never below 0
}

TEST_F(DrillsStockRepositoryTest, WatchRepublishesSyncedRowsAndSkipsUnreadableOnes)
{
    std::vector<StockRecords> late;
    auto lateListener = m_repo->stockRecordsStream().listen(
        [&](const StockRecords &records) { late.push_back(records); });
    EXPECT_THAT(late, IsEmpty()); // no replay of the current list

    test::LogCapture logs;
    // Taken before the download and handed to it, with no local change queued in between.
    const auto mark = runTask(m_db->queueMark());
    // Only the first row is usable: the second has text where a count belongs, and the third has
    // no colorId.
    ASSERT_TRUE(runTask(m_db->applyDownload(
        {{u"PUT"_s, u"drillsStock"_s, u"s1"_s, ordered_json{{"colorId", "fd_1"}, {"Special", 4}}},
         {u"PUT"_s, u"drillsStock"_s, u"s2"_s, ordered_json{{"colorId", "x"}, {"Round", "many"}}},
         {u"PUT"_s, u"drillsStock"_s, u"s3"_s, ordered_json{{"Round", 1}}}},
        1,
        mark)));
    settle();
    ASSERT_FALSE(late.empty());
    // An unreadable row is left out by itself and does not hold back the good one.
    ASSERT_EQ(late.back().size(), 1);
    EXPECT_EQ(late.back().front().colorId, u"fd_1"_s);
    EXPECT_EQ(late.back().front().bagsLeft(DrillType::Special), 4);
    // A count missing from the row stays empty and is not turned into 0.
    EXPECT_EQ(late.back().front().bagsByType[static_cast<int>(DrillType::Round)], std::nullopt);
    EXPECT_EQ(m_repo->getStockRecordOrNull(u"fd_1"_s)->id, u"s1"_s);
    const QStringList errors = logs.errors();
    // One line for each of the two unreadable rows.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(u"Error parsing the stock row "_s));
}

TEST_F(DrillsStockRepositoryTest, FailedBulkChangePublishesNothing)
{
    seed(u"r1"_s, u"dmc_310"_s, 1);
    // Without its table the change must fail in the database, after the repository has already
    // loaded the row.
    exec(u"DROP TABLE drillsStock"_s);
    const std::size_t published = m_published.size();
    EXPECT_THROW(runTask(m_repo->changeBags({{u"dmc_310"_s, DrillType::Square, 1}})), Error);
    EXPECT_EQ(m_published.size(), published);
    // Memory still holds the old total, so a failed change is not shown as if it had been made.
    EXPECT_EQ(m_repo->getStockRecordOrNull(u"dmc_310"_s)->bagsLeft(DrillType::Square), 1);
}

TEST(CombinedStockRecordTest, JsonFormWritesEveryCountInColumnOrder)
{
    // Starts without any count: toJson() writes the unset ones as 0.0 and leaves out the record's
    // id.
    CombinedStockRecord record{u"id"_s, u"dmc_1"_s, {}};
    record.setBagsLeft(DrillType::CrystalSpecial, 1.5);
    EXPECT_EQ(record.toJson().dump(),
              R"({"colorId":"dmc_1","Square":0.0,"Round":0.0,"Special":0.0,"CrystalRound":0.0,)"
              R"("CrystalSquare":0.0,"CrystalSpecial":1.5})");
}
