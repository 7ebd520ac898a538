/*
 * Runs PowerSyncProjectsRepository against a test database and checks both of its sides: the lists
 * it publishes and the rows it leaves in the projects table. Writes through the repository go into
 * the table, and a watch on the table brings the lists up to date later. The tests use that gap:
 * runTask finishes one operation, while settle lets the watch deliver. Leaving settle out shows
 * what an operation does by itself, before the in-memory lists have caught up. Raw SQL through
 * m_db plays another device, plants unreadable rows or installs triggers that make a statement
 * fail.
 */
#include "repos/projects_repository_powersync.h"

#include <limits>

#include <gmock/gmock.h>

#include "fake_clock.h"
#include "log_capture.h"
#include "models/project_json.h"
#include "repo_test_database.h"
#include "repos/projects_repository_rows.h"
#include "run_task.h"
#include "sync/sync_database.h"
#include "sync_test_support.h"

using namespace dazz;
using namespace dazz::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The status follows the wishlist flag, so the two never contradict each other in a test kit. No
// documentID is set, because insertProject gives the kit one.
Project namedKit(const QString &name, bool wishlist = false)
{
    return Project(DrillType::Round,
                   FullOrPartialDrillType::Full,
                   wishlist ? ProjectStatusTypes::WishList : ProjectStatusTypes::Started,
                   Project::Changes{.projectName = name, .isWishList = wishlist});
}

// A kit without a name still takes its place in the result, as "?", so a comparison of lists also
// catches a nameless kit and a wrong count.
QStringList namesOf(const QList<Project> &projects)
{
    QStringList names;
    for (const Project &project : projects)
        names.append(project.projectName().value_or(u"?"_s));
    return names;
}

