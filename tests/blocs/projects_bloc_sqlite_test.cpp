// The kit list over the real local-database repository: what the user sees after writes of
// this device and rows that arrive from another one.
#include <gtest/gtest.h>

#include "blocs/projects_bloc.h"
#include "blocs/repository_kit_list_source.h"
#include "blocs/shared_list_preferences.h"
#include "in_memory_preferences.h"
#include "list_fakes.h"
#include "repo_test_database.h"
#include "repos/projects_repository_powersync.h"
#include "utils/dazz_shared_preferences.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using test::kit;
using test::namesOf;
using S = ProjectStatusTypes;

// Runs the bloc over a real test database. A write goes through the repository to the source and
// on to the bloc, while tags and preferences stay fakes. Tests look only at the bloc's state.
class ProjectsBlocSqliteTest : public test::RepoTestDatabase
{
protected:
    // Built from the bottom up: the base class sets up m_db, the repository works on it, the
    // source on the repository and the bloc on the source. The final settle() lets the first,
    // empty list arrive before a test begins.
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        m_repository = std::make_unique<PowerSyncProjectsRepository>(m_db);
        m_source = std::make_unique<RepositoryKitListSource>(*m_repository);
        m_tags.tags = {{u"t-reds"_s, u"Reds"_s}};
        m_bloc = std::make_unique<ProjectsBloc>(*m_source, m_tags, m_preferences);
        m_bloc->watchAllStarted();
        settle();
    }

    // The reverse of SetUp: the bloc is closed and dropped before the source and repository it
    // refers to, and the database goes last.
    void TearDown() override
    {
        m_bloc->close();
        m_bloc.reset();
        m_source.reset();
        m_repository.reset();
        RepoTestDatabase::TearDown();
    }

    // Waits for the write to finish, then lets the change travel up to the bloc, so a test can
    // read the list right after the call.
    void store(const Project &project)
    {
        test::runTask(m_repository->insertProject(project));
        settle();
    }

    QStringList shownNames() const
    {
        QStringList out;
        // In the loading and empty states get_if yields null and the result is an empty list.
        if (const auto *available = std::get_if<ProjectsAvailable>(&m_bloc->state())) {
            for (const auto &section : available->sectionsWithProjects)
                out += namesOf(section->projects);
        }
        return out;
    }

    std::unique_ptr<PowerSyncProjectsRepository> m_repository;
    std::unique_ptr<RepositoryKitListSource> m_source;
    test::FakePersonTags m_tags;
    test::FakeListPreferences m_preferences;
    std::unique_ptr<ProjectsBloc> m_bloc;
};

TEST_F(ProjectsBlocSqliteTest, StoredKitsReachTheListAndTheSearch)
{
    EXPECT_TRUE(std::holds_alternative<ProjectsEmpty>(m_bloc->state()));

    store(kit(u"Red Fox"_s, S::Started));
    store(kit(u"Meadow"_s, S::Started, {.artistName = u"Fredrik"_s}));
    store(kit(u"Harbour"_s, S::Started, {.tags = QStringList{u"t-reds"_s}}));
    store(kit(u"Blue Bay"_s, S::Started));
    // a wishlist entry never shows among the kits
    store(kit(u"Red Wish"_s, S::WishList, {.isWishList = true}));

    EXPECT_EQ(shownNames().size(), 4);

    // Each hit comes by another route: the name Red Fox, the artist Fredrik, and the label Reds of
    // Harbour's tag. Sorting the found names keeps the list's own order out of this check.
    m_bloc->onSearchTextChanged(u"red"_s);
    QStringList found = shownNames();
    found.sort();
    EXPECT_EQ(found, (QStringList{u"Harbour"_s, u"Meadow"_s, u"Red Fox"_s}));
}

TEST_F(ProjectsBlocSqliteTest, RowFromAnotherDeviceKeepsTheSearchApplied)
{
    store(kit(u"Red Fox"_s, S::Started));
    m_bloc->onSearchTextChanged(u"fox"_s);

    // Plain SQL goes past insertProject, as rows synced from elsewhere do, so the list can learn
    // of them only from the database. Owl must stay hidden, which shows the search typed earlier
    // still applies.
    exec(u"INSERT INTO projects (id, projectName, isWishList, drillType, "
         u"fullOrPartialDrillType, status) VALUES ('other', 'Arctic Fox', 0, "
         u"'Square', 'Full', 'started'), ('other-2', 'Owl', 0, 'Square', 'Full', 'started')"_s);
    settle();

    QStringList found = shownNames();
    found.sort();
    EXPECT_EQ(found, (QStringList{u"Arctic Fox"_s, u"Red Fox"_s}));

    exec(u"DELETE FROM projects WHERE id = 'other'"_s);
    settle();
    EXPECT_EQ(shownNames(), QStringList{u"Red Fox"_s});
}

TEST_F(ProjectsBlocSqliteTest, ChosenSortOrderIsKeptForTheNextList)
{
    // This local hides the fixture's store() for the rest of the test.
    test::InMemoryPreferences store;
    DazzSharedPreferences shared(store, m_clock);
    test::runTask(shared.initialize());
    SharedListPreferences preferences(shared);

    {
        // The sort order is read when the bloc is constructed, so neither bloc in this test has to
        // start watching the list.
        ProjectsBloc first(*m_source, m_tags, preferences);
        EXPECT_EQ(first.sortType(), ProjectSortType::activeFirst);
        first.onSortChanged(ProjectSortType::nameZA);
        first.close();
    }
    // Lets the saving of the new order finish before the store is read again.
    settle();

    // what a restart reads back from the same store
    DazzSharedPreferences reread(store, m_clock);
    test::runTask(reread.initialize());
    SharedListPreferences rereadPreferences(reread);
    ProjectsBloc next(*m_source, m_tags, rereadPreferences);
    EXPECT_EQ(next.sortType(), ProjectSortType::nameZA);
    next.close();
}

} // namespace
} // namespace dazz
