// The kit editor's save over the real local database: what another part of the app stored
// while the editor was open survives, and a failed write is seen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "blocs/project_editor_controller.h"
#include "editor_fakes.h"
#include "log_capture.h"
#include "repo_test_database.h"
#include "repos/projects_repository_powersync.h"
#include "services/analytics_manager.h"
#include "time_tracking_fakes.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz {
namespace {

// Every test starts from the same state: one stored kit named "Kit" with the cover old.jpg, and an
// editor already opened on it. A test then changes the database behind the editor or edits through
// it, saves, and compares the editor, the repository's list and the stored row, which can
// disagree.
class ProjectEditorSaveSqliteTest : public test::RepoTestDatabase
{
protected:
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        m_repository = std::make_unique<PowerSyncProjectsRepository>(m_db);
        settle();
        const Project kit(DrillType::Square,
                          FullOrPartialDrillType::Full,
                          ProjectStatusTypes::Started,
                          {.imageUrl = u"https://photos/old.jpg"_s, .projectName = u"Kit"_s});
        // std::get throws if the insert returned something other than a Project, so a failed
        // insert stops the set-up here.
        const auto result = test::runTask(m_repository->insertProject(kit));
        m_id = *std::get<Project>(result).documentID();
        // The editor below is built from the repository's list, which can lag behind the database,
        // so the insert has to settle before the lookup.
        settle();
        m_editor = std::make_unique<ProjectEditorController>(
            ProjectEditorServices{*m_repository, m_photos, m_analytics, m_clock, nullptr},
            false,
            m_repository->projectByDocumentId(m_id));
    }

    void TearDown() override
    {
        // The editor goes before the repository it was built on. Uploads still waiting then get an
        // answer, and the check on answered keeps any from being answered twice.
        m_editor.reset();
        for (const auto &upload : m_photos.uploads) {
            if (!upload->answer.answered)
                upload->answer.give(u"https://photos/late.jpg"_s);
        }
        m_repository.reset();
        settle();
        RepoTestDatabase::TearDown();
    }

    // Settles after the write, so a test can look at the repository's list straight after this
    // returns.
    ProjectSaveOutcome save()
    {
        const auto outcome = test::runTask(m_editor->save());
        settle();
        return outcome;
    }

    // The kit as the database holds it.
    Project storedRow()
    {
        // Reads with plain SQL, past the repository's list. The result is dereferenced unchecked,
        // so call this only while the row exists.
        const auto row = test::runTask(
            m_db->getOptional(u"SELECT * FROM projects WHERE id = ?"_s, SqlParams{m_id}));
        return PowerSyncProjectsRepository::projectFromRow(*row);
    }

    void replaceCover()
    {
        // The upload is started first, answered second and awaited last; awaiting it before the
        // answer would leave it with nothing to finish on. Index 0 suits only the first upload of
        // a test.
        auto upload = m_editor->uploadImage(u"/tmp/new.png"_s);
        m_photos.finish(0, u"https://photos/new.jpg"_s);
        test::runTask(std::move(upload));
    }

    test::RecordingAnalyticsSink m_events;
    // Built from m_events, so it must stay declared after it: members are constructed in
    // declaration order.
    AnalyticsManager m_analytics{m_events, m_clock};
    test::FakeEditorPhotos m_photos;
    std::unique_ptr<PowerSyncProjectsRepository> m_repository;
    std::unique_ptr<ProjectEditorController> m_editor;
    QString m_id;
    test::LogCapture m_log;
};

// The editor was opened before the record and the photo arrived, so its own copy has neither.
// Writing that copy back whole would erase both.
TEST_F(ProjectEditorSaveSqliteTest, KeepsATimerRecordAndAPhotoStoredMeanwhile)
{
    const WorkLogRecord record(u"r1"_s,
                               LocalDateTime::fromFields(2024, 3, 5, 10),
                               LocalDateTime::fromFields(2024, 3, 5, 11));
    const ProgressImageRecord photo(u"https://photos/p1.jpg"_s, u"Day 1"_s);
    test::runTask(m_repository->addProjectWorkInterval(m_id, record));
    test::runTask(m_repository->changeProjectProgressImages(
        m_id, [&](const QList<ProgressImageRecord> &stored) {
            // The callback receives the stored photos and returns the full new list, not just the
            // addition.
            return std::optional(stored + QList<ProgressImageRecord>{photo});
        }));
    settle();
    m_editor->setText(ProjectTextField::ProjectName, u"Renamed"_s);

    ASSERT_TRUE(std::holds_alternative<ProjectSaveUpdated>(save()));
    const Project row = storedRow();
    EXPECT_EQ(row.projectName(), u"Renamed"_s);
    EXPECT_THAT(row.workLogRecords(), ElementsAre(record));
    EXPECT_THAT(row.progressImages(), ElementsAre(photo));
    EXPECT_EQ(m_repository->projectByDocumentId(m_id), row);
    EXPECT_THAT(m_events.names, ElementsAre(u"project_edit_save"_s));
}

