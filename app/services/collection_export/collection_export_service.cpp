/*
 * Exports a user's collection as a zip of CSV tables and a JSON file, with or without the photos.
 * Both exports load a snapshot of the database, turn it into table files on a worker and write the
 * archive into a freshly emptied work folder. The photo export also compares the photo links with
 * a cache folder, lets a few workers download the rest through one shared run, and checks the disk
 * space before downloading and again before building. Finished downloads outlive a failed run, so
 * the next one can reuse them, unless a cancel asks to discard them; a completed archive clears
 * the cache.
 */
#include "services/collection_export/collection_export_service.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "l10n/app_localizations.h"
#include "models/date_time.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository_powersync.h"
#include "repos/tags_repository_powersync.h"
#include "services/collection_export/collection_tables.h"
#include "services/collection_export/export_photos.h"
#include "services/collection_export/free_disk_space_qt.h"
#include "services/collection_export/os_file_error.h"
#include "services/color_codes_service.h"
#include "sync/sync_database.h"
#include "utils/background_task.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace dazz {
namespace {

constexpr std::int64_t kReservedPerPhoto = 307'200;
constexpr std::int64_t kMargin = 20'971'520;
constexpr int kWorkers = 4;
constexpr int kTries = 3;

// SUM over an empty table is NULL, hence the COALESCE around each sum. A NULL isWishList falls to
// the ELSE branch and counts as a project. json_valid comes first because json_array_length raises
// an error on malformed text, which would fail the whole query.
const QString kCountsSql = u"SELECT COALESCE(SUM(CASE WHEN isWishList = 1 THEN 0 ELSE 1 END), 0) "
                           "AS projects, COALESCE(SUM(CASE WHEN isWishList = 1 THEN 1 ELSE 0 END), "
                           "0) AS wishlist, COALESCE(SUM(CASE WHEN imageUrl IS NOT NULL AND "
                           "imageUrl <> '' THEN 1 ELSE 0 END), 0) + COALESCE(SUM(CASE WHEN "
                           "json_valid(progressImages) THEN json_array_length(progressImages) "
                           "ELSE 0 END), 0) AS photos, (SELECT COUNT(*) FROM drillsStock) AS stock "
                           "FROM projects"_s;

// Goes through UTF-16 so that names with non-Latin letters survive on Windows, where a narrow
// string would be read in the local code page. qPath is the way back.
fs::path pathOf(const QString &path)
{
    return fs::path(path.toStdU16String());
}

QString qPath(const fs::path &path)
{
    return QString::fromStdU16String(path.u16string());
}

// A value that holds no number counts as 0.
std::int64_t integerOf(const SqlValue &value)
{
    return static_cast<std::int64_t>(value.number().value_or(0));
}

// Throws instead of returning a marker value, and keeps the system's error code in the exception
// so that callers can tell a full disk from other failures.
std::int64_t fileSize(const QString &path)
{
    std::error_code error;
    const auto size = fs::file_size(pathOf(path), error);
    if (error)
        throw OsFileError("reading the size of the archive failed", error.value());
    return static_cast<std::int64_t>(size);
}

// A folder that does not exist is no error for remove_all, so the first export passes through here
// too.
void removeAll(const QString &folder)
{
    std::error_code error;
    fs::remove_all(pathOf(folder), error);
    if (error)
        throw OsFileError("removing " + folder.toStdString() + " failed", error.value());
}

// An exception_ptr can only be looked into by rethrowing it. Anything but an OsFileError carries
// no system code and counts as not a full disk.
bool isDiskFull(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OsFileError &e) {
        return isDiskFullCode(e.code());
    } catch (...) {
        return false;
    }
}

} // namespace

// A snapshot of the database, held both as raw rows and as parsed records. The JSON file is
// written from the raw rows and the CSV tables from the records, so a row that cannot be parsed is
// still in the JSON.
struct CollectionExportService::Collection
{
    std::vector<SqlRow> projectRows;
    std::vector<SqlRow> tagRows;
    std::vector<SqlRow> stockRows;
    // Empty when the user has no custom colours or their text could not be read.
    std::optional<Json> rawCustomColors;
    QList<ColorCodeItem> customColors;
    QList<Project> kits;
    QList<Tag> tags;
    std::vector<CombinedStockRecord> stock;
    CollectionExportCounts counts;
    QSet<QString> colorIds; // every colour the tables name