// Counts minutes from a fixed instant, so expected times do not depend on the clock: atMinute(30)
// is 1'700'001'800'000 ms. The LL suffix makes the multiplication 64-bit.
LocalDateTime atMinute(int minutes)
{
    return LocalDateTime::fromMillisecondsSinceEpoch(1'700'000'000'000 + minutes * 60'000LL);
}

// Gives each test a repository over the database of the base fixture. The repository borrows
// m_db's content, so it has to be built after the base SetUp and destroyed before the base
// TearDown.
class PowerSyncProjectsRepositoryTest : public RepoTestDatabase
{
protected:
    void SetUp() override
    {
        // The base goes first because the constructor below needs m_db. The settle after it gets
        // the first delivery out of the way, so that a listener added by a test records only what
        // the test causes.
        RepoTestDatabase::SetUp();
        m_repository = std::make_unique<PowerSyncProjectsRepository>(m_db);
        settle();
    }

    void TearDown() override
    {
        // The order is the reverse of SetUp: the repository goes first, then settle lets work that
        // is still pending run out while the database exists, and only then does the base take the
        // database down.
        m_repository.reset();
        settle();
        RepoTestDatabase::TearDown();
    }

    // Inserts a kit, waits until the lists have caught up and returns the kit as inserted, that is
    // with its documentID. If the result held another alternative than a Project, std::get would
    // throw and the test would fail here.
    Project stored(const QString &name, bool wishlist = false)
    {
        const auto result = runTask(m_repository->insertProject(namedKit(name, wishlist)));
        settle();
        return std::get<Project>(result);
    }

    // Reads the table directly, past the repository's lists. A missing row is recorded as a
    // failure but does not stop the test; the caller then goes on with an empty SqlRow.
    SqlRow row(const QString &id)
    {
        auto found = runTask(m_db->getOptional(u"SELECT * FROM projects WHERE id = ?"_s, {id}));
        EXPECT_TRUE(found);
        return found.value_or(SqlRow());
    }

    std::unique_ptr<PowerSyncProjectsRepository> m_repository;
};

TEST_F(PowerSyncProjectsRepositoryTest, InsertPublishesAtOnceAndStoresTheRowForm)
{
    QList<QStringList> published;
    const auto subscription = m_repository->projectItemsSubject().listen(
        [&](const auto &list) { published.append(namesOf(list)); });
    // Three values the insert treats specially: an id that must not be used, a time with
    // microseconds, and bagsLeft, which has no column among those written.
    auto withBags =
        namedKit(u"Sunset"_s)
            .copyWith(
                {.documentID = u"ignored"_s,
                 .dateStarted = LocalDateTime::fromMicrosecondsSinceEpoch(1'714'558'830'123'456),
                 .bagsLeft = QList<BagsLeftRecord>{BagsLeftRecord(u"310"_s)}});
    const auto result = runTask(m_repository->insertProject(withBags));
    // There has been no settle yet, so this one list comes from the insert itself and not from the
    // watch.
    ASSERT_THAT(published, ElementsAre(QStringList{u"Sunset"_s}));
    const Project inserted = std::get<Project>(result);
    // The repository replaces the caller's id with one of its own, 36 characters long.
    EXPECT_NE(inserted.documentID(), u"ignored"_s);
    EXPECT_EQ(inserted.documentID()->size(), 36);

    const SqlRow stored = row(*inserted.documentID());
    EXPECT_EQ(stored.value(u"isWishList"_s).integer(), 0);
    // Lists that were never set are stored as NULL, while the empty work log is stored as the text
    // "[]". The two forms must stay apart in the row.
    EXPECT_TRUE(stored.value(u"tags"_s).isNull());
    EXPECT_TRUE(stored.value(u"colourIssues"_s).isNull());
    EXPECT_EQ(stored.value(u"workLogRecords"_s).text(), u"[]"_s);
    // 1'714'558'830'123'456 microseconds are 10:20:30.123456 UTC on 1 May 2024; a conversion
    // through milliseconds would lose the last three digits.
    EXPECT_EQ(stored.value(u"dateStarted"_s).text(), u"2024-05-01T10:20:30.123456Z"_s);

    settle();
    ASSERT_EQ(m_repository->projectItems().size(), 1);
    const Project readBack = m_repository->projectItems().front();
    // The returned kit still carries the bagsLeft it was given, but the one read from the row has
    // none. The comparison below therefore clears that field first and expects all the others to
    // be equal.
    EXPECT_THAT(readBack.bagsLeft(), IsEmpty());
    EXPECT_EQ(readBack, inserted.copyWith({.bagsLeft = QList<BagsLeftRecord>{}}));
}

// A text that begins with U+FEFF (pasted from a file that had one) is stored and read back as
// typed, also after an edit: Qt's UTF-8 reading took the character for a byte-order mark.
TEST_F(PowerSyncProjectsRepositoryTest, TextsBeginningWithAByteOrderMarkComeBackAsTyped)
{
    const QString mark(QChar(0xFEFF));
    // Covers one mark, two marks in a row, a text that is nothing but the mark, and a mark inside
    // a JSON column, since tags are stored as JSON text and take another way than plain columns.
    const Project kit = namedKit(mark + u"Sunset"_s)
                            .copyWith({.artistName = QString(mark + mark + u"Ann"_s),
                                       .notes = mark,
                                       .tags = QStringList{QString(mark + u"tag"_s)}});
    const Project inserted = std::get<Project>(runTask(m_repository->insertProject(kit)));
    settle();
    // The raw column is checked before the kit, so a failure tells whether the character was lost
    // in writing or in reading.
    EXPECT_EQ(row(*inserted.documentID()).value(u"projectName"_s).text(),
              QString(mark + u"Sunset"_s));
    ASSERT_EQ(m_repository->projectItems().size(), 1);
    const Project readBack = m_repository->projectItems().front();
    EXPECT_EQ(readBack.projectName(), QString(mark + u"Sunset"_s));
    EXPECT_EQ(readBack.artistName(), QString(mark + mark + u"Ann"_s));
    EXPECT_EQ(readBack.notes(), mark);
    EXPECT_EQ(readBack.tags(), QStringList{QString(mark + u"tag"_s)});

    // Only the notes change here, but the kit written is the one read back, so the name makes the
    // round trip a second time and must still have its mark.
    runTask(
        m_repository->modifyProjectData(readBack.copyWith({.notes = QString(mark + u"edited"_s)})));
    settle();
    EXPECT_EQ(m_repository->projectItems().front().notes(), QString(mark + u"edited"_s));
    EXPECT_EQ(m_repository->projectItems().front().projectName(), QString(mark + u"Sunset"_s));
}

TEST_F(PowerSyncProjectsRepositoryTest, FailedInsertLeavesNoPhantomKit)
{
    // The trigger makes SQLite abort each insert into projects, which stands in for a write that
    // fails after the kit has already been shown.
    runTask(m_db->execute(u"CREATE TRIGGER refuse BEFORE INSERT ON projects BEGIN "
                          u"SELECT RAISE(ABORT, 'disk full'); END"_s));
    settle();
    QList<QStringList> published;
    const auto subscription = m_repository->projectItemsSubject().listen(
        [&](const auto &list) { published.append(namesOf(list)); });
    EXPECT_THROW(runTask(m_repository->insertProject(namedKit(u"Lost"_s))), Error);
    // The first list shows the kit at once, the second takes it back when the statement fails.
    // Without the second, the user would go on seeing a kit that no row holds.
    EXPECT_THAT(published, ElementsAre(QStringList{u"Lost"_s}, QStringList{}));
    EXPECT_THAT(m_repository->projectItems(), IsEmpty());
}

TEST_F(PowerSyncProjectsRepositoryTest, MoveToCollectionPublishesDestinationFirst)
{
    // stored settles before it returns, so the listeners below see only the lists that the move
    // publishes.
    const Project wish = stored(u"Wish"_s, true);
    QStringList order;
    const auto a = m_repository->projectItemsSubject().listen(
        [&](const auto &list) { order.append(u"collection:"_s + namesOf(list).join(u',')); });
    const auto b = m_repository->wishlistItemsSubject().listen(
        [&](const auto &list) { order.append(u"wishlist:"_s + namesOf(list).join(u',')); });
    runTask(m_repository->modifyProjectData(wish.copyWith({.isWishList = false})));
    // With the collection published first, the kit is for a moment in both lists but at no time in
    // neither. The reverse order would make it look deleted to whoever follows it across the two
    // lists.
    EXPECT_THAT(order, ElementsAre(u"collection:Wish"_s, u"wishlist:"_s));
    EXPECT_EQ(row(*wish.documentID()).value(u"isWishList"_s).integer(), 0);
}

TEST_F(PowerSyncProjectsRepositoryTest, RowArrivingFromElsewhereRepublishesTheList)
{
    const Project mine = stored(u"Mine"_s);
    // a second device's kit, as the sync client's download writes it
    runTask(m_db->execute(u"INSERT INTO projects (id, projectName, isWishList, drillType, "
                          u"fullOrPartialDrillType, status) VALUES ('other', 'Theirs', 0, "
                          u"'Square', 'Full', 'started')"_s));
    // The insert above went past the repository, so nothing but the watch can bring this row into
    // the list.
    settle();
    EXPECT_THAT(namesOf(m_repository->projectItems()), ElementsAre(u"Mine"_s, u"Theirs"_s));
    EXPECT_TRUE(mine.documentID());
}

TEST_F(PowerSyncProjectsRepositoryTest, ModifyWritesAKitNotYetInMemoryAndFailsForAMissingOne)
{
    runTask(m_db->execute(u"INSERT INTO projects (id, projectName, isWishList, drillType, "
                          u"fullOrPartialDrillType, status) VALUES ('late', 'Old', 0, "
                          u"'Square', 'Full', 'started')"_s));
    // no settle: the watch has not delivered the row yet
    ASSERT_FALSE(m_repository->projectByDocumentId(u"late"_s));
    // The row is in the table but not in memory. The write must therefore look for the kit in the
    // table; a check of the in-memory list would wrongly report it as not found.
    runTask(
        m_repository->modifyProjectData(namedKit(u"New"_s).copyWith({.documentID = u"late"_s})));
    EXPECT_EQ(row(u"late"_s).value(u"projectName"_s).text(), u"New"_s);

    // An id that no row has must be reported as an error for a whole-kit write and for a work
    // interval alike, and not pass as a write that changed nothing.
    EXPECT_THROW(runTask(m_repository->modifyProjectData(
                     namedKit(u"Ghost"_s).copyWith({.documentID = u"missing"_s}))),
                 ProjectNotFoundError);
    EXPECT_THROW(runTask(m_repository->addProjectWorkInterval(
                     u"missing"_s, WorkLogRecord(u"r"_s, atMinute(0), atMinute(1)))),
                 ProjectNotFoundError);
}

TEST_F(PowerSyncProjectsRepositoryTest, WorkIntervalKeepsANotesChangeCommittedMeanwhile)
{
    const Project project = stored(u"Kit"_s);
    const QString id = *project.documentID();
    // another writer changes the notes; the in-memory copy has not seen it yet
    runTask(
        m_db->execute(u"UPDATE projects SET notes = 'from the other device' WHERE id = ?"_s, {id}));
    // Memory still has the kit without notes. Writing that whole copy back with the new interval
    // would wipe the other device's text, so the operation may change only its own part of the
    // stored row.
    runTask(m_repository->addProjectWorkInterval(
        id, WorkLogRecord(u"r1"_s, atMinute(0), atMinute(30))));
    // Still no settle, so this second write also starts from a stale copy and must keep both the
    // notes and the interval just added.
    runTask(m_repository->updateProjectProgressImages(
        id, {ProgressImageRecord(u"https://photos/1.jpg"_s, u"Day 1"_s)}));
    settle();
    const auto readBack = m_repository->projectByDocumentId(id);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->notes(), u"from the other device"_s);
    EXPECT_THAT(readBack->workLogRecords(),
                ElementsAre(WorkLogRecord(u"r1"_s, atMinute(0), atMinute(30))));
    EXPECT_EQ(readBack->progressImages().size(), 1);
}

TEST_F(PowerSyncProjectsRepositoryTest, ProgressImagesChangeAppendsToTheStoredList)
{
    const QString id = *stored(u"Kit"_s).documentID();
    const ProgressImageRecord first(u"https://photos/1.jpg"_s, u"Day 1"_s);
    const ProgressImageRecord second(u"https://photos/2.jpg"_s, u"Day 2"_s);
    // stored elsewhere (a download) and not yet in memory, with a notes change
    runTask(m_db->execute(
        u"UPDATE projects SET notes = 'from the other device', progressImages = ? WHERE id = ?"_s,
        {QString::fromStdString(nlohmann::ordered_json::array({toJson(first)}).dump()), id}));
    // The callback gets the current images and returns the full new list in an optional, not just
    // the addition. It holds second by reference, which is fine because runTask finishes the
    // operation within this scope.
    const auto append = [&second](const QList<ProgressImageRecord> &images) {
        return std::optional(images + QList<ProgressImageRecord>{second});
    };
    runTask(m_repository->changeProjectProgressImages(id, append));
    settle();
    const auto readBack = m_repository->projectByDocumentId(id);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->notes(), u"from the other device"_s);
    // The in-memory kit had no images when the change ran. Finding first before second shows that
    // the callback was given the stored list; from memory the result would have been second alone.
    EXPECT_THAT(readBack->progressImages(), ElementsAre(first, second));
    EXPECT_THROW(runTask(m_repository->changeProjectProgressImages(u"missing"_s, append)),
                 ProjectNotFoundError);
}