TEST_F(ProjectEditorSaveSqliteTest, AFailedWriteIsSeenAndTheListShowsTheStoredKit)
{
    m_editor->setText(ProjectTextField::ProjectName, u"Renamed"_s);
    m_editor->setText(ProjectTextField::Notes, u"half done"_s);
    replaceCover();
    // Aborts each UPDATE on the table but leaves reads working, so storedRow() can still show what
    // was kept.
    test::runTask(m_db->execute(u"CREATE TRIGGER refuse BEFORE UPDATE ON projects BEGIN "
                                u"SELECT RAISE(ABORT, 'disk full'); END"_s));

    EXPECT_EQ(save(), ProjectSaveOutcome(ProjectSaveUpdateFailed{}));
    EXPECT_EQ(m_editor->textOf(ProjectTextField::ProjectName), u"Renamed"_s);
    EXPECT_EQ(m_editor->textOf(ProjectTextField::Notes), u"half done"_s);
    EXPECT_EQ(m_editor->edited().imageUrl(), u"https://photos/new.jpg"_s);
    EXPECT_EQ(m_repository->projectItems().first().projectName(), u"Kit"_s);
    EXPECT_EQ(storedRow().projectName(), u"Kit"_s);
    // The stored row still points to old.jpg after the failed write, so releasing it now would
    // leave the kit with a missing cover.
    EXPECT_THAT(m_photos.released, IsEmpty());

    // once the write succeeds the replaced cover goes, once
    test::runTask(m_db->execute(u"DROP TRIGGER refuse"_s));
    // Nothing is typed or uploaded again: the retry succeeds with the edits the editor kept.
    ASSERT_TRUE(std::holds_alternative<ProjectSaveUpdated>(save()));
    EXPECT_EQ(storedRow().imageUrl(), u"https://photos/new.jpg"_s);
    EXPECT_THAT(m_photos.released, ElementsAre(u"https://photos/old.jpg"_s));
    // Closing must neither release old.jpg a second time nor release new.jpg, which the stored kit
    // now uses.
    m_editor->dispose();
    EXPECT_THAT(m_photos.released, ElementsAre(u"https://photos/old.jpg"_s));
}

TEST_F(ProjectEditorSaveSqliteTest, ARowDeletedBeforeSavingIsInsertedAgain)
{
    m_editor->setText(ProjectTextField::ArtistName, u"Ann"_s);
    // gone from the database before the list heard of it
    test::runTask(m_db->execute(u"DELETE FROM projects WHERE id = ?"_s, SqlParams{m_id}));
    const auto outcome = save();
    ASSERT_TRUE(std::holds_alternative<ProjectSaveInserted>(outcome));
    // Refers into outcome, which therefore has to stay a named local.
    const Project &inserted = std::get<ProjectSaveInserted>(outcome).project;
    EXPECT_NE(inserted.documentID(), m_id);
    EXPECT_EQ(inserted.artistName(), u"Ann"_s);
    // the deletion released the cover elsewhere; it is not written back
    EXPECT_FALSE(inserted.imageUrl());
    // One entry means the deleted kit has left the list and the new one stands alone.
    ASSERT_EQ(m_repository->projectItems().size(), 1);
    EXPECT_EQ(m_repository->projectItems().first().documentID(), inserted.documentID());
    EXPECT_THAT(m_photos.released, IsEmpty());
}

TEST_F(ProjectEditorSaveSqliteTest, ACoverIsSetOnlyOverTheCoverItReplaces)
{
    // The second argument is the cover the caller believes is stored. x.jpg does not match
    // old.jpg, so the call returns false and writes nothing.
    EXPECT_FALSE(test::runTask(m_repository->changeProjectCover(
        m_id, u"https://photos/x.jpg"_s, u"https://photos/a.jpg"_s)));
    EXPECT_EQ(storedRow().imageUrl(), u"https://photos/old.jpg"_s);
    EXPECT_TRUE(test::runTask(m_repository->changeProjectCover(
        m_id, u"https://photos/old.jpg"_s, u"https://photos/a.jpg"_s)));
    settle();
    EXPECT_EQ(storedRow().imageUrl(), u"https://photos/a.jpg"_s);
    EXPECT_EQ(m_repository->projectByDocumentId(m_id)->imageUrl(), u"https://photos/a.jpg"_s);
    // An unknown id throws instead of returning false, so a caller can tell it from a cover
    // mismatch.
    EXPECT_THROW(test::runTask(m_repository->changeProjectCover(u"nope"_s, std::nullopt, u"u"_s)),
                 ProjectNotFoundError);
}

} // namespace
} // namespace dazz