    // Fills in the counts and the colour ids from the records.
    void summarise()
    {
        // Needs the record lists filled in first. Projects that failed to parse are not counted,
        // so these figures can be lower than those the SQL in counts() gives.
        counts = {};
        for (const Project &kit : kits) {
            (kit.isWishList() ? counts.wishlist : counts.projects) += 1;
            // A kit with a cover image and three progress images adds 4. A link used twice counts
            // twice here, unlike in the download plan, which counts distinct links.
            counts.photos += (kit.imageUrl().value_or(QString()).isEmpty() ? 0 : 1)
                             + kit.progressImages().size();
            for (const BagsRequiredRecord &entry : kit.bagsRequired())
                colorIds.insert(entry.colorId());
        }
        for (const CombinedStockRecord &record : stock) {
            if (record.colorId)
                colorIds.insert(*record.colorId);
        }
        counts.stock = static_cast<std::int64_t>(stock.size());
        counts.customColors = customColors.size();
    }
};

// One run with photos, shared by its four download workers.
struct CollectionExportService::PhotoRun
{
    std::shared_ptr<ExportControl> control;
    std::function<void(const ExportProgress &)> onProgress;
    std::unique_ptr<StreamingHttpClient> client;
    PartFileOpener openPartFile;
    Clock *clock = nullptr;
    std::chrono::milliseconds retryDelay{};
    QString cacheFolder;
    QStringList toDownload;
    // Index of the next link to hand out. A worker reads and advances it with no wait in between,
    // so two workers cannot take the same link.
    qsizetype cursor = 0;
    // Starts at the number of photos already cached, and grows for a photo that failed as well as
    // for one that arrived.
    int done = 0;
    int total = 0;
    // Filled with the cached photos before the downloads start, so its size alone does not tell
    // how many were fetched in this run.
    QHash<QString, QString> files; // link to cached file path
    QHash<QString, ExportPhotoFailure> failures;
    std::exception_ptr error; // the first error that ends the run

    // the lists hold an entry per photo, and freeing 15,000 of them takes the UI thread
    // longer than a frame; the rest belongs to the UI thread and goes here
    ~PhotoRun()
    {
        releaseInBackground(
            std::tuple(std::move(toDownload), std::move(files), std::move(failures)));
    }
};

QString CollectionExportResult::fileName() const
{
    return QFileInfo(file).fileName();
}

// The flag is set before the hook runs, because closing the connections makes requests fail and
// the download code tells a cancel from a network error by this flag. A second call can still add
// the wish to discard, but not take it back.
void ExportControl::cancel(bool discardDownloads)
{
    m_cancelled = true;
    if (discardDownloads)
        m_discardDownloads = true;
    if (m_abortHook)
        m_abortHook();
}

// Called by a download before each attempt; the exception then unwinds through the worker into the
// run's error.
void ExportControl::whenActive() const
{
    if (m_cancelled)
        throw ExportCancelledException();
}

ExportNoSpaceException::ExportNoSpaceException(std::int64_t needed,
                                               std::optional<std::int64_t> free)
    : Error(u"ExportNoSpaceException(needs %1, free %2)"_s.arg(needed).arg(
        free ? QString::number(*free) : u"null"_s))
    , m_needed(needed)
    , m_free(free)
{}

QString ExportNoSpaceException::typeName() const
{
    return u"ExportNoSpaceException"_s;
}

ExportOfflineException::ExportOfflineException()
    : Error(u"no photo could be downloaded"_s)
{}

QString ExportOfflineException::typeName() const
{
    return u"ExportOfflineException"_s;
}

ExportCancelledException::ExportCancelledException()
    : Error(u"the export was cancelled"_s)
{}

QString ExportCancelledException::typeName() const
{
    return u"ExportCancelledException"_s;
}

// m_clock is initialised from m_options, since the parameter has been moved from by then. Members
// are initialised in the order the class declares them, so m_options has to stay declared before
// m_clock. The body fills each option the caller left empty with its default.
CollectionExportService::CollectionExportService(QString userId,
                                                 std::shared_ptr<SyncDatabase> database,
                                                 ColorCodesService &colors,
                                                 Options options)
    : m_userId(std::move(userId))
    , m_database(std::move(database))
    , m_colors(colors)
    , m_options(std::move(options))
    , m_clock(m_options.clock ? *m_options.clock : systemClock())
{
    if (m_options.workDirectory.isEmpty())
        m_options.workDirectory = QDir::tempPath() + u"/collection_export"_s;
    if (m_options.photoDirectory.isEmpty()) {
        m_options.photoDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                   + u"/collection_export_photos"_s;
    }
    if (!m_options.clientFactory) {
        // The factory captures the clock itself and not the service, so the clock has to outlive
        // every client made from it.
        Clock &clock = m_clock;
        m_options.clientFactory = [&clock] {
            return std::make_unique<NetworkStreamingHttpClient>(clock);
        };
    }
    if (!m_options.freeDiskSpace)
        m_options.freeDiskSpace = [](const QString &folder) { return dazz::freeDiskSpace(folder); };
    if (!m_options.accountDefault)
        m_options.accountDefault = [] { return defaultCurrency(); };
    if (!m_options.openPartFile)
        m_options.openPartFile = [](const fs::path &path) { return dazz::openPartFile(path); };
    if (!m_options.writeZip)
        m_options.writeZip = writeZipArchive;
}