TEST_F(PowerSyncProjectsRepositoryTest, WorkLogOperationsReadTheStoredLog)
{
    // None of the four operations below is followed by a settle before the next, so each has to
    // read from the table what the one before it wrote.
    const QString id = *stored(u"Kit"_s).documentID();
    runTask(m_repository->addProjectWorkInterval(
        id, WorkLogRecord(u"late"_s, atMinute(50), atMinute(60))));
    runTask(m_repository->addProjectWorkInterval(
        id, WorkLogRecord(u"early"_s, atMinute(0), atMinute(10))));
    // Moves the start from minute 50 to 40 and sets 5 minutes of active time within the 20-minute
    // span; the id stays the same.
    runTask(
        m_repository->modifyProjectWorkInterval(id, u"late"_s, atMinute(40), atMinute(60), 5min));
    runTask(m_repository->removeProjectWorkInterval(id, u"early"_s));
    settle();
    EXPECT_THAT(m_repository->projectByDocumentId(id)->workLogRecords(),
                ElementsAre(WorkLogRecord(u"late"_s, atMinute(40), atMinute(60), 5min)));
}

TEST_F(PowerSyncProjectsRepositoryTest, TagChangesAreOneTransactionAndReturnFormerTags)
{
    const QString a = *stored(u"A"_s).documentID();
    const QString b = *stored(u"B"_s, true).documentID();
    // A callback that returns the tags as they were is no change, so neither kit appears in the
    // map of former tags.
    const auto same = runTask(m_repository->changeProjectTags(
        {a, b}, [](const QString &, const QStringList &tags) { return tags; }));
    EXPECT_THAT(same, IsEmpty());

    QStringList order;
    const auto s1 = m_repository->projectItemsSubject().listen(
        [&](const auto &) { order.append(u"collection"_s); });
    const auto s2 = m_repository->wishlistItemsSubject().listen(
        [&](const auto &) { order.append(u"wishlist"_s); });
    // The wishlist kit comes first in the call and an unknown id stands in the middle. The unknown
    // id is passed over without an error and without an entry in the result.
    const auto former = runTask(m_repository->changeProjectTags(
        {b, u"missing"_s, a},
        [](const QString &, const QStringList &tags) { return tags + QStringList{u"t1"_s}; }));
    EXPECT_EQ(former, (QMap<QString, QStringList>{{a, {}}, {b, {}}}));
    // One list each, collection before wishlist, although the wishlist kit was named first: the
    // order of publishing does not follow the order of the ids.
    EXPECT_THAT(order, ElementsAre(u"collection"_s, u"wishlist"_s));
    EXPECT_EQ(row(a).value(u"tags"_s).text(), u"[\"t1\"]"_s);

    // a failing statement rolls every kit back
    runTask(m_db->execute(u"CREATE TRIGGER refuse BEFORE UPDATE OF tags ON projects "
                          u"WHEN NEW.id = '"_s
                          + a + u"' BEGIN SELECT RAISE(ABORT, 'no'); END"_s));
    // The trigger refuses only the kit a, which is named second, so the change to b would go
    // through if each kit were written in its own transaction.
    EXPECT_THROW(runTask(m_repository->changeProjectTags(
                     {b, a}, [](const QString &, const QStringList &) { return QStringList(); })),
                 Error);
    // The callback would have emptied b's tags; finding t1 still there shows that b was rolled
    // back together with a.
    EXPECT_EQ(row(b).value(u"tags"_s).text(), u"[\"t1\"]"_s);
}

