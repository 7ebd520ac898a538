/*
 * Tests three parts of photo handling: deriving a thumbnail address from a photo address, the disk
 * cache for downloaded pictures, and the sweep of old temporary pictures. The cache tests run the
 * manager against a scripted HTTP client, a fake clock and a temporary directory, so downloads are
 * counted as requests and ageing is done by advancing the clock. The manager is built from
 * m_settings at the first cache() call, so a changed setting must come before that call or be
 * followed by recreate().
 */
#include "services/photos/app_image_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "fake_clock.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "services/photos/temporary_pictures.h"
#include "services/photos/thumbnail_url.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// An address is rewritten only if it uses https, its host equals the given one exactly, including
// case, and its last path segment has an extension. Anything else comes back unchanged.
TEST(ThumbnailUrlTest, RewritesOnlyThePhotoHostsLastSegment)
{
    const QString host = u"photos.example.com"_s;

    // The suffix goes before the last dot of the last segment, so abc.tar.gz becomes abc.tar_t.gz,
    // and a query stays behind it. The dot in the folder 7.2 does not count as an extension.
    const struct
    {
        QString url;
        QString expected;
    } cases[] = {
        {u"https://photos.example.com/u/7/abc.jpg"_s,
         u"https://photos.example.com/u/7/abc_t.jpg"_s},
        {u"https://photos.example.com/u/7/abc.jpg?v=2"_s,
         u"https://photos.example.com/u/7/abc_t.jpg?v=2"_s},
        {u"https://photos.example.com/u/7.2/abc"_s, u"https://photos.example.com/u/7.2/abc"_s},
        {u"https://photos.example.com/u/abc"_s, u"https://photos.example.com/u/abc"_s},
        {u"https://photos.example.com/u/abc.tar.gz"_s,
         u"https://photos.example.com/u/abc.tar_t.gz"_s},
        {u"https://other.example.com/u/abc.jpg"_s, u"https://other.example.com/u/abc.jpg"_s},
        {u"http://photos.example.com/u/abc.jpg"_s, u"http://photos.example.com/u/abc.jpg"_s},
        {u"https://PHOTOS.example.com/u/abc.jpg"_s, u"https://PHOTOS.example.com/u/abc.jpg"_s},
        {u"https://photos.example.com.evil.test/u/abc.jpg"_s,
         u"https://photos.example.com.evil.test/u/abc.jpg"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(thumbnailUrlFor(c.url, host), c.expected);
    }
}

// Plain http is accepted for a loopback host only; the last address names the configured host and
// is still left alone. A port is part of the comparison, so the configured host has to include it.
TEST(ThumbnailUrlTest, LoopbackHostMatchesOverPlainHttp)
{
    EXPECT_EQ(thumbnailUrlFor(u"http://127.0.0.1:8080/u/a.png"_s, u"127.0.0.1:8080"_s),
              u"http://127.0.0.1:8080/u/a_t.png"_s);
    EXPECT_EQ(thumbnailUrlFor(u"http://localhost/u/a.png"_s, u"localhost"_s),
              u"http://localhost/u/a_t.png"_s);
    EXPECT_EQ(thumbnailUrlFor(u"http://photos.example.com/u/a.png"_s, u"photos.example.com"_s),
              u"http://photos.example.com/u/a.png"_s);
}

// Makes a real encoded picture, since the cache refuses a body that is not one. The size can be
// raised to get a larger picture.
QByteArray pngBytes(int width = 2, int height = 2)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so they are filled before encoding.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class AppImageCacheTest : public ::testing::Test
{
protected:
    AppImageCacheTest()
    {
        // The members are read when a request arrives, so a test can change the status, the body
        // or the hold between fetches. An empty optional leaves the request pending until
        // release() answers it.
        m_http.setHandler([this](const HttpRequest &) -> std::optional<HttpResponse> {
            if (m_hold)
                return std::nullopt;
            return HttpResponse{m_status, {}, m_body, {}};
        });
    }

    ImageCacheSettings settings() const
    {
        ImageCacheSettings s;
        s.filesFolder = m_dir.filePath(u"tmp/appImageCache"_s);
        s.indexPath = m_dir.filePath(u"support/appImageCache.json"_s);
        return s;
    }

    // Built on first use, which gives a test the chance to change m_settings beforehand.
    AppImageCacheManager &cache()
    {
        if (!m_cache)
            m_cache = std::make_unique<AppImageCacheManager>(m_http, m_clock, m_settings);
        return *m_cache;
    }

    // The old manager is destroyed before the new one is built. Assigning a new one directly would
    // build it while the old one still used the same index and folder.
    void recreate()
    {
        m_cache.reset();
        cache();
    }

    QString fetch(const QString &url) { return runTask(cache().fileFor(url)); }

    static QString url(int n) { return u"https://photos.example.com/u/%1.png"_s.arg(n); }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    ScriptedHttpClient m_http;
    // The initialiser calls settings(), which reads m_dir, so m_dir has to be declared above it.
    ImageCacheSettings m_settings = settings();
    // Declared after the client and the clock it is built with, so it is destroyed before them.
    std::unique_ptr<AppImageCacheManager> m_cache;
    QByteArray m_body = pngBytes();
    int m_status = 200;
    bool m_hold = false;
};

TEST_F(AppImageCacheTest, DownloadsOnceAndKeepsTheFileAcrossRecreation)
{
    const QString path = fetch(url(1));
    EXPECT_EQ(QFileInfo(path).fileName(), AppImageCacheManager::fileNameFor(url(1)));
    EXPECT_TRUE(path.startsWith(m_settings.filesFolder));
    EXPECT_EQ(fetch(url(1)), path);
    EXPECT_EQ(m_http.requests().size(), 1u);

    // No flush() is called first, so the index has to reach the disk without the caller asking for
    // it.
    recreate();
    EXPECT_TRUE(QFile::exists(m_settings.indexPath));
    EXPECT_TRUE(cache().contains(url(1)));
    EXPECT_EQ(fetch(url(1)), path);
    EXPECT_EQ(m_http.requests().size(), 1u) << "served from the index after re-creation";
}

TEST_F(AppImageCacheTest, FileGoneFromTheTemporaryFolderIsFetchedAgain)
{
    const QString path = fetch(url(1));
    // The index still lists the picture, but an entry without its file must not count as a hit.
    // The second download lands at the same path, because the file name depends only on the
    // address.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(fetch(url(1)), path);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(m_http.requests().size(), 2u);
}

TEST_F(AppImageCacheTest, TheEntryOverTheLimitEvictsTheLeastRecentlyUsed)
{
    // Fills the cache to its default limit of 1000 entries. The clock moves one microsecond after
    // each fetch, so no two entries share a last-use time and the eviction order is certain.
    for (int n = 0; n < 1000; ++n) {
        fetch(url(n));
        m_clock.advance(1us);
    }
    EXPECT_EQ(cache().entryCount(), 1000);
    fetch(url(0)); // used again: now the newest
    m_clock.advance(1us);
    // Looking a file up counts as using it, just as a fetch does. After these steps the order from
    // oldest to newest is 2, 3, up to 999, then 1, then 0.
    const QString second = *cache().cachedFile(url(1));
    m_clock.advance(1us);
    fetch(url(0));
    m_clock.advance(1us);
    // url(2) is now the least recently used
    fetch(url(1000));
    EXPECT_EQ(cache().entryCount(), 1000);
    EXPECT_TRUE(cache().contains(url(0)));
    EXPECT_TRUE(cache().contains(url(1)));
    EXPECT_FALSE(cache().contains(url(2)));
    // Eviction must delete the picture from disk as well as drop its entry.
    EXPECT_FALSE(QFile::exists(
        QDir(m_settings.filesFolder).filePath(AppImageCacheManager::fileNameFor(url(2)))));
    EXPECT_TRUE(QFile::exists(second));
}

TEST_F(AppImageCacheTest, ByteCapEvictsOldestFirst)
{
    // Set before the first fetch, because the manager takes its settings when it is built. All
    // bodies are equal, so the third picture brings the total to three times the size, and
    // removing url(1) brings it back to the cap.
    m_settings.maxBytes = m_body.size() * 2;
    fetch(url(1));
    m_clock.advance(1us);
    fetch(url(2));
    m_clock.advance(1us);
    fetch(url(3));
    EXPECT_FALSE(cache().contains(url(1)));
    EXPECT_TRUE(cache().contains(url(2)));
    EXPECT_TRUE(cache().contains(url(3)));
    EXPECT_EQ(cache().byteCount(), m_body.size() * 2);
}

TEST_F(AppImageCacheTest, EntriesGoStaleThirtyDaysAfterTheirLastUse)
{
    fetch(url(1));
    // The lookup after 29 days restarts the count. The next one comes 58 days after the download
    // and still succeeds, and only a gap of 30 days and one second makes the entry stale and costs
    // a second request.
    m_clock.advance(std::chrono::hours(24 * 29));
    EXPECT_TRUE(cache().cachedFile(url(1))) << "29 days: fresh, and used again now";
    m_clock.advance(std::chrono::hours(24 * 29));
    EXPECT_TRUE(cache().cachedFile(url(1)));
    m_clock.advance(std::chrono::hours(24 * 30) + 1s);
    EXPECT_FALSE(cache().cachedFile(url(1)));
    fetch(url(1));
    EXPECT_EQ(m_http.requests().size(), 2u);

    // Nothing looks the entry up after this gap, so it is the new manager that must remove both
    // the entry and its file.
    m_clock.advance(std::chrono::hours(24 * 31));
    recreate();
    EXPECT_EQ(cache().entryCount(), 0) << "the start-up clean removes stale entries";
    EXPECT_TRUE(QDir(m_settings.filesFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(AppImageCacheTest, AtMostTenDownloadsAtOnceAndOnePerUrl)
{
    // Held requests stay pending, which keeps the downloads running long enough to be counted.
    m_hold = true;
    std::vector<QCoro::Task<QString>> tasks;
    for (int n = 0; n < 12; ++n)
        tasks.push_back(cache().fileFor(url(n)));
    // A thirteenth task for an address already being downloaded. It must share that download, so
    // there are 12 requests in the end and the first and last paths are equal.
    tasks.push_back(cache().fileFor(url(0)));
    EXPECT_EQ(m_http.pendingCount(), 10u);
    EXPECT_EQ(cache().runningDownloads(), 10);
    // The hold is lifted before the release, because the two downloads beyond the limit of ten
    // send their requests only once others have finished. With the hold still on, they would stay
    // pending and their tasks would not end.
    m_hold = false;
    m_http.release(HttpResponse{200, {}, m_body, {}});
    QStringList paths;
    for (auto &task : tasks)
        paths.append(runTask(std::move(task)));
    EXPECT_EQ(m_http.requests().size(), 12u);
    EXPECT_EQ(paths.first(), paths.last()) << paths.join(u' ').toStdString();
    EXPECT_EQ(cache().entryCount(), 12);
    EXPECT_EQ(cache().runningDownloads(), 0);
}

TEST_F(AppImageCacheTest, RefusesWhatIsNoPhotoOverHttp)
{
    // These must fail before any request is sent: a local file, a bundled resource, a bare path,
    // another scheme and an address without a host.
    const QString refused[] = {u"file:///etc/passwd"_s,
                               u"qrc:/assets/logo.png"_s,
                               u"/tmp/x.png"_s,
                               u"ftp://photos.example.com/a.png"_s,
                               u"https:///a.png"_s};
    for (const QString &address : refused) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_THROW(fetch(address), ImageCacheError);
    }
    EXPECT_TRUE(m_http.requests().empty());

    // From here on the address is acceptable and the answer is at fault: an error status, then a
    // body that is no picture, then a real picture one byte over the limit.
    m_status = 404;
    EXPECT_THROW(fetch(url(1)), ImageCacheError);
    m_status = 200;
    m_body = "<html>not a picture</html>";
    EXPECT_THROW(fetch(url(2)), ImageCacheError);
    m_body = pngBytes(64, 64);
    m_settings.maxFileBytes = m_body.size() - 1;
    // The manager already exists with the old limit, so it has to be rebuilt to take the new one.
    recreate();
    EXPECT_THROW(fetch(url(3)), ImageCacheError);
    EXPECT_EQ(cache().entryCount(), 0);
}

TEST_F(AppImageCacheTest, IndexEntryNamingAnotherFileIsDropped)
{
    fetch(url(1));
    // The index is written and the manager destroyed before the edit, so nothing can write over
    // the changed text afterwards.
    cache().flush();
    m_cache.reset();
    QFile index(m_settings.indexPath);
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    QByteArray text = index.readAll();
    index.close();
    // The entry now names a path that leads out of the files folder instead of the name derived
    // from its address.
    text.replace(AppImageCacheManager::fileNameFor(url(1)).toUtf8(), "../../support/x");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    index.write(text);
    index.close();
    EXPECT_EQ(cache().entryCount(), 0);
}

TEST(TemporaryPicturesTest, RemovesOnlyOurPicturesOverADayOld)
{
    QTemporaryDir dir;
    // The same moment is used to date the files and to run the sweep, so the ages are exact
    // however long the test takes.
    const auto now = std::chrono::system_clock::now();
    const auto make = [&dir, now](const QString &name, std::chrono::hours age) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush(); // a write flushed at close would stamp the file anew
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>((now - age).time_since_epoch())
                .count());
        EXPECT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // Three files match by name and are over 24 hours old: pasted_1 at 25, kit_check_2 at 48 and
    // kit_link_cover_4 at 30. holiday.png is old enough but has a foreign name, and pasted_3 and
    // kit_link_cover_5 are too young.
    make(u"pasted_1.png"_s, std::chrono::hours(25));
    make(u"kit_check_2.png"_s, std::chrono::hours(48));
    make(u"pasted_3.png"_s, std::chrono::hours(2));
    make(u"holiday.png"_s, std::chrono::hours(48));
    make(u"kit_link_cover_4.webp"_s, std::chrono::hours(30));
    make(u"kit_link_cover_5.jpg"_s, std::chrono::hours(1));
    EXPECT_EQ(removeOldTemporaryPictures(dir.path(), now), 3);
    EXPECT_THAT(QDir(dir.path()).entryList(QDir::Files),
                testing::UnorderedElementsAre(
                    u"pasted_3.png"_s, u"holiday.png"_s, u"kit_link_cover_5.jpg"_s));
}

} // namespace
} // namespace dazz::test