CollectionExportService::~CollectionExportService() = default;

// Gives a null Json when the row is missing, its text is empty or unparsable, or it holds no
// "customColors" array. Callers treat null as having no custom colours.
QCoro::Task<Json> CollectionExportService::readCustomColorsRaw()
{
    // built before the await: g++ 12 cannot keep a braced list across co_await
    SqlParams params;
    params.emplace_back(QString(m_userId + u":customColors"_s));
    const auto row = co_await m_database->getOptional(
        u"SELECT data FROM configuration WHERE id = ?"_s, std::move(params));
    if (!row)
        co_return Json();
    const auto data = row->value(u"data"_s).text();
    if (!data || data->isEmpty())
        co_return Json();
    // With exceptions switched off, bad text comes back as a discarded value instead of a throw.
    const Json parsed = Json::parse(data->toStdString(), nullptr, false);
    if (parsed.is_discarded()) {
        // stopping here would stop every later export too; the colours stay in the database
        const QString problem = u"Export: the custom colours are not JSON; exported without them"_s;
        logger().error(problem);
        if (m_options.reportUnreadable)
            m_options.reportUnreadable(problem);
        co_return Json();
    }
    // Stays null when the JSON is valid but has another shape; that case is not reported.
    Json list;
    if (parsed.is_object() && parsed.contains("customColors")
        && parsed.at("customColors").is_array())
        list = parsed.at("customColors");
    co_return list;
}

QCoro::Task<std::shared_ptr<const CollectionExportService::Collection>>
CollectionExportService::read()
{
    // thousands of kits take longer to free than a frame lasts, wherever the last owner is
    const std::shared_ptr<Collection> collection(new Collection, DeleteInBackground{});
    // The id at the end of each ORDER BY settles ties, so two exports of unchanged data list their
    // rows in the same order.
    collection->projectRows = co_await m_database->getAll(
        u"SELECT * FROM projects ORDER BY isWishList, projectName COLLATE NOCASE, id"_s);
    collection->tagRows =
        co_await m_database->getAll(u"SELECT * FROM tags ORDER BY position, id"_s);
    collection->stockRows = co_await m_database->getAll(
        u"SELECT * FROM drillsStock ORDER BY colorId COLLATE NOCASE, id"_s);
    if (Json raw = co_await readCustomColorsRaw(); !raw.is_null())
        collection->rawCustomColors = std::move(raw);
    // tableFiles later looks up colour labels in m_colors, so its future is awaited before the
    // snapshot is handed out.
    co_await m_colors.colorsFuture();

    // thousands of kits take longer to read than a frame lasts
    auto parse = [collection] {
        collection->customColors =
            CustomColorsRepository::parseCustomColorsJson(collection->rawCustomColors);
        // One unreadable project must not stop the export. It is missing from the kits, and so
        // from the CSV tables, the counts and the photos, while its raw row stays for the JSON.
        for (const SqlRow &row : collection->projectRows) {
            try {
                collection->kits.append(PowerSyncProjectsRepository::projectFromRow(row));
            } catch (const std::exception &e) {
                logger().error(u"Export: project "_s + row.value(u"id"_s).toDisplayString()
                               + u" left out of the CSV: "_s + describeException(e));
            }
        }
        // A row that yields no tag is skipped without a log entry.
        for (const SqlRow &row : collection->tagRows) {
            if (auto tag = PowerSyncTagsRepository::tagFromRow(row))
                collection->tags.append(*tag);
        }
        for (const SqlRow &row : collection->stockRows)
            collection->stock.push_back(CombinedStockRecord::fromRow(row));
        // Comes last because it counts the lists filled above.
        collection->summarise();
        return true;
    };
    co_await runInBackground<bool>(std::move(parse));
    // Handed out as const: from here on the UI thread and the workers read the same object without
    // a lock, so nothing may change it.
    co_return std::shared_ptr<const Collection>(collection);
}