TEST_F(PowerSyncProjectsRepositoryTest, ColourIssuesWithBrokenJsonFailAndWriteNothing)
{
    const QString id = *stored(u"Kit"_s).documentID();
    runTask(m_db->execute(u"UPDATE projects SET colourIssues = '[{' WHERE id = ?"_s, {id}));
    bool called = false;
    EXPECT_THROW(runTask(m_repository->changeProjectColourIssues(id,
                                                                 [&](const auto &issues) {
                                                                     called = true;
                                                                     return issues;
                                                                 })),
                 Error);
    // The callback must not run on a list that could not be read. If it were given an empty list
    // instead, its answer would overwrite the stored text, which has to stay exactly as it was.
    EXPECT_FALSE(called);
    EXPECT_EQ(row(id).value(u"colourIssues"_s).text(), u"[{"_s);
}

TEST_F(PowerSyncProjectsRepositoryTest, UnreadableRowsAreLoggedOnceByIdAndLeftOut)
{
    // The brackets are balanced, so this is well-formed JSON and only its depth makes the row
    // unreadable.
    const QString deep = QString(10000, u'[') + QString(10000, u']');

    // The three strings are put into the INSERT as SQL text, so a flag can be NULL or a number and
    // a text value must bring its own quotes.
    struct Case
    {
        const char *name;
        QString flag;
        QString columns;
        QString values;
    };

    const std::vector<Case> cases{
        {"unknown drill type", u"0"_s, u"drillType"_s, u"'round'"_s},
        {"10,000-deep colour issues",
         u"0"_s,
         u"drillType, colourIssues"_s,
         u"'Square', '%1'"_s.arg(deep)},
        {"no valid wishlist flag", u"7"_s, u"drillType"_s, u"'Square'"_s},
        {"no wishlist flag", u"NULL"_s, u"drillType"_s, u"'Square'"_s},
    };
    // Stays in the table for the whole loop and shows in each pass that a bad row does not take
    // readable ones with it.
    stored(u"Good"_s);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        LogCapture logs;
        const QString id = u"bad%1"_s.arg(i);
        // The arg call with several strings fills all places in one go, so a percent sign in an
        // inserted value is not taken for another placeholder.
        runTask(
            m_db->execute(u"INSERT INTO projects (id, projectName, isWishList, "
                          u"fullOrPartialDrillType, status, %1) VALUES ('%2', 'Secret', "
                          u"%3, 'Full', 'started', %4)"_s.arg(c.columns, id, c.flag, c.values)));
        // another change reads the lists again; the bad row is not logged again
        const Project other = stored(u"Other"_s);
        EXPECT_THAT(namesOf(m_repository->projectItems()), ElementsAre(u"Good"_s, u"Other"_s));
        const QStringList errors = logs.errors();
        const QString expected = u"kit row skipped: table=projects id=%1: "_s.arg(id);
        // Counts only lines for this pass's id, because the bad rows of earlier passes remain in
        // the table. Exactly one line is allowed, although the lists were read more than once.
        EXPECT_EQ(std::count_if(errors.begin(),
                                errors.end(),
                                [&](const QString &line) { return line.startsWith(expected); }),
                  1)
            << errors.join(u"\n"_s).toStdString();
        // An error line may name the table and the id but must not carry the kit's name or its
        // column text, which are the user's content.
        for (const QString &line : errors)
            EXPECT_FALSE(line.contains(u"Secret"_s) || line.contains(u"[["_s)) << "content logged";
        // Removes the extra kit so that the next pass again finds just Good and its own Other.
        runTask(m_repository->deleteProject(*other.documentID()));
        settle();
    }
}

