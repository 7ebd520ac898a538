/*
 * Tests the part of ProjectsRepository that does not depend on a storage: keeping the collection
 * and wishlist lists, publishing them, and answering lookups from them. ListRepository opens the
 * protected entry points, so a test hands in lists through onNewProjectItems and
 * onNewWishlistItems and watches what listeners receive. The lists also feed the combined stream,
 * the search by colour, the following of a single kit and the lookup function. The work log rules
 * at the end are static functions and need no repository at all.
 */
#include "repos/projects_repository.h"

#include <gmock/gmock.h>

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The bags are taken by value and moved into the kit, so a test can pass a braced list without a
// further copy.
Project kit(const QString &id,
            DrillType drillType = DrillType::Square,
            bool wishlist = false,
            QList<BagsRequiredRecord> bags = {})
{
    return Project(drillType,
                   FullOrPartialDrillType::Full,
                   wishlist ? ProjectStatusTypes::WishList : ProjectStatusTypes::Started,
                   Project::Changes{
                       .documentID = id, .isWishList = wishlist, .bagsRequired = std::move(bags)});
}

// A kit without an id shows up as "?" and so still counts in a comparison.
QStringList idsOf(const QList<Project> &projects)
{
    QStringList ids;
    for (const Project &project : projects)
        ids.append(project.documentID().value_or(u"?"_s));
    return ids;
}

// Publishes what a test hands it; the writes are not under test here.
class ListRepository final : public ProjectsRepository
{
public:
    using ProjectsRepository::emitReplacedProject;
    using ProjectsRepository::emitReplacedProjects;
    using ProjectsRepository::onNewProjectItems;
    using ProjectsRepository::onNewWishlistItems;

    // Hands the kit back as it came, with no new id and nothing published; lists change only when
    // a test calls an onNew or emitReplaced method.
    QCoro::Task<InsertResult> insertProject(Project project) override { co_return project; }

    QCoro::Task<> modifyProjectData(Project) override { co_return; }

    QCoro::Task<> deleteProject(QString) override { co_return; }

    QCoro::Task<> changeProjectColourIssues(QString, ColourIssuesChange) override { co_return; }

    QCoro::Task<> changeProjectLeftovers(QString, LeftoversChange) override { co_return; }

    QCoro::Task<QMap<QString, QStringList>> changeProjectTags(QStringList, TagsChange) override
    {
        co_return {};
    }

    QCoro::Task<> addProjectWorkInterval(QString, WorkLogRecord) override { co_return; }

    QCoro::Task<> modifyProjectWorkInterval(
        QString, QString, LocalDateTime, LocalDateTime, std::optional<Duration>) override
    {
        co_return;
    }

    QCoro::Task<> removeProjectWorkInterval(QString, QString) override { co_return; }

    QCoro::Task<> updateProjectProgressImages(QString, QList<ProgressImageRecord>) override
    {
        co_return;
    }
};

class ProjectsRepositoryTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so both lists start empty and no listener is
    // left from another test.
    ListRepository m_repository;
};

TEST_F(ProjectsRepositoryTest, LateListenerGetsOnlyLaterLists)
{
    m_repository.onNewProjectItems({kit(u"a"_s)});
    QList<QStringList> seen;
    const auto subscription = m_repository.projectItemsSubject().listen(
        [&](const auto &list) { seen.append(idsOf(list)); });
    // Listening does not replay the current list. Whoever needs it at once has to read
    // projectItems() as well, as the next line does.
    EXPECT_THAT(seen, IsEmpty());
    EXPECT_THAT(idsOf(m_repository.projectItems()), ElementsAre(u"a"_s));
    m_repository.onNewProjectItems({kit(u"a"_s), kit(u"b"_s)});
    EXPECT_THAT(seen, ElementsAre(QStringList{u"a"_s, u"b"_s}));
}

TEST_F(ProjectsRepositoryTest, CombinedStreamPutsTheChangedSideFirst)
{
    QList<QStringList> seen;
    const auto subscription = m_repository.combinedProjectsStream().listen(
        [&](const auto &list) { seen.append(idsOf(list)); });
    // The side that changed leads: first c alone, then w before c when the wishlist arrives, then
    // c and d before w when the collection changes again.
    m_repository.onNewProjectItems({kit(u"c"_s)});
    m_repository.onNewWishlistItems({kit(u"w"_s, DrillType::Square, true)});
    m_repository.onNewProjectItems({kit(u"c"_s), kit(u"d"_s)});
    EXPECT_THAT(seen,
                ElementsAre(QStringList{u"c"_s},
                            QStringList{u"w"_s, u"c"_s},
                            QStringList{u"c"_s, u"d"_s, u"w"_s}));
}

