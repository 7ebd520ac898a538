/*
 * Covers replaceKitPhoto, which uploads a picture, makes it a kit's cover and releases whichever
 * upload is no longer needed, and the image cache that fetches stored photos. The kits live in a
 * local database and the photos in the backend's store, both supplied by PhotoOutboxFixture.
 * Releases finish in the background, so the tests poll the number of stored objects until it
 * reaches the expected value.
 */
#include "services/photos/kit_photo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "photo_outbox_fixture.h"
#include "services/photos/app_image_cache.h"
#include "services/photos/thumbnail_url.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

// The cover replacement and the image cache against the stand-in's photo store.
class KitPhotoTest : public PhotoOutboxFixture
{
protected:
    void SetUp() override
    {
        PhotoOutboxFixture::SetUp();
        // This call also creates m_uploads, which replace() dereferences; true points it at the
        // running backend instead of a closed port.
        restartOutbox(true);
    }

    bool replace(const QString &kitId)
    {
        const bool replaced = runTask(replaceKitPhoto(m_picture, kitId, *m_repository, *m_uploads));
        settle();
        return replaced;
    }

    // Call it only for a kit that is still in the repository, since the lookup result is
    // dereferenced.
    std::optional<QString> coverOf(const QString &kitId) const
    {
        return m_repository->projectByDocumentId(kitId)->imageUrl();
    }
};

TEST_F(KitPhotoTest, ReplacesTheCoverAloneAndReleasesTheOldOne)
{
    const QString kitId = storedKit();
    ASSERT_TRUE(replace(kitId));
    const auto first = coverOf(kitId);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->startsWith(m_backend.baseUrl()));
    // One upload stores two objects, the photo and its thumbnail.
    EXPECT_EQ(storedObjects(), 2) << "a kit without a cover releases nothing";

    // an edit stored meanwhile elsewhere in the row
    runTask(m_db->execute(u"UPDATE projects SET notes = 'from the phone' WHERE id = ?"_s, {kitId}));
    settle();
    ASSERT_TRUE(replace(kitId));
    EXPECT_NE(coverOf(kitId), first);
    EXPECT_EQ(m_repository->projectByDocumentId(kitId)->notes(), u"from the phone"_s);
    // The second upload brings the store to four objects until the old cover's pair is released.
    pumpUntil([this] { return storedObjects() == 2; });
}

TEST_F(KitPhotoTest, DeletedKitReleasesTheNewUpload)
{
    const QString kitId = storedKit();
    runTask(m_repository->deleteProject(kitId));
    settle();
    EXPECT_FALSE(replace(kitId));
    // The kit is gone, so the fresh pair has no owner and must be released too.
    pumpUntil([this] { return storedObjects() == 0; });
}

TEST_F(KitPhotoTest, CacheFetchesStoredPhotosAndAMissingThumbnailFails)
{
    const QString url = runTask(m_uploads->compressAndUploadImageFile(m_picture));
    ImageCacheSettings settings;
    settings.filesFolder = m_dir.filePath(u"cache"_s);
    settings.indexPath = m_dir.filePath(u"cache.json"_s);
    AppImageCacheManager cache(m_client, m_clock, settings);
    const QString host = QUrl(m_backend.baseUrl()).authority();
    const QString thumbnail = thumbnailUrlFor(url, host);
    ASSERT_NE(thumbnail, url) << "the stand-in's loopback photos get thumbnails";
    EXPECT_FALSE(QImage(runTask(cache.fileFor(thumbnail))).isNull());
    EXPECT_FALSE(QImage(runTask(cache.fileFor(url))).isNull());

    // Keeps the folder of a real photo but names a file that was never stored.
    const QString gone = url.left(url.lastIndexOf(u'/')) + u"/missing.jpg"_s;
    EXPECT_THROW(runTask(cache.fileFor(thumbnailUrlFor(gone, host))), ImageCacheError);

    // a photo host that does not answer
    const QString offline = u"http://127.0.0.1:%1/x.jpg"_s.arg(closedPort());
    EXPECT_ANY_THROW(runTask(cache.fileFor(offline)));
}

} // namespace
} // namespace dazz::test