QCoro::Task<std::vector<std::pair<std::string, QByteArray>>>
CollectionExportService::tableFiles(std::shared_ptr<const Collection> collection,
                                    const AppLocalizations &l10n,
                                    Instant exportedAt,
                                    std::optional<PhotoPaths> photoFiles) const
{
    // the catalogues are the UI thread's: every colour the tables name is looked up here
    const ColorLabels catalogueLabels = makeColorLabels(m_colors, collection->customColors, l10n);
    // Copies the labels out of the catalogues so that the worker needs only this hash and never
    // touches m_colors.
    QHash<QString, ColorLabel> labels;
    for (const QString &colorId : collection->colorIds)
        labels.insert(colorId, catalogueLabels(colorId));
    // The worker holds l10n by reference, so the caller has to keep it alive until the task is
    // done. The currency is fetched here, on the calling thread, when the lambda is made.
    auto work = [collection,
                 &l10n,
                 labels = std::move(labels),
                 currency = m_options.accountDefault(),
                 exportedAt,
                 photoFiles = std::move(photoFiles)] {
        const CollectionTables tables(
            l10n,
            [&labels](const QString &colorId) {
                // A colour without an entry in the hash is shown by its bare id.
                return labels.value(colorId, ColorLabel{colorId, QString(), QString()});
            },
            currency);
        const QList<Project> &kits = collection->kits;
        // An empty photoFiles marks an export without photos; otherwise it maps each link to its
        // path inside the archive.
        const Json json = collectionJson(collection->rawCustomColors,
                                         exportedAt,
                                         photoFiles,
                                         collection->projectRows,
                                         collection->stockRows,
                                         collection->tagRows);
        return std::vector<std::pair<std::string, QByteArray>>{
            {"projects.csv", CollectionTables::csvBytes(tables.projects(kits, collection->tags))},
            {"project_colors.csv", CollectionTables::csvBytes(tables.projectColors(kits))},
            {"work_log.csv", CollectionTables::csvBytes(tables.workLog(kits))},
            {"photos.csv", CollectionTables::csvBytes(tables.photos(kits, photoFiles))},
            {"drill_stock.csv", CollectionTables::csvBytes(tables.drillStock(collection->stock))},
            {"custom_colors.csv",
             CollectionTables::csvBytes(tables.customColors(collection->customColors))},
            {"dazzloom_collection.json", QByteArray::fromStdString(json.dump(2))},
        };
    };
    co_return co_await runInBackground<std::vector<std::pair<std::string, QByteArray>>>(
        std::move(work));
}

// Emptying the folder first means it holds one export at a time: the file of an earlier result is
// gone once the next export gets here.
QString CollectionExportService::newZip(bool withPhotos, const LocalDateTime &time) const
{
    removeAll(m_options.workDirectory);
    std::error_code error;
    fs::create_directories(pathOf(m_options.workDirectory), error);
    if (error)
        throw OsFileError("creating the export folder failed", error.value());
    // Zero padding keeps the names in date order when sorted: 7 March 2025 becomes 2025-03-07.
    const QString day = u"%1-%2-%3"_s.arg(time.year(), 4, 10, QChar(u'0'))
                            .arg(time.month(), 2, 10, QChar(u'0'))
                            .arg(time.day(), 2, 10, QChar(u'0'));
    const QString prefix =
        withPhotos ? u"DazzLoom collection with photos "_s : u"DazzLoom collection "_s;
    return m_options.workDirectory + u'/' + prefix + day + u".zip"_s;
}

QCoro::Task<> CollectionExportService::writeZip(QString path, ZipContents contents) const
{
    // Copied out of the options so that the worker does not reach into the service.
    ZipWriter writer = m_options.writeZip;
    // named first: g++ 12 frees a lambda's captures twice when it shares a co_await expression
    auto work = [writer, target = pathOf(path), contents = std::move(contents)] {
        writer(target, contents);
        return true;
    };
    co_await runInBackground<bool>(std::move(work));
}

QCoro::Task<CollectionExportResult>
CollectionExportService::exportData(const AppLocalizations &l10n)
{
    // Taken once, so the date in the file name and the export time inside the JSON belong to the
    // same instant.
    const LocalDateTime time = LocalDateTime::now(m_clock);
    const auto collection = co_await read();
    ZipContents contents;
    contents.memoryFiles = co_await tableFiles(collection, l10n, time.instant(), std::nullopt);
    const QString path = newZip(false, time);
    co_await writeZip(path, std::move(contents));
    // The final 0 is the number of missing photos; this export does not try to fetch them.
    co_return CollectionExportResult{path, fileSize(path), collection->counts, 0};
}

// Counts in SQL without loading the records, which is far cheaper than read(). Only the custom
// colours are parsed, because they sit as JSON in a single row.
QCoro::Task<CollectionExportCounts> CollectionExportService::counts()
{
    const auto row = co_await m_database->getOptional(kCountsSql);
    CollectionExportCounts counts;
    if (row) {
        counts.projects = integerOf(row->value(u"projects"_s));
        counts.wishlist = integerOf(row->value(u"wishlist"_s));
        counts.photos = integerOf(row->value(u"photos"_s));
        counts.stock = integerOf(row->value(u"stock"_s));
    }
    const Json raw = co_await readCustomColorsRaw();
    counts.customColors =
        raw.is_null() ? 0 : CustomColorsRepository::parseCustomColorsJson(raw).size();
    co_return counts;
}

bool CollectionExportService::isSynced() const
{
    return m_database->currentStatus().hasSynced;
}