TEST_F(ProjectsRepositoryTest, ProjectsForColorFollowTheKitsDrillTypeAndListChanges)
{
    // The record says Round, yet it is also put into Square kits below, to show that a kit is
    // found by its own drill type and not by the one in the record.
    const BagsRequiredRecord red(DrillType::Round, u"310"_s, 2);
    const BagsRequiredRecord blue(DrillType::Square, u"820"_s, 1);
    // Listing red twice in one kit must give that kit twice in the result, so a caller cannot take
    // the result for a set of distinct kits.
    m_repository.onNewProjectItems({kit(u"twice"_s, DrillType::Square, false, {red, red}),
                                    kit(u"round"_s, DrillType::Round, false, {red})});
    m_repository.onNewWishlistItems({kit(u"wish"_s, DrillType::Square, true, {red, blue})});

    const struct
    {
        const char *name;
        QString colour;
        DrillType drillType;
        QStringList expected;
    } cases[] = {
        {"filed by the kit's own drill type, twice when listed twice",
         u"310"_s,
         DrillType::Square,
         {u"twice"_s, u"twice"_s, u"wish"_s}},
        {"round kits apart", u"310"_s, DrillType::Round, {u"round"_s}},
        {"no kit of that type", u"820"_s, DrillType::Round, {}},
        {"unknown colour", u"999"_s, DrillType::Square, {}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(m_repository.getProjectsForColor(c.colour, c.drillType)), c.expected);
    }

    // a new list makes the cache stale without any other call
    m_repository.onNewProjectItems({kit(u"new"_s, DrillType::Square, false, {blue})});
    // The collection list was replaced as a whole, so only new and the untouched wishlist kit
    // remain for 820. An index kept from the queries above would miss new.
    EXPECT_THAT(idsOf(m_repository.getProjectsForColor(u"820"_s, DrillType::Square)),
                ElementsAre(u"new"_s, u"wish"_s));
}

TEST_F(ProjectsRepositoryTest, FollowedKitBecomesNothingWhenDeleted)
{
    m_repository.onNewProjectItems({kit(u"a"_s), kit(u"b"_s)});
    QList<std::optional<QString>> seen;
    const auto subscription = m_repository.listenToProject(u"a"_s, [&](const auto &project) {
        seen.append(project ? project->documentID() : std::nullopt);
    });
    // Listening and the two list changes give two reports in all: first the kit, then an empty
    // optional once the collection holds only b. The deletion thus arrives as a value that the
    // listener must handle.
    m_repository.onNewWishlistItems({});
    m_repository.onNewProjectItems({kit(u"b"_s)});
    EXPECT_THAT(seen, ElementsAre(std::optional(u"a"_s), std::nullopt));
}

TEST_F(ProjectsRepositoryTest, LookupFindsTheCollectionFirstAndNothingOnceGone)
{
    // Held by pointer, and not as the fixture's member, so that the test can destroy the
    // repository while the lookup function lives on.
    auto repository = std::make_unique<ListRepository>();
    repository->onNewWishlistItems({kit(u"same"_s, DrillType::Round, true)});
    // The same id is in both lists with different drill types, which tells the two apart: the
    // Square one from the collection must win, although the wishlist was filled first.
    repository->onNewProjectItems({kit(u"same"_s, DrillType::Square)});
    const auto lookup = repository->projectLookup();
    ASSERT_TRUE(lookup(u"same"_s));
    EXPECT_EQ(lookup(u"same"_s)->drillType(), DrillType::Square);
    EXPECT_FALSE(lookup(u"missing"_s));
    repository.reset();
    // The function may outlive its repository; it must then answer with nothing and not reach into
    // the destroyed object.
    EXPECT_FALSE(lookup(u"same"_s));
}

