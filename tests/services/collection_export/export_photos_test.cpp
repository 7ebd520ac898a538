/*
 * Tests the photo part of the collection export at two levels. The first group calls the naming
 * helpers directly: safe folder names, numbering, file extensions and cache keys. The second runs
 * the export service against a test database, where kits go in first, a photo cache folder may be
 * prepared, and the run then yields an archive or an exception. Photos come from a loopback server
 * that counts its requests, or from a fake client whose request times are recorded on a fake
 * clock. The checks compare those counts, the files left in the cache and the entries read back
 * from the zip.
 */
#include "services/collection_export/export_photos.h"

#include <cerrno>
#include <map>
#include <mutex>

#include <gmock/gmock.h>
#include <httplib.h>

#include "backend_context.h"
#include "backend_fixture.h"
#include "export_test_database.h"
#include "fake_streaming_client.h"
#include "utils/http_client.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using Json = nlohmann::ordered_json;

namespace dazz::test {
namespace {

// Builds a kit with just the fields the photo export looks at here. Passing std::nullopt as the
// cover gives a kit without a cover photo, which is different from a progress image whose link is
// empty.
Project kitWithPhotos(const QString &id,
                      const QString &name,
                      std::optional<QString> cover,
                      QList<ProgressImageRecord> progress = {})
{
    return Project(DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::Started)
        .copyWith({.documentID = id,
                   .imageUrl = std::move(cover),
                   .projectName = name,
                   .progressImages = std::move(progress)});
}

// The second argument is the fallback for a missing name or one with nothing left after cleaning.
// Forbidden characters act as spaces, runs of white space shrink to one, and trailing dots and
// spaces go. Reserved device names get an underscore before the extension, so "nul.txt" becomes
// "nul_.txt", while "Console" merely starts like one and stays. The limit is 60 UTF-16 units: 59 x
// plus " yz" is cut after the space, which is then trimmed, leaving 59.
TEST(ExportPhotoNamesTest, SafeNames)
{
    const struct
    {
        std::optional<QString> name;
        QString expected;
    } cases[] = {
        {u"A/B: C?"_s, u"A B C"_s},
        {u"..."_s, u"Untitled Project"_s},
        {std::nullopt, u"Untitled Project"_s},
        {u"  Rose \t garden  "_s, u"Rose garden"_s},
        {u"Con"_s, u"Con_"_s},
        {u"nul.txt"_s, u"nul_.txt"_s},
        {u"COM1"_s, u"COM1_"_s},
        {u"Console"_s, u"Console"_s},
        {u"Stars. "_s, u"Stars"_s},
        {QString(70, u'x'), QString(60, u'x')},
        {QString(59, u'x') + u" yz"_s, QString(59, u'x')},
        // a character outside the basic plane is two UTF-16 units: never cut in half
        {QString(59, u'x') + QString::fromUcs4(U"\U0001F48E"), QString(59, u'x')},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(exportSafeName(c.name, u"Untitled Project"_s), c.expected);
    }
}

// Folder names must differ even when case is ignored, because some file systems treat "Rose" and
// "rose" as the same folder. The third kit is therefore "rose (3)" and keeps its own spelling.
TEST(ExportPhotoNamesTest, FoldersAndNumbering)
{
    QList<ProgressImageRecord> many;
    for (int i = 0; i < 120; ++i)
        many << ProgressImageRecord(u"https://p.test/%1.jpg"_s.arg(i), QString());
    const QList<Project> kits{
        kitWithPhotos(u"1"_s, u"Rose"_s, u"https://p.test/a.jpg"_s),
        kitWithPhotos(u"2"_s, u"Rose"_s, u"https://p.test/b.jpg"_s),
        kitWithPhotos(u"3"_s,
                      u"rose"_s,
                      std::nullopt,
                      {ProgressImageRecord(u"https://p.test/c.jpg"_s, u"t"_s),
                       ProgressImageRecord(QString(), QString()),
                       ProgressImageRecord(u"https://p.test/d.jpg"_s, QString())}),
        kitWithPhotos(u"4"_s, u"No photos"_s, std::nullopt),
        kitWithPhotos(u"5"_s, u"Many"_s, std::nullopt, many),
    };
    const auto refs = exportPhotoRefs(kits, u"Untitled Project"_s);
    // Two covers and the two non-empty links of kit 3 make 4, then kit 5 adds 120. Kit 4 has no
    // photos and adds nothing.
    ASSERT_EQ(refs.size(), 4u + 120u);
    EXPECT_EQ(refs[0].folder, u"Rose"_s);
    EXPECT_EQ(refs[1].folder, u"Rose (2)"_s);
    EXPECT_EQ(refs[2].folder, u"rose (3)"_s);
    EXPECT_EQ(refs[0].name, u"cover"_s);
    // The number is padded to the width the kit's photo count needs, with at least two digits: 3
    // photos give "01", 120 photos give "001". Names then sort in the order of the photos.
    EXPECT_EQ(refs[2].name, u"progress-01"_s);
    EXPECT_EQ(refs[3].name, u"progress-03"_s); // the empty link keeps its number
    EXPECT_EQ(refs[4].name, u"progress-001"_s);
    EXPECT_EQ(refs.back().name, u"progress-120"_s);
}

TEST(ExportPhotoNamesTest, Extensions)
{
    // The query part is ignored and the result is lower case. An extension that is not a known
    // image type, such as tiff, counts as none, which leaves the choice to the content type.
    EXPECT_EQ(extensionFromUrl(u"https://p.test/x/photo.PNG?size=2"_s), u"png"_s);
    EXPECT_EQ(extensionFromUrl(u"https://p.test/x/photo"_s), std::nullopt);
    EXPECT_EQ(extensionFromUrl(u"https://p.test/x/photo.tiff"_s), std::nullopt);
    // Parameters after the semicolon, outer spaces and letter case don't matter, and heif maps to
    // heic. An unknown or empty type falls back to jpg, so a photo always gets an extension.
    EXPECT_EQ(extensionFromContentType("image/webp; q=0.9"), u"webp"_s);
    EXPECT_EQ(extensionFromContentType(" IMAGE/HEIF"), u"heic"_s);
    EXPECT_EQ(extensionFromContentType("text/html"), u"jpg"_s);
    EXPECT_EQ(extensionFromContentType({}), u"jpg"_s);
    // The key depends on the link alone, which is how a later run finds the photos of an earlier
    // one. Changing the scheme would orphan files already in the cache.
    EXPECT_EQ(exportCacheKey(u"abc"_s), u"a9993e364706816aba3e25717850c26c9cd0d89d"_s);
}

// Photos from a loopback server: /img/<name> answers with the name as body, /webp/<name>
// with a webp content type, /missing/<name> with 404.
class ExportPhotosTest : public ExportTestDatabase
{
protected:
    ExportPhotosTest()
        : m_server([this](backend::BackendContext &context) {
            context.server().Get(
                R"(/(img|webp|missing)/(.+))",
                [this](const httplib::Request &request, httplib::Response &response) {
                    {
                        // The server handles requests on its own threads while the test thread
                        // reads the counts. Counting comes before the 404 branch, so failed
                        // requests are included in requests().
                        const std::lock_guard lock(m_mutex);
                        ++m_requests[request.path];
                    }
                    const std::string kind = request.matches[1];
                    if (kind == "missing") {
                        response.status = 404;
                        return;
                    }
                    // The body is "photo " plus the whole path, for example "photo /img/a.jpg", 16
                    // bytes. Tests compare both the content and the length.
                    response.set_content("photo " + request.path,
                                         kind == "webp" ? "image/webp; q=0.9" : "image/jpeg");
                });
        })
    {}

