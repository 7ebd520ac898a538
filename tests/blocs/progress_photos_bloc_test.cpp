/*
 * Runs the photo bloc of one kit over a repository and an outbox from the shared fixture. A
 * picture goes from the bloc to the outbox, and the finished record comes back through the kit's
 * stream, so the tests pump events until both sides agree. watchAll() is called before anything is
 * expected to arrive.
 */
#include "blocs/progress_photos_bloc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "photo_outbox_fixture.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using ProgressPhotosBlocTest = PhotoOutboxFixture;

TEST_F(ProgressPhotosBlocTest, UploadGoesThroughProgressToIdleThenTheKitStreamAddsTheRecord)
{
    const QString kitId = storedKit();
    const Project kit = *m_repository->projectByDocumentId(kitId);
    PhotoOutbox &outbox = restartOutbox(true);
    ProgressPhotosBloc bloc(kit, *m_repository, outbox, u"alice"_s);
    EXPECT_EQ(bloc.state().syncedProject, kit);
    bloc.watchAll();
    std::vector<ProgressPhotosState> states;
    const auto subscription = bloc.listen([&states](const auto &s) { states.push_back(s); });

    ASSERT_TRUE(bloc.uploadSelectedFile(m_picture, u"Day 1"_s));
    // Both conditions are needed: the end of the upload and the new record reach the state by
    // different ways, so one may show before the other.
    pumpUntil([&] {
        return bloc.state().progressImages.size() == 1 && !bloc.state().isUploadInProgress;
    });
    settle();

    std::vector<std::optional<double>> progress;
    for (const auto &s : states) {
        if (s.isUploadInProgress)
            progress.push_back(s.uploadProgress);
    }
    // Guards the fixed indexes below. Progress starts unknown, goes on with 0.1 and 0.3 and must
    // close with 1.0; what lies between is left open.
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress[0], std::nullopt);
    EXPECT_EQ(progress[1], 0.1);
    EXPECT_EQ(progress[2], 0.3);
    EXPECT_EQ(progress.back(), 1.0);
    ASSERT_EQ(bloc.state().progressImages.size(), 1);
    EXPECT_EQ(bloc.state().progressImages[0].title(), u"Day 1"_s);
    EXPECT_TRUE(bloc.state().pendingPhotos.isEmpty());
}

TEST_F(ProgressPhotosBlocTest, FailedUploadKeepsPhotosAndListsThePendingOne)
{
    const QString kitId = storedKit();
    PhotoOutbox &outbox = restartOutbox(false);
    ProgressPhotosBloc bloc(
        *m_repository->projectByDocumentId(kitId), *m_repository, outbox, u"alice"_s);
    bloc.watchAll();
    ASSERT_TRUE(bloc.uploadSelectedFile(m_picture, u"Day 1"_s));
    // value(0) gives a default entry while the outbox is empty, so the wait can begin before the
    // entry exists.
    pumpUntil([&] { return outbox.status().entries.value(0).attempts == 1; });
    EXPECT_FALSE(bloc.state().isUploadInProgress);
    EXPECT_EQ(bloc.state().uploadProgress, std::nullopt);
    EXPECT_TRUE(bloc.state().progressImages.isEmpty());
    ASSERT_EQ(bloc.state().pendingPhotos.size(), 1);
    EXPECT_EQ(bloc.state().pendingPhotos[0].title, u"Day 1"_s);
    // A file that does not exist is refused at once and adds no pending entry, which is why the
    // cover below becomes entry 1.
    EXPECT_FALSE(bloc.uploadSelectedFile(m_dir.filePath(u"missing.png"_s), u"x"_s));
    // a cover waiting for the same kit is no progress photo
    outbox.addCover(kitId, m_picture, std::nullopt);
    // Waits until the cover has been tried as well; otherwise the count could be checked before
    // the bloc had a chance to list it wrongly.
    pumpUntil([&] { return outbox.status().entries.value(1).attempts == 1; });
    EXPECT_EQ(bloc.state().pendingPhotos.size(), 1);
}

TEST_F(ProgressPhotosBlocTest, DeletedKitEmptiesTheStateAndCloseStopsStates)
{
    const QString kitId = storedKit();
    PhotoOutbox &outbox = restartOutbox(false);
    ProgressPhotosBloc bloc(
        *m_repository->projectByDocumentId(kitId), *m_repository, outbox, u"alice"_s);
    bloc.watchAll();
    // The kit disappears while the bloc is open: its state must lose the kit and the images
    // instead of keeping the last known ones.
    runTask(m_repository->deleteProject(kitId));
    settle();
    EXPECT_EQ(bloc.state().syncedProject, std::nullopt);
    EXPECT_TRUE(bloc.state().progressImages.isEmpty());
    bloc.close();
    // The copy is taken after close(), so the photo added next would show up as a difference if
    // the bloc still listened.
    const ProgressPhotosState closed = bloc.state();
    outbox.addProgressPhoto(kitId, m_picture, u"Day 1"_s);
    EXPECT_EQ(bloc.state(), closed);
}

} // namespace
} // namespace dazz::test
