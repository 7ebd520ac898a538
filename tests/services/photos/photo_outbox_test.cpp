/*
 * Runs a PhotoOutbox against the fixture's backend, database and clock, and checks that a queued
 * picture either lands on its kit or is dropped together with its uploads. The tests store a kit,
 * build an outbox with restartOutbox, queue a picture and pump the event loop until status() shows
 * the awaited state. The flag given to restartOutbox decides whether uploads get through: with
 * false the attempts fail and the entry stays queued. A test that carries an entry over a restart
 * calls resume() on the new outbox before it waits for the queue to empty.
 */
#include "services/photos/photo_outbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "photo_outbox_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using dazz::test::runTask;

namespace dazz::test {
namespace {

using PhotoOutboxTest = PhotoOutboxFixture;

TEST_F(PhotoOutboxTest, PhotoSurvivesBackendDownAndRestartThenLandsOnce)
{
    const QString kitId = storedKit();
    PhotoOutbox &offline = restartOutbox(false);
    offline.addProgressPhoto(kitId, m_picture, u"Day 1"_s);
    // value(0) yields a default entry when the list is empty, so the condition can be polled at
    // any moment without an index check.
    pumpUntil([&] { return offline.status().entries.value(0).attempts == 1; });
    EXPECT_EQ(offline.status().activeId, std::nullopt);
    ASSERT_TRUE(QFile::remove(m_picture)); // a pasted picture is only a temporary file

    // a download changes the notes meanwhile
    runTask(m_db->execute(u"UPDATE projects SET notes = 'from the phone' WHERE id = ?"_s, {kitId}));
    PhotoOutbox &online = restartOutbox(true);
    ASSERT_EQ(online.status().entries.size(), 1);
    online.resume();
    pumpUntil([&] { return online.status().entries.isEmpty(); });
    settle();

    const auto kit = m_repository->projectByDocumentId(kitId);
    ASSERT_TRUE(kit);
    ASSERT_EQ(kit->progressImages().size(), 1);
    EXPECT_EQ(kit->progressImages()[0].title(), u"Day 1"_s);
    EXPECT_TRUE(kit->progressImages()[0].imageUrl().startsWith(m_backend.baseUrl()));
    // The notes were changed by SQL while the photo waited. Writing back a kit captured when the
    // photo was queued would have undone that change.
    EXPECT_EQ(kit->notes(), u"from the phone"_s);
    EXPECT_EQ(storedObjects(), 2) << "uploaded once: the photo and its thumbnail";
    EXPECT_TRUE(m_events.names.contains(u"progress_photo_added"_s));
    // The outbox's own copy of the picture is gone after the upload, while the index file stays
    // even for an empty queue.
    EXPECT_EQ(QDir(PhotoOutbox::folderFor(m_dir.path(), u"alice"_s)).entryList(QDir::Files),
              QStringList{u"index.json"_s});
}

TEST_F(PhotoOutboxTest, TransientFailuresBackOffFrom30SecondsTo15Minutes)
{
    const QString kitId = storedKit();
    PhotoOutbox &outbox = restartOutbox(false);
    outbox.addProgressPhoto(kitId, m_picture, u"Day 1"_s);
    const auto attempts = [&] { return outbox.status().entries.value(0).attempts; };
    pumpUntil([&] { return attempts() == 1; });
    // The wait doubles after each failure. In the first round the clock moves 29 s and the count
    // must still be 1, then one more second brings it to 2.
    const std::chrono::seconds waits[] = {30s, 60s, 120s};
    for (int i = 0; i < 3; ++i) {
        m_clock.advance(waits[i] - 1s);
        // Gives a retry that came due too early the chance to run, otherwise the check below could
        // pass without noticing it.
        QCoreApplication::processEvents();
        EXPECT_EQ(attempts(), i + 1) << "not before its time";
        m_clock.advance(1s);
        pumpUntil([&] { return attempts() == i + 2; });
    }
    // A transient failure only raises the attempt count. A set failure would mean that the entry
    // has stopped being retried.
    EXPECT_EQ(outbox.status().entries.value(0).failure, std::nullopt);
    EXPECT_EQ(PhotoOutbox::kLongestRetry, 15min);
}

TEST_F(PhotoOutboxTest, UndecodablePictureStopsAtOnceUntilRemoved)
{
    const QString kitId = storedKit();
    // Overwrites the fixture's picture with plain text, so that decoding fails whatever the state
    // of the network.
    QFile text(m_picture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    text.write("no picture");
    text.close();
    PhotoOutbox &outbox = restartOutbox(true);
    const QString id = outbox.addProgressPhoto(kitId, m_picture, u"Day 1"_s);
    pumpUntil([&] { return outbox.status().entries.value(0).failure.has_value(); });
    EXPECT_EQ(outbox.status().entries.value(0).failure, OutboxFailure::Compress);
    // Trying again cannot help a broken picture, so the entry gets a failure at once and no
    // attempt is counted.
    EXPECT_EQ(outbox.status().entries.value(0).attempts, 0);
    outbox.remove(id);
    EXPECT_TRUE(outbox.status().entries.isEmpty());
    EXPECT_EQ(QDir(PhotoOutbox::folderFor(m_dir.path(), u"alice"_s)).entryList(QDir::Files),
              QStringList{u"index.json"_s});
}

TEST_F(PhotoOutboxTest, RemovingThePhotoBeingSentDropsItOnceItsUploadEnds)
{
    const QString kitId = storedKit();
    PhotoOutbox &outbox = restartOutbox(true);
    const QString id = outbox.addProgressPhoto(kitId, m_picture, u"Day 1"_s);
    // The entry is already active when addProgressPhoto returns, with no event loop turn in
    // between, so the removal below hits a running upload.
    ASSERT_EQ(outbox.status().activeId, id);
    outbox.remove(id);
    EXPECT_EQ(outbox.status().entries.size(), 1) << "still under way";
    pumpUntil([&] { return outbox.status().entries.isEmpty(); });
    // The order of the two waits matters: the object count is also 0 before anything is uploaded,
    // so it says something only after the entry has left the queue.
    pumpUntil([&] { return storedObjects() == 0; });
    settle();
    EXPECT_TRUE(m_repository->projectByDocumentId(kitId)->progressImages().isEmpty());
    EXPECT_FALSE(m_events.names.contains(u"progress_photo_added"_s));
}

TEST_F(PhotoOutboxTest, PhotoOfADeletedKitIsReleased)
{
    const QString kitId = storedKit();
    runTask(m_repository->deleteProject(kitId));
    settle();
    PhotoOutbox &outbox = restartOutbox(true);
    outbox.addProgressPhoto(kitId, m_picture, u"Day 1"_s);
    // No kit is left to take the photo, yet the entry must not stay queued for ever, and whatever
    // was uploaded for it has to leave storage too.
    pumpUntil([&] { return outbox.status().entries.isEmpty(); });
    pumpUntil([&] { return storedObjects() == 0; });
    EXPECT_EQ(storedObjects(), 0);
}

TEST_F(PhotoOutboxTest, AccountDeletionClearsTheOutbox)
{
    const QString kitId = storedKit();
    PhotoOutbox &outbox = restartOutbox(false);
    outbox.addProgressPhoto(kitId, m_picture, u"Day 1"_s);
    pumpUntil([&] { return outbox.status().entries.value(0).attempts == 1; });
    // The live outbox goes first, so that it is not working in the folder while clearFor deletes
    // it.
    m_outbox.reset();
    PhotoOutbox::clearFor(m_dir.path(), u"alice"_s);
    EXPECT_FALSE(QDir(PhotoOutbox::folderFor(m_dir.path(), u"alice"_s)).exists());
    PhotoOutbox::clearFor(m_dir.path(), u".."_s); // never leaves the outbox folder
    EXPECT_TRUE(QDir(m_dir.path()).exists());
}

// Whether a newer cover wins is the repository's cover write, checked with the editor's save;
// a release in flight at the end of a test outlives its client, so none is started here.
TEST_F(PhotoOutboxTest, ACoverSurvivesARestartAndBecomesTheKitsCover)
{
    const QString kitId = storedKit();
    PhotoOutbox &offline = restartOutbox(false);
    offline.addCover(kitId, m_picture, std::nullopt);
    pumpUntil([&] { return offline.status().entries.value(0).attempts == 1; });
    PhotoOutbox &online = restartOutbox(true);
    ASSERT_EQ(online.status().entries.size(), 1);
    EXPECT_EQ(online.status().entries[0].kind, OutboxEntryKind::Cover);
    online.resume();
    pumpUntil([&] { return online.status().entries.isEmpty(); });
    settle();
    const auto kit = m_repository->projectByDocumentId(kitId);
    ASSERT_TRUE(kit && kit->imageUrl());
    EXPECT_TRUE(kit->imageUrl()->startsWith(m_backend.baseUrl()));
    // A cover goes into the kit's imageUrl alone. It must neither appear among the progress photos
    // nor be counted as one in the events.
    EXPECT_TRUE(kit->progressImages().isEmpty());
    EXPECT_FALSE(m_events.names.contains(u"progress_photo_added"_s));
    EXPECT_EQ(storedObjects(), 2);
}

} // namespace
} // namespace dazz::test