    QString link(const QString &path) const { return m_server.baseUrl() + path; }

    int requests()
    {
        const std::lock_guard lock(m_mutex);
        int total = 0;
        for (const auto &[path, count] : m_requests)
            total += count;
        return total;
    }

    // Starts from the shared test options and swaps in a real HTTP client. Each client made is
    // counted, so a test can show that none was needed. The options are returned by value, and
    // tests change single fields before creating the service.
    CollectionExportService::Options photoOptions()
    {
        auto opts = options();
        opts.clientFactory = [this] {
            ++m_clients;
            return std::make_unique<NetworkStreamingHttpClient>(m_clock);
        };
        return opts;
    }

    // Runs a whole export to its end and lets its exceptions through to the caller, which
    // noSpace() relies on. Progress is appended to m_progress, so the first and last elements are
    // the first and last reports of a test with one run.
    CollectionExportResult exportPhotos(CollectionExportService &service,
                                        std::shared_ptr<ExportControl> control = {})
    {
        if (!control)
            control = std::make_shared<ExportControl>();
        return runTask(service.exportWithPhotos(
            *m_l10n, control, [this](const ExportProgress &p) { m_progress.push_back(p); }));
    }

    // Runs the export on the fake clock, which moves on in steps of 100 ms whenever a timer
    // waits; `step` runs between the steps.
    std::exception_ptr exportFailing(CollectionExportService &service,
                                     std::shared_ptr<ExportControl> control,
                                     std::function<void()> step = {})
    {
        bool done = false;
        std::exception_ptr error;
        // The coroutine gets its data as parameters and captures nothing: parameters are copied
        // into the coroutine frame, while captures would live in the lambda object. The results go
        // out through pointers to the locals above.
        auto task = [](CollectionExportService *s,
                       const AppLocalizations *l10n,
                       std::shared_ptr<ExportControl> c,
                       bool *finished,
                       std::exception_ptr *failure) -> QCoro::Task<> {
            // The exception is stored so that the loop below can finish normally and the test can
            // rethrow it. The finished flag is set on success and on failure alike, otherwise the
            // loop would run to its limit.
            try {
                co_await s->exportWithPhotos(*l10n, c, [](const ExportProgress &) {});
            } catch (...) {
                *failure = std::current_exception();
            }
            *finished = true;
        };
        // A QCoro task starts at once, so this call already runs up to the first suspension. The
        // loop below then drives the rest.
        auto running = task(&service, m_l10n.get(), control, &done, &error);
        // the database answers from its own threads; nothing else moves without the clock
        for (int round = 0; !done && round < 100'000; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Runs before the clock moves, so a step that cancels does so while the request is
            // still waiting and before a timeout can fire.
            if (!done && step)
                step();
            // Time moves only when the database is idle and a timer is waiting. Without the busy
            // check, fake seconds could pass during a query and time limits would expire for no
            // reason. A retry delay of 2 s takes 20 of these steps.
            if (!done && m_db->sql().busyCount() == 0 && m_clock.pendingTimers() > 0)
                m_clock.advance(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(done);
        return error;
    }

    // The no-space error of an export with photos: what it needed and found free.
    std::pair<std::int64_t, std::optional<std::int64_t>> noSpace(CollectionExportService &service)
    {
        // Only the no-space error is caught. Another exception reaches the test, and a run that
        // succeeds is reported as a failure below.
        try {
            exportPhotos(service);
        } catch (const ExportNoSpaceException &e) {
            return {e.needed(), e.free()};
        }
        ADD_FAILURE() << "no space error";
        return {};
    }

    // Gives the names sorted. A cache folder that doesn't exist also gives an empty list, so
    // "empty" covers both a cleared and a removed folder.
    QStringList cacheFiles() const
    {
        return QDir(m_folders.filePath(u"photos"_s)).entryList(QDir::Files, QDir::Name);
    }

    // The name must be exportCacheKey(link) plus an extension for the export to take the file as
    // that link's photo. The assertion makes this a void function and, on failure, leaves just
    // this helper, not the calling test.
    void writeCache(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(m_folders.filePath(u"photos"_s));
        QFile file(m_folders.filePath(u"photos/"_s + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    BackendFixture m_server;
    // Guards m_requests, which the server's handler and the test both use.
    std::mutex m_mutex;
    std::map<std::string, int> m_requests;
    int m_clients = 0;
    std::vector<ExportProgress> m_progress;
};

TEST_F(ExportPhotosTest, DownloadsEveryLinkOnceAndStoresThemInTheArchive)
{
    const QString shared = link(u"/img/shared.jpg"_s);
    insertKit(kitWithPhotos(u"k1"_s,
                            u"Rose"_s,
                            link(u"/img/photo.PNG"_s),
                            {ProgressImageRecord(link(u"/webp/first"_s), u"Start"_s),
                             ProgressImageRecord(shared, QString())}));
    insertKit(kitWithPhotos(u"k2"_s, u"Rose"_s, shared));
    CollectionExportService service(kExportUser, m_db, m_colors, photoOptions());

    const CollectionExportResult result = exportPhotos(service);

    EXPECT_EQ(result.fileName().left(32), u"DazzLoom collection with photos "_s);
    EXPECT_EQ(result.photosMissing, 0);
    // Photos are counted per use, downloads per distinct link: two covers and two progress photos
    // make 4, but the shared link leaves 3 requests.
    EXPECT_EQ(result.counts.photos, 4);
    EXPECT_EQ(requests(), 3);
    EXPECT_EQ(m_progress.front(), (ExportProgress{ExportStage::Downloading, 0, 3}));
    EXPECT_EQ(m_progress.back(), (ExportProgress{ExportStage::Building, 0, 0}));
    EXPECT_FALSE(QFileInfo::exists(m_folders.filePath(u"photos"_s))); // the cache is gone

    const auto entries = readZip(result.file);
    // The order is part of the check. The cover was served as image/jpeg yet ends in .png, so the
    // link's extension wins over the content type. "/webp/first" has no extension and takes webp
    // from the header.
    EXPECT_THAT(entryNames(entries),
                ElementsAre("projects.csv",
                            "project_colors.csv",
                            "work_log.csv",
                            "photos.csv",
                            "drill_stock.csv",
                            "custom_colors.csv",
                            "dazzloom_collection.json",
                            "photos/Rose/cover.png",
                            "photos/Rose/progress-01.webp",
                            "photos/Rose/progress-02.jpg"));
    // Seven data entries come first, at indexes 0 to 6, so photos begin at 7. Image formats are
    // already compressed, so they are stored as they are.
    for (std::size_t i = 7; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].method, ZIP_CM_STORE) << entries[i].name;
        EXPECT_EQ(entries[i].mode, 0644u);
    }
    EXPECT_EQ(entries[7].bytes, "photo /img/photo.PNG");
    const QString photosCsv = QString::fromUtf8(entries[3].bytes);
    EXPECT_TRUE(photosCsv.contains(u",File\r\n"_s));
    // the second kit's cover is the shared photo, stored once under the first kit's folder
    EXPECT_EQ(photosCsv.count(u"photos/Rose/progress-02.jpg"_s), 2);
    const Json json = Json::parse(entries[6].bytes.toStdString());
    EXPECT_EQ(json["photoFiles"][shared.toStdString()], "photos/Rose/progress-02.jpg");
}

TEST_F(ExportPhotosTest, AnInterruptedRunPicksUpWhereItStopped)
{
    QList<ProgressImageRecord> progress;
    for (int i = 0; i < 49; ++i)
        progress << ProgressImageRecord(link(u"/img/%1.jpg"_s.arg(i)), QString());
    insertKit(kitWithPhotos(u"k1"_s, u"Big"_s, link(u"/img/cover.jpg"_s), progress));
    // Ten finished files stand for the earlier run. Their names come from the same links the kit
    // uses, which is what makes them count as downloaded.
    for (int i = 0; i < 10; ++i)
        writeCache(exportCacheKey(link(u"/img/%1.jpg"_s.arg(i))) + u".jpg"_s, "cached");
    writeCache(exportCacheKey(link(u"/img/10.jpg"_s)) + u".part"_s, "half");
    CollectionExportService service(kExportUser, m_db, m_colors, photoOptions());

    const CollectionExportResult result = exportPhotos(service);
    // The kit has 49 progress photos and a cover, 50 links in all. Progress starts at the 10
    // cached ones, and the ".part" file is not among them.
    EXPECT_EQ(m_progress.front(), (ExportProgress{ExportStage::Downloading, 10, 50}));
    EXPECT_EQ(requests(), 40); // the half-written one was deleted and fetched again
    EXPECT_EQ(readZip(result.file).size(), 7u + 50u);
}

TEST_F(ExportPhotosTest, FinalFailuresAreListedAndTheArchiveIsWritten)
{
    insertKit(kitWithPhotos(u"k1"_s,
                            u"Lost"_s,
                            link(u"/missing/a.jpg"_s),
                            {ProgressImageRecord(link(u"/missing/b.jpg"_s), u"Day 2"_s),
                             ProgressImageRecord(u"ftp://old.test/c.jpg"_s, QString())}));
    insertKit(kitWithPhotos(u"k2"_s, QString(), link(u"/missing/a.jpg"_s)));
    CollectionExportService service(kExportUser, m_db, m_colors, photoOptions());

    const CollectionExportResult result = exportPhotos(service);
    // Counts distinct links: a.jpg, b.jpg and the ftp link make 3. The note has four lines because
    // it lists each use, and a.jpg is the cover of both kits.
    EXPECT_EQ(result.photosMissing, 3);
    const auto entries = readZip(result.file);
    // The seven data entries plus the note. Having no photo at all doesn't fail the export here,
    // since the server did answer and its 404 is final.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[7].name, "photos_not_downloaded.txt");
    const QString a = link(u"/missing/a.jpg"_s);
    EXPECT_EQ(
        entries[7].bytes.toStdString(),
        QString(
            m_l10n->exportMissingPhotosNote() + u"\n\n"_s
            + u"Untitled Project \u00B7 Cover photo \u00B7 "_s + a + u" \u00B7 HTTP 404\n"_s
            + u"Lost \u00B7 Cover photo \u00B7 "_s + a + u" \u00B7 HTTP 404\n"_s
            + u"Lost \u00B7 Progress photo: Day 2 \u00B7 "_s + link(u"/missing/b.jpg"_s)
            + u" \u00B7 HTTP 404\n"_s
            + u"Lost \u00B7 Progress photo \u00B7 ftp://old.test/c.jpg \u00B7 not a web link\n"_s)
            .toStdString());
    EXPECT_EQ(requests(), 2); // 404 is not tried again
}

TEST_F(ExportPhotosTest, NoNetworkTriesThreeTimesThenReportsOffline)
{
    insertKit(kitWithPhotos(u"k1"_s, u"A"_s, u"https://photos.test/a.jpg"_s));
    std::vector<std::chrono::nanoseconds> requestTimes;
    auto opts = options();
    opts.clientFactory = [this, &requestTimes] {
        return std::make_unique<FakeStreamingClient>(false, &requestTimes, m_clock);
    };
    CollectionExportService service(kExportUser, m_db, m_colors, opts);

    // The retry delays run on the fake clock, which exportFailing() moves, so six seconds of
    // waiting take almost no real time.
    const auto error = exportFailing(service, std::make_shared<ExportControl>());
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), ExportOfflineException);
    ASSERT_EQ(requestTimes.size(), 3u);
    // The delay doubles from 2 s to 4 s, so the requests fall at 0, 2 and 6 s from the first. Both
    // values are multiples of the 100 ms step, which lets the test compare them exactly.
    EXPECT_EQ(requestTimes[1] - requestTimes[0], std::chrono::seconds(2));
    EXPECT_EQ(requestTimes[2] - requestTimes[1], std::chrono::seconds(4));
    EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST_F(ExportPhotosTest, EverythingCachedNeedsNoNetwork)
{
    insertKit(kitWithPhotos(u"k1"_s, u"A"_s, u"https://photos.test/a.jpg"_s));
    // The cached file is png although the link ends in .jpg. The archive entry takes its extension
    // from the cached file.
    writeCache(exportCacheKey(u"https://photos.test/a.jpg"_s) + u".png"_s, "png");
    CollectionExportService service(kExportUser, m_db, m_colors, photoOptions());

    const CollectionExportResult result = exportPhotos(service);
    // Stronger than counting requests: with nothing to fetch, the client factory isn't even
    // called.
    EXPECT_EQ(m_clients, 0);
    EXPECT_EQ(readZip(result.file).back().name, "photos/A/cover.png");
}

TEST_F(ExportPhotosTest, LowFreeSpaceStopsBeforeAnyRequest)
{
    insertKit(kitWithPhotos(u"k1"_s, u"A"_s, link(u"/img/a.jpg"_s)));
    auto opts = photoOptions();
    opts.freeDiskSpace = [](const QString &) { return std::optional<std::int64_t>(1'000'000); };
    CollectionExportService service(kExportUser, m_db, m_colors, opts);
    // For one photo still to fetch the need is 2 × 307,200 + 20,971,520 = 21,585,920 bytes, well
    // above the 1,000,000 reported free.
    EXPECT_EQ(
        noSpace(service),
        std::pair(std::int64_t{2 * 307'200 + 20'971'520}, std::optional<std::int64_t>(1'000'000)));
    EXPECT_EQ(requests(), 0);
}

// Fails at the first write as a full disk does, while closing still works. The error code is what
// lets the export tell a lack of space from a failed download.
class FullDiskWriter final : public PartFileWriter
{
public:
    void write(const char *, std::size_t) override { throw OsFileError("write", ENOSPC); }

    void close() override {}
};

// Passes the data on to a real writer, then reports an error on close. The inner writer is closed
// first, so the complete file is on disk when the error arrives.
class FailingCloseWriter final : public PartFileWriter
{
public:
    explicit FailingCloseWriter(std::unique_ptr<PartFileWriter> inner)
        : m_inner(std::move(inner))
    {}

    void write(const char *data, std::size_t size) override { m_inner->write(data, size); }

    void close() override
    {
        m_inner->close();
        throw OsFileError("close", EIO);
    }

private:
    std::unique_ptr<PartFileWriter> m_inner;
};

TEST_F(ExportPhotosTest, AFullDiskWhileDownloadingKeepsThePhotosAndReportsNoSpace)
{
    insertKit(kitWithPhotos(u"k1"_s, u"A"_s, link(u"/img/a.jpg"_s)));
    auto opts = photoOptions();
    opts.openPartFile = [](const std::filesystem::path &) {
        return std::unique_ptr<PartFileWriter>(std::make_unique<FullDiskWriter>());
    };
    int asked = 0;
    // The first answer is "unknown", which must not stop the run before it downloads. The second
    // question comes after the failed write, and its 42 is the value the error reports.
    opts.freeDiskSpace = [&asked](const QString &) {
        return ++asked == 1 ? std::optional<std::int64_t>() : std::optional<std::int64_t>(42);
    };
    CollectionExportService service(kExportUser, m_db, m_colors, opts);
    EXPECT_EQ(noSpace(service),
              std::pair(std::int64_t{2 * 307'200 + 20'971'520}, std::optional<std::int64_t>(42)));
}

TEST_F(ExportPhotosTest, AFailedCloseIsNoPhoto)
{
    insertKit(kitWithPhotos(u"k1"_s, u"A"_s, link(u"/img/a.jpg"_s)));
    auto opts = photoOptions();
    // Without a delay the three attempts follow each other directly, which matters because this
    // test runs on the real clock.
    opts.retryDelay = std::chrono::milliseconds(0);
    opts.clock = &systemClock(); // real requests: their time limits must not jump ahead
    opts.openPartFile = [](const std::filesystem::path &path) {
        return std::unique_ptr<PartFileWriter>(
            std::make_unique<FailingCloseWriter>(openPartFile(path)));
    };
    CollectionExportService service(kExportUser, m_db, m_colors, opts);
    // A failed close counts as a failed attempt even though all bytes arrived. After the third one
    // the export ends as it does without a network.
    EXPECT_THROW(exportPhotos(service), ExportOfflineException);
    EXPECT_EQ(requests(), 3);
    EXPECT_TRUE(cacheFiles().isEmpty()); // no ".part" passes for a whole photo
}

TEST_F(ExportPhotosTest, AFullDiskWhileWritingTheArchiveLeavesNoArchive)
{
    insertKit(kitWithPhotos(u"k1"_s, u"A"_s, link(u"/img/a.jpg"_s)));
    auto opts = photoOptions();
    // Creates the file before failing, so the check on the work directory shows that the export
    // removes a partly written archive.
    opts.writeZip = [](const std::filesystem::path &path, const ZipContents &) {
        QFile partial(QString::fromStdString(path.string()));
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        throw OsFileError("zip", ENOSPC);
    };
    CollectionExportService service(kExportUser, m_db, m_colors, opts);
    // The photo is already on disk, so its real size counts once in place of the 2 × 307,200 used
    // before a download: 16 + 20,971,520 = 20,971,536 bytes.
    EXPECT_EQ(noSpace(service).first, QByteArray("photo /img/a.jpg").size() + 20'971'520);
    EXPECT_TRUE(QDir(service.workDirectory()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(cacheFiles().size(), 1); // downloaded photos are kept for the next run
}

TEST_F(ExportPhotosTest, StopEndsRequestsInFlightAndDiscardsOnlyWhenAsked)
{
    insertKit(kitWithPhotos(u"k1"_s, u"A"_s, u"https://photos.test/a.jpg"_s));
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discard" : "keep");
        // This name belongs to no link in the kit. It shows that discarding clears the whole cache
        // folder, not just the photos of the current run.
        writeCache(u"0123.jpg"_s, "kept from an earlier run");
        std::vector<std::chrono::nanoseconds> requestTimes;
        auto opts = options();
        opts.clientFactory = [this, &requestTimes] {
            return std::make_unique<FakeStreamingClient>(true, &requestTimes, m_clock);
        };
        CollectionExportService service(kExportUser, m_db, m_colors, opts);
        const auto control = std::make_shared<ExportControl>();
        // Waits until a request has started, then cancels once. The isCancelled() check keeps
        // later rounds from cancelling again.
        const auto error = exportFailing(service, control, [&] {
            if (!requestTimes.empty() && !control->isCancelled())
                control->cancel(discard);
        });
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), ExportCancelledException);
        // A cancelled request is not retried, unlike one that failed.
        EXPECT_EQ(requestTimes.size(), 1u);
        EXPECT_EQ(cacheFiles().isEmpty(), discard);
    }
}

} // namespace
} // namespace dazz::test