Subscription CollectionExportService::watchSynced(std::function<void(bool)> listener)
{
    // The listener hears the present state before this call returns, so it need not wait for the
    // next status change.
    listener(isSynced());
    return m_database->listenStatus(
        [listener](const SyncStatus &status) { listener(status.hasSynced); });
}

// Removing a file that is already gone is no error, so discarding twice does no harm. Other
// failures are only logged; the next export empties the folder anyway.
void CollectionExportService::discard(const CollectionExportResult &result)
{
    std::error_code error;
    fs::remove(pathOf(result.file), error);
    if (error) {
        logger().warning(u"Export: the zip was not removed: "_s
                         + QString::fromStdString(error.message()));
    }
}

void CollectionExportService::checkSpace(std::int64_t needed) const
{
    // When the free space cannot be told, the check passes and a full disk shows up later as a
    // write error. Having exactly the needed amount is enough.
    const auto free = m_options.freeDiskSpace(m_options.photoDirectory);
    if (free && *free < needed)
        throw ExportNoSpaceException(needed, free);
}

// Handles one link and ends in one of three ways: the photo is in run->files, the reason is in
// run->failures, or an exception ends the whole run. Only a cancel or a file error such as a full
// disk should take the third way; a photo that cannot be had must not stop the others.
QCoro::Task<> CollectionExportService::download(std::shared_ptr<PhotoRun> run, QString link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"https"_s && scheme != u"http"_s) || url.host().isEmpty()) {
        run->failures.insert(link, {u"not a web link"_s, false});
        co_return;
    }
    // The key comes from the link alone, which lets planPhotos in a later run find the file again.
    const QString key = exportCacheKey(link);
    const QString partPath = run->cacheFolder + u'/' + key + u".part"_s;
    QString reason;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        // Inside the loop, so a cancel during the wait between two attempts stops the download
        // before the next request.
        run->control->whenActive();
        // Declared outside the try block so that the handlers can close the file before deleting
        // it; Windows does not delete a file that is still open in the usual way.
        std::unique_ptr<PartFileWriter> part;
        try {
            const auto onHead = [&](const StreamedHead &head) -> StreamingHttpClient::BodySink {
                // Without a sink the body is not stored, so the text of an error page does not end
                // up as a photo.
                if (head.status != 200)
                    return {};
                part = run->openPartFile(pathOf(partPath));
                // The plain pointer stays valid because part lives in this coroutine's frame and
                // is not reset until get() has returned or thrown.
                PartFileWriter *writer = part.get();
                return [writer](QByteArrayView chunk) {
                    writer->write(chunk.data(), static_cast<std::size_t>(chunk.size()));
                };
            };
            const StreamedHead head = co_await run->client->get(url, onHead);
            if (head.status == 200) {
                if (!part) // an empty body never opened the file
                    part = run->openPartFile(pathOf(partPath));
                // a failed close can mean the last chunks never reached the disk
                part->close();
                part.reset();
                // The ending in the link wins; the content type is used only when the link has
                // none to offer.
                const QString extension =
                    extensionFromUrl(link).value_or(extensionFromContentType(head.contentType));
                const QString finalPath = run->cacheFolder + u'/' + key + u'.' + extension;
                std::error_code error;
                // Renaming comes after the close, so a file without the .part ending is a complete
                // photo. planPhotos relies on this when it reuses cached files and deletes the
                // .part ones.
                fs::rename(pathOf(partPath), pathOf(finalPath), error);
                if (error)
                    throw OsFileError("keeping a downloaded photo failed", error.value());
                run->files.insert(link, finalPath);
                co_return;
            }
            reason = u"HTTP %1"_s.arg(head.status);
            // A 4xx answer such as 404 will not change by asking again, except 408 (request
            // timeout) and 429 (too many requests). Those two and other codes such as 503 go on to
            // the next attempt.
            const bool final = head.status >= 400 && head.status <= 499 && head.status != 408
                               && head.status != 429;
            if (final) {
                run->failures.insert(link, {reason, false});
                co_return;
            }
        } catch (const OsFileError &e) {
            // The same steps open each handler: close, delete the partial file, then look for a
            // cancel. A cancel closes the connections, and the error this causes would otherwise
            // pass for a network failure and be retried.
            part.reset();
            std::error_code ignored;
            fs::remove(pathOf(partPath), ignored);
            if (run->control->isCancelled())
                throw ExportCancelledException();
            // A full disk would fail every following photo as well, so it leaves the loop and ends
            // the run. Other file errors get another attempt.
            if (isDiskFullCode(e.code()))
                throw;
            reason = u"no connection"_s;
        } catch (const TimeoutError &) {
            part.reset();
            std::error_code ignored;
            fs::remove(pathOf(partPath), ignored);
            if (run->control->isCancelled())
                throw ExportCancelledException();
            reason = u"timed out"_s;
        } catch (const std::exception &) {
            part.reset();
            std::error_code ignored;
            fs::remove(pathOf(partPath), ignored);
            if (run->control->isCancelled())
                throw ExportCancelledException();
            reason = u"no connection"_s;
        }
        // The wait grows with the attempts: with a retryDelay of 500 ms it is 500 ms after the
        // first and 1000 ms after the second. There is none after the last.
        if (attempt < kTries)
            co_await run->clock->sleep(run->retryDelay * attempt);
    }
    // Marked retryable, since a later export may get the photo; exportWithPhotos uses this to tell
    // being offline from dead links.
    run->failures.insert(link, {reason, true});
}

