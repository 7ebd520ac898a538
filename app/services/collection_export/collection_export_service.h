#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QCoroTask>
#include <QHash>
#include <QString>

#include "models/currency.h"
#include "models/date_time.h"
#include "services/collection_export/export_http_client.h"
#include "services/collection_export/part_file_writer.h"
#include "services/collection_export/zip_writer.h"
#include "utils/error.h"
#include "utils/subscription.h"

namespace dazz {

class AppLocalizations;
class Clock;
class ColorCodesService;
class SyncDatabase;

struct CollectionExportCounts
{
    std::int64_t projects = 0;
    std::int64_t wishlist = 0;
    std::int64_t photos = 0;
    std::int64_t stock = 0;
    std::int64_t customColors = 0;

    bool operator==(const CollectionExportCounts &) const = default;
};

struct CollectionExportResult
{
    QString file; // the archive in the work folder
    std::int64_t size = 0;
    CollectionExportCounts counts;
    std::int64_t photosMissing = 0; // distinct links that failed

    QString fileName() const;
};

enum class ExportStage
{
    Downloading,
    Building,
};

struct ExportProgress
{
    ExportStage stage = ExportStage::Downloading;
    int done = 0;
    int total = 0;

    bool operator==(const ExportProgress &) const = default;
};

// Shared by the page and a run with photos: the page cancels, the run checks. UI thread.
class ExportControl
{
public:
    bool isCancelled() const { return m_cancelled; }

    bool discardsDownloads() const { return m_discardDownloads; }

    // Ends the requests in flight at once; once set, discarding stays set.
    void cancel(bool discardDownloads = false);
    // Throws ExportCancelledException after a cancel.
    void whenActive() const;

    void setAbortHook(std::function<void()> hook) { m_abortHook = std::move(hook); }

private:
    bool m_cancelled = false;
    bool m_discardDownloads = false;
    std::function<void()> m_abortHook;
};

// The export needs more room than the disk has; `free` is none when the system cannot tell.
class ExportNoSpaceException : public Error
{
public:
    ExportNoSpaceException(std::int64_t needed, std::optional<std::int64_t> free);
    QString typeName() const override;

    std::int64_t needed() const { return m_needed; }

    std::optional<std::int64_t> free() const { return m_free; }

private:
    std::int64_t m_needed;
    std::optional<std::int64_t> m_free;
};

// No photo could be downloaded and the failures look like a missing connection.
class ExportOfflineException : public Error
{
public:
    ExportOfflineException();
    QString typeName() const override;
};

class ExportCancelledException : public Error
{
public:
    ExportCancelledException();
    QString typeName() const override;
};

// The service's replaceable collaborators; empty ones take the defaults.
struct CollectionExportOptions
{
    QString workDirectory;  // empty: the temporary folder + "/collection_export"
    QString photoDirectory; // empty: application data + "/collection_export_photos"
    std::function<std::unique_ptr<StreamingHttpClient>()> clientFactory;
    std::function<std::optional<std::int64_t>(const QString &folder)> freeDiskSpace;
    std::chrono::milliseconds retryDelay{2000};
    Clock *clock = nullptr; // null: the system clock
    std::function<Currency()> accountDefault;
    PartFileOpener openPartFile;
    ZipWriter writeZip;
    // Told when stored data had to be left out (custom colours that cannot be read).
    std::function<void(const QString &problem)> reportUnreadable;
};

// Writes the signed-in user's collection as one ZIP archive of six spreadsheets and a JSON
// dump, optionally with every photo. Per signed-in account; UI thread (the archive is written
// on a worker). Keeps nothing between runs but its two folders.
class CollectionExportService
{
public:
    using Options = CollectionExportOptions;

    CollectionExportService(QString userId,
                            std::shared_ptr<SyncDatabase> database,
                            ColorCodesService &colors,
                            Options options = {});
    ~CollectionExportService();
    CollectionExportService(const CollectionExportService &) = delete;
    CollectionExportService &operator=(const CollectionExportService &) = delete;

    // The archive without photos. Errors of the database, files and worker pass through.
    QCoro::Task<CollectionExportResult> exportData(const AppLocalizations &l10n);
    // The archive with photos; throws ExportNoSpaceException, ExportOfflineException or
    // ExportCancelledException as well. `l10n` and `control` must outlive the run.
    QCoro::Task<CollectionExportResult>
    exportWithPhotos(const AppLocalizations &l10n,
                     std::shared_ptr<ExportControl> control,
                     std::function<void(const ExportProgress &)> onProgress);
    // One aggregate query; no kit is read.
    QCoro::Task<CollectionExportCounts> counts();

    bool isSynced() const;
    // The current value at once, then the value after every sync status change.
    Subscription watchSynced(std::function<void(bool synced)> listener);

    // Deletes the result's archive; a failure is logged, never thrown.
    void discard(const CollectionExportResult &result);

    const QString &workDirectory() const { return m_options.workDirectory; }

    const QString &photoDirectory() const { return m_options.photoDirectory; }

private:
    struct Collection;
    struct PhotoRun;

    // The rows are read on the database's threads and turned into records on a worker.
    QCoro::Task<std::shared_ptr<const Collection>> read();
    // The stored list of custom colours; null when there is none.
    QCoro::Task<nlohmann::ordered_json> readCustomColorsRaw();
    // The six tables and the JSON dump, in archive order, made on a worker.
    QCoro::Task<std::vector<std::pair<std::string, QByteArray>>>
    tableFiles(std::shared_ptr<const Collection> collection,
               const AppLocalizations &l10n,
               Instant exportedAt,
               std::optional<QHash<QString, QString>> photoFiles) const;
    // Deletes the downloaded photos on a worker when the stop asked for it, then throws
    // ExportCancelledException.
    static QCoro::Task<> stopRun(std::shared_ptr<ExportControl> control, QString cacheFolder);
    QString newZip(bool withPhotos, const LocalDateTime &time) const;
    QCoro::Task<> writeZip(QString path, ZipContents contents) const;
    void checkSpace(std::int64_t needed) const;
    static QCoro::Task<> downloadWorker(std::shared_ptr<PhotoRun> run);
    static QCoro::Task<> download(std::shared_ptr<PhotoRun> run, QString link);

    QString m_userId;
    std::shared_ptr<SyncDatabase> m_database;
    ColorCodesService &m_colors;
    Options m_options;
    Clock &m_clock;
};

} // namespace dazz