// A large list is read in parts on several threads; the kits keep the rows' order and a bad
// row in one part is still left out and logged once.
TEST_F(PowerSyncProjectsRepositoryTest, ALargeListKeepsTheRowOrderAcrossItsParts)
{
    LogCapture logs;
    // The recursive query makes 1200 rows, i from 0 to 1199, with i = 700 given a drill type the
    // reader does not know. Padding to four digits makes the ids sort as text in the same order as
    // the numbers.
    runTask(m_db->execute(
        u"INSERT INTO projects (id, projectName, isWishList, drillType, fullOrPartialDrillType, "
        u"status) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199) "
        u"SELECT printf('k%04d', i), printf('Kit %04d', i), 0, "
        u"CASE WHEN i = 700 THEN 'round' ELSE 'Square' END, 'Full', 'started' FROM n"_s));
    stored(u"Last"_s);
    const auto &kits = m_repository->projectItems();
    // 1200 rows less the unreadable one, plus Last, gives 1200 again. The ASSERT stops the test
    // here, before a long comparison of names.
    ASSERT_EQ(kits.size(), 1200);
    QStringList expected;
    for (int i = 0; i < 1200; ++i) {
        if (i != 700)
            expected.append(u"Kit %1"_s.arg(i, 4, 10, QChar(u'0')));
    }
    expected.append(u"Last"_s);
    EXPECT_EQ(namesOf(kits), expected);
    EXPECT_EQ(logs.errors().filter(u"id=k0700:"_s).size(), 1)
        << logs.errors().join(u'\n').toStdString();
}