QCoro::Task<> CollectionExportService::downloadWorker(std::shared_ptr<PhotoRun> run)
{
    // the run's state is touched only between waits, all on the UI thread
    while (!run->error && run->cursor < run->toDownload.size()) {
        const QString link = run->toDownload.at(run->cursor++);
        try {
            co_await download(run, link);
        } catch (...) {
            // Keeps the first error, because later ones are often only its consequence. The worker
            // ends normally and the others stop at their next loop check, so the caller can await
            // them all before it looks at the error.
            if (!run->error)
                run->error = std::current_exception();
            co_return;
        }
        ++run->done;
        run->onProgress({ExportStage::Downloading, run->done, run->total});
    }
}

namespace {

// Thousands of photos take the disk longer to delete than a frame lasts. A failure is logged.
QCoro::Task<> removeDownloads(QString folder)
{
    // Returns the error code instead of throwing: leftover photos are no reason to fail an export
    // whose archive is finished.
    auto remove = [path = pathOf(folder)] {
        std::error_code error;
        fs::remove_all(path, error);
        return error;
    };
    const std::error_code error = co_await runInBackground<std::error_code>(std::move(remove));
    if (error) {
        logger().warning(u"Export: downloaded photos were not removed: "_s
                         + QString::fromStdString(error.message()));
    }
}

// The photos of a run: every one the archive names, the distinct links, the ones in the
// cache already (by link) and the ones to download.
struct PhotoPlan
{
    std::vector<ExportPhotoRef> refs;
    // Distinct links, where refs has an entry for each use of a photo.
    qsizetype links = 0;
    QHash<QString, QString> cached;
    // Size of all complete files in the folder, including those whose link is no longer in the
    // collection, so it can be more than the archive needs.
    std::int64_t cachedBytes = 0;
    QStringList toDownload;
};

// Made on a worker: thousands of photos take longer than a frame lasts. Half-written files
// of the cache are deleted.
PhotoPlan planPhotos(const QList<Project> &kits, const QString &untitled, const QString &folder)
{
    PhotoPlan plan;
    plan.refs = exportPhotoRefs(kits, untitled);
    std::error_code error;
    fs::create_directories(pathOf(folder), error);
    if (error)
        throw OsFileError("creating the photo folder failed", error.value());
    // the downloads add to it on the UI thread: room for all, so it never grows there
    plan.cached.reserve(static_cast<qsizetype>(plan.refs.size()));
    QHash<QString, QString> byKey;
    for (const auto &entry : fs::directory_iterator(pathOf(folder))) {
        if (!entry.is_regular_file())
            continue;
        const QString name = qPath(entry.path().filename());
        // A .part file is left from a download that was interrupted, so its content cannot be
        // used.
        if (name.endsWith(u".part"_s)) {
            fs::remove(entry.path(), error);
            continue;
        }
        // The part before the first dot is the cache key: "abc.jpg" is stored under "abc". The
        // ending is not known from a link alone, which is why the lookup below goes by key.
        byKey.insert(name.section(u'.', 0, 0), qPath(entry.path()));
        plan.cachedBytes += static_cast<std::int64_t>(entry.file_size());
    }
    // A photo used by several kits is downloaded once and counted once.
    QSet<QString> seen;
    for (const ExportPhotoRef &ref : plan.refs) {
        if (seen.contains(ref.link))
            continue;
        seen.insert(ref.link);
        ++plan.links;
        if (const auto it = byKey.constFind(exportCacheKey(ref.link)); it != byKey.constEnd())
            plan.cached.insert(ref.link, *it);
        else
            plan.toDownload << ref.link;
    }
    return plan;
}

// What the archive takes from a run's downloads, put together on a worker.
struct PhotoEntries
{
    std::int64_t bytes = 0; // of the photo files
    PhotoPaths paths;
    std::vector<std::pair<std::string, fs::path>> files;
    QSet<QString> missingLinks;
    QByteArray missingText; // "photos_not_downloaded.txt"; empty when none is missing
};

PhotoEntries photoEntries(const std::vector<ExportPhotoRef> &refs,
                          const QHash<QString, QString> &files,
                          const QHash<QString, ExportPhotoFailure> &failures,
                          const AppLocalizations &l10n)
{
    std::vector<std::pair<ExportPhotoRef, ExportPhotoFailure>> missing;
    PhotoEntries entries;
    // Taken from the real files, so the space check before building rests on actual sizes and no
    // longer on an estimate per photo.
    for (const QString &file : files)
        entries.bytes += fileSize(file);
    for (const ExportPhotoRef &ref : refs) {
        // A link used by several kits is stored once, under the folder and name of its first use;
        // the later uses find it in paths already.
        if (const auto file = files.constFind(ref.link);
            file != files.constEnd() && !entries.paths.contains(ref.link)) {
            // Everything after the first dot of the cached name, so "abc.jpg" gives "jpg".
            const QString extension = QFileInfo(*file).fileName().section(u'.', 1);
            const QString inArchive =
                u"photos/"_s + ref.folder + u'/' + ref.name + u'.' + extension;
            entries.paths.insert(ref.link, inArchive);
            entries.files.emplace_back(inArchive.toStdString(), pathOf(*file));
        }
        // Each use of a missing photo goes into the text, while missingLinks holds the link once.
        // A lost photo shared by two kits gives two entries there but adds 1 to the result's
        // count.
        if (const auto failure = failures.constFind(ref.link); failure != failures.constEnd()) {
            missing.emplace_back(ref, *failure);
            entries.missingLinks.insert(ref.link);
        }
    }
    if (!missing.empty())
        entries.missingText = missingPhotosText(missing, l10n).toUtf8();
    return entries;
}

} // namespace