TEST_F(ProjectsRepositoryTest, ReplacedKitsPublishCollectionThenWishlist)
{
    m_repository.onNewProjectItems({kit(u"a"_s), kit(u"b"_s)});
    m_repository.onNewWishlistItems({kit(u"w"_s, DrillType::Square, true)});
    QStringList order;
    const auto a = m_repository.projectItemsSubject().listen(
        [&](const auto &) { order.append(u"collection"_s); });
    const auto b = m_repository.wishlistItemsSubject().listen(
        [&](const auto &) { order.append(u"wishlist"_s); });
    // The wishlist kit is named first, but the collection is still published first, and each list
    // once. A kit is matched by its id and replaced in place, so b stays at index 1 behind a.
    m_repository.emitReplacedProjects(
        {kit(u"w"_s, DrillType::Round, true), kit(u"b"_s, DrillType::Round)});
    EXPECT_THAT(order, ElementsAre(u"collection"_s, u"wishlist"_s));
    EXPECT_EQ(m_repository.projectItems()[1].drillType(), DrillType::Round);
    EXPECT_EQ(m_repository.wishlistItems()[0].drillType(), DrillType::Round);
    order.clear();
    // With nothing replaced, neither list may be published, which spares the listeners a needless
    // update.
    m_repository.emitReplacedProjects({});
    EXPECT_THAT(order, IsEmpty());
}

TEST_F(ProjectsRepositoryTest, DisposeTwiceStopsPublishing)
{
    QList<QStringList> seen;
    const auto subscription = m_repository.projectItemsSubject().listen(
        [&](const auto &list) { seen.append(idsOf(list)); });
    m_repository.dispose();
    m_repository.dispose();
    // After dispose a list may still arrive, for example from work that was under way. It must be
    // accepted quietly and reach no listener.
    m_repository.onNewProjectItems({kit(u"a"_s)});
    EXPECT_THAT(seen, IsEmpty());
}

// Minutes from a fixed instant, so that spans are easy to read in the cases below: at(100) to
// at(160) is 60 minutes.
LocalDateTime at(int minutes)
{
    return LocalDateTime::fromMillisecondsSinceEpoch(1'700'000'000'000 + minutes * 60'000LL);
}

TEST(ProjectsRepositoryWorkLogTest, ModifiedWorkLog)
{
    // No active time is given here, so the whole span of 60 minutes counts. The record below has
    // the same span but only 40 active minutes.
    const WorkLogRecord plain(u"r1"_s, at(0), at(60));
    const WorkLogRecord paused(u"r2"_s, at(100), at(160), 40min);
    const QList<WorkLogRecord> log = {plain, paused};

    // An empty expected means that there is nothing to write, either because the record is unknown
    // or because the call would change nothing. An empty active stands for the whole span, not for
    // keeping the stored time.
    const struct
    {
        const char *name;
        QString recordId;
        LocalDateTime start;
        LocalDateTime end;
        std::optional<Duration> active;
        std::optional<QList<WorkLogRecord>> expected;
    } cases[] = {
        {"unknown record", u"nope"_s, at(0), at(60), std::nullopt, std::nullopt},
        {"same times, no duration given", u"r1"_s, at(0), at(60), std::nullopt, std::nullopt},
        {"same times and the span given", u"r1"_s, at(0), at(60), 60min, std::nullopt},
        {"same times and the stored active time", u"r2"_s, at(100), at(160), 40min, std::nullopt},
        {"same times, none given, stored active time becomes the span",
         u"r2"_s,
         at(100),
         at(160),
         std::nullopt,
         QList<WorkLogRecord>{plain, WorkLogRecord(u"r2"_s, at(100), at(160), 60min)}},
        {"new end keeps the order",
         u"r1"_s,
         at(0),
         at(30),
         std::nullopt,
         QList<WorkLogRecord>{WorkLogRecord(u"r1"_s, at(0), at(30)), paused}},
        {"a shorter active time",
         u"r1"_s,
         at(0),
         at(60),
         10min,
         QList<WorkLogRecord>{WorkLogRecord(u"r1"_s, at(0), at(60), 10min), paused}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // For r2 with unchanged times and no duration, the span of 60 minutes replaces the stored
        // 40, so a new log comes back. For r1, giving 60 minutes equals its span, so the result is
        // empty.
        EXPECT_EQ(ProjectsRepository::modifiedWorkLog(log, c.recordId, c.start, c.end, c.active),
                  c.expected);
    }
}

TEST(ProjectsRepositoryWorkLogTest, AddedIntervalReplacesItsIdAndSortsByStart)
{
    const QList<WorkLogRecord> log = {WorkLogRecord(u"a"_s, at(10), at(20)),
                                      WorkLogRecord(u"b"_s, at(30), at(40))};
    // Has the id of the second record but starts before the first. The old b from 30 to 40 must
    // go, and the new one from 0 to 5 must move ahead of a, leaving two records.
    const WorkLogRecord moved(u"b"_s, at(0), at(5));
    EXPECT_THAT(ProjectsRepository::withWorkInterval(log, moved),
                ElementsAre(moved, WorkLogRecord(u"a"_s, at(10), at(20))));
}

} // namespace