TEST_F(PowerSyncProjectsRepositoryTest, NonFiniteNumbersAreRefusedAndNothingIsStored)
{
    const Project good = stored(u"Good"_s);
    // good keeps its row through all three passes, so each pass can also check that a refused
    // change left that row alone.
    for (const double bad : {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        std::vector<QStringList> published;
        const auto subscription = m_repository->projectItemsSubject().listen(
            [&](const auto &list) { published.push_back(namesOf(list)); });
        const Project costly = namedKit(u"Costly"_s).copyWith({.cost = bad});
        // A plain EXPECT_THROW would not give access to the message. The ADD_FAILURE is needed
        // because an insert that succeeds would otherwise leave the block without any complaint.
        try {
            runTask(m_repository->insertProject(costly));
            ADD_FAILURE() << "stored";
        } catch (const NonFiniteNumberError &e) {
            EXPECT_EQ(e.message(), u"cost is not a finite number; the kit was not saved"_s);
        }
        EXPECT_THROW(runTask(m_repository->modifyProjectData(good.copyWith({.cost = bad}))),
                     NonFiniteNumberError);
        settle();
        // An insert normally publishes before it writes, so the number has to be checked ahead of
        // both; otherwise the kit would appear and vanish again.
        EXPECT_TRUE(published.empty()) << "a kit that was never stored was shown";
        // The single entry is the insert of good. A refused kit must leave nothing behind to be
        // uploaded either.
        EXPECT_EQ(runTask(m_db->uploadQueueCount()), 1) << "only the good kit is queued";
        EXPECT_EQ(row(*good.documentID()).value(u"cost"_s), SqlValue());
    }
}

TEST_F(PowerSyncProjectsRepositoryTest, DisposeTwiceStopsTheLists)
{
    // The second call must do no harm, and TearDown still destroys the repository after it.
    m_repository->dispose();
    m_repository->dispose();
    runTask(m_db->execute(u"INSERT INTO projects (id, projectName, isWishList, drillType, "
                          u"fullOrPartialDrillType, status) VALUES ('x', 'X', 0, "
                          u"'Square', 'Full', 'started')"_s));
    settle();
    // The row is in the table, but after dispose the watch no longer feeds the list, so the list
    // stays as it was: empty.
    EXPECT_THAT(m_repository->projectItems(), IsEmpty());
}

} // namespace