// Never returns normally: awaiting it throws ExportCancelledException, after the deletion has
// finished if one was asked for. Without that wish the photos stay for the next run.
QCoro::Task<> CollectionExportService::stopRun(std::shared_ptr<ExportControl> control,
                                               QString cacheFolder)
{
    if (control->discardsDownloads())
        co_await removeDownloads(cacheFolder);
    throw ExportCancelledException();
}

QCoro::Task<CollectionExportResult>
CollectionExportService::exportWithPhotos(const AppLocalizations &l10n,
                                          std::shared_ptr<ExportControl> control,
                                          std::function<void(const ExportProgress &)> onProgress)
{
    // The steps depend on their order: read, plan, check space, download, gather, check space
    // again, build, then clear the cache. The cache goes last so that a failure on the way costs
    // no finished download.
    const LocalDateTime time = LocalDateTime::now(m_clock);
    const auto collection = co_await read();
    const QString cacheFolder = m_options.photoDirectory;

    // the collection outlives the plan's references into its kits
    // shared: the future's own copy of a result goes on the UI thread, and freeing thousands
    // of names there takes a frame or more; what is left at the end is freed on a worker too
    auto planning = [collection, untitled = l10n.untitledProject(), cacheFolder] {
        return std::shared_ptr<PhotoPlan>(
            new PhotoPlan(planPhotos(collection->kits, untitled, cacheFolder)),
            DeleteInBackground{});
    };
    const std::shared_ptr<PhotoPlan> planned =
        co_await runInBackground<std::shared_ptr<PhotoPlan>>(std::move(planning));
    PhotoPlan &plan = *planned;

    auto run = std::make_shared<PhotoRun>();
    run->control = control;
    run->onProgress = onProgress;
    run->openPartFile = m_options.openPartFile;
    run->clock = &m_clock;
    run->retryDelay = m_options.retryDelay;
    run->cacheFolder = cacheFolder;
    run->total = static_cast<int>(plan.links);
    run->files = std::move(plan.cached);
    run->toDownload = std::move(plan.toDownload);
    // A photo to download is counted twice because it lies in the cache and in the archive at the
    // same time; a cached one is on the disk already and needs only its copy in the archive. With
    // 100 photos to fetch and nothing cached this is 2 * 100 * 307,200 + 20,971,520 = 82,411,520
    // bytes.
    const std::int64_t firstNeeded =
        2 * static_cast<std::int64_t>(run->toDownload.size()) * kReservedPerPhoto + plan.cachedBytes
        + kMargin;
    checkSpace(firstNeeded);

    // Cached photos count as done: with 10 links and 6 to download, the progress starts at 4 of
    // 10.
    run->done = run->total - static_cast<int>(run->toDownload.size());
    onProgress({ExportStage::Downloading, run->done, run->total});
    if (!run->toDownload.isEmpty()) {
        run->client = m_options.clientFactory();
        // posted: closing ends the requests at once, and their workers must not resume (and
        // end the run) inside the page's call to cancel
        control->setAbortHook([weak = std::weak_ptr<PhotoRun>(run)] {
            // Weak, because the run owns the control and the control owns this hook: a shared
            // pointer here would close a cycle and keep the run alive.
            QTimer::singleShot(0, [weak] {
                if (const auto alive = weak.lock(); alive && alive->client)
                    alive->client->close();
            });
        });
        // A QCoro task starts running when it is created, so the workers download side by side
        // although they are awaited one after another below. All of them have to end before the
        // run's client is taken away.
        std::vector<QCoro::Task<>> workers;
        for (int i = 0; i < kWorkers; ++i)
            workers.push_back(downloadWorker(run));
        for (auto &worker : workers)
            co_await worker;
        // Cleared before the client is moved out, so a later cancel only sets the flag.
        control->setAbortHook({});
        // this may run inside the client's own close(); it goes once that call has returned
        std::shared_ptr<StreamingHttpClient> client = std::move(run->client);
        client->close();
        QTimer::singleShot(0, [client] {});
    }
    // C++ does not allow co_await inside a catch block, so the cancel is noted here and stopRun is
    // awaited further down.
    bool stopped = false;
    if (run->error) {
        if (isDiskFull(run->error))
            throw ExportNoSpaceException(firstNeeded,
                                         m_options.freeDiskSpace(m_options.photoDirectory));
        try {
            // Any error other than a cancel leaves the function from here.
            std::rethrow_exception(run->error);
        } catch (const ExportCancelledException &) {
            stopped = true;
        }
    }
    // The second condition catches a cancel that came when no download was left to notice it.
    if (stopped || control->isCancelled())
        co_await stopRun(control, cacheFolder);

    const bool anyRetryable = std::any_of(run->failures.cbegin(),
                                          run->failures.cend(),
                                          [](const ExportPhotoFailure &f) { return f.retryable; });
    // Takes the cached photos off again: with 10 links, 6 to download and 7 files at the end, 7 -
    // (10 - 6) = 3 were fetched.
    const qsizetype downloaded = run->files.size() - (run->total - run->toDownload.size());
    // Being offline means that nothing new arrived and at least one failure might pass later. If
    // every link is dead, as with a 404 for each, the archive is still built and lists them as
    // missing.
    if (!run->toDownload.isEmpty() && downloaded == 0 && anyRetryable)
        throw ExportOfflineException();

    // The hashes are Qt's implicitly shared containers, so copying them into the worker's lambda
    // does not copy their entries.
    auto gather = [refs = std::make_shared<const std::vector<ExportPhotoRef>>(std::move(plan.refs)),
                   files = run->files,
                   failures = run->failures,
                   &l10n] {
        return std::shared_ptr<PhotoEntries>(
            new PhotoEntries(photoEntries(*refs, files, failures, l10n)), DeleteInBackground{});
    };
    const std::shared_ptr<PhotoEntries> gathered =
        co_await runInBackground<std::shared_ptr<PhotoEntries>>(std::move(gather));
    PhotoEntries &photos = *gathered;
    // The downloads are on the disk by now, so only the archive itself needs room: 50,000,000
    // bytes of photos ask for 70,971,520.
    const std::int64_t secondNeeded = photos.bytes + kMargin;
    checkSpace(secondNeeded);
    onProgress({ExportStage::Building, 0, 0});

    ZipContents contents;
    // Moves only the file list out of photos; missingText and missingLinks are still read below.
    contents.diskFiles = std::move(photos.files);
    contents.memoryFiles =
        co_await tableFiles(collection, l10n, time.instant(), std::move(photos.paths));
    if (!photos.missingText.isEmpty())
        contents.memoryFiles.emplace_back("photos_not_downloaded.txt", photos.missingText);
    const QString path = newZip(true, time);
    try {
        co_await writeZip(path, std::move(contents));
    } catch (const OsFileError &e) {
        // The partial archive is deleted before the free space is measured, so the amount reported
        // to the user includes the room it took.
        std::error_code ignored;
        fs::remove(pathOf(path), ignored);
        if (isDiskFullCode(e.code()))
            throw ExportNoSpaceException(secondNeeded,
                                         m_options.freeDiskSpace(m_options.photoDirectory));
        throw;
    } catch (...) {
        std::error_code ignored;
        fs::remove(pathOf(path), ignored);
        throw;
    }
    // Writing the archive is not interrupted by a cancel, so the flag is looked at once it is done
    // and the finished file is deleted. stopRun throws, and the code below is not reached.
    if (control->isCancelled()) {
        std::error_code ignored;
        fs::remove(pathOf(path), ignored);
        co_await stopRun(control, cacheFolder);
    }
    // the archive is whole: a cache left behind only gives the next run photos it may reuse
    co_await removeDownloads(cacheFolder);
    // The last value counts distinct missing links, not their uses.
    co_return CollectionExportResult{path,
                                     fileSize(path),
                                     collection->counts,
                                     static_cast<std::int64_t>(photos.missingLinks.size())};
}

} // namespace dazz
