/*
 * Keeps photos bound for a kit on disk and sends them one at a time. Adding one copies the
 * picture, saves the index, publishes the new status and calls resume, which starts pump; pump
 * picks a due entry and awaits process, which uploads, writes the kit and then drops the entry or
 * saves it for a later try. Changes are made on a copy of the status held in m_status, and
 * listeners see them once published. m_notBefore holds the waiting times from which scheduleRetry
 * sets one timer. The coroutines check m_life before touching members again, since the outbox can
 * be destroyed while they are suspended.
 */
#include "services/photos/photo_outbox.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include "models/date_time.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/photos/image_uploads_service.h"
#include "utils/bounded_json.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

const QString kIndexFile = u"index.json"_s;

// These words are stored in the index, so changing one here means changing it in failureFromName
// too, and entries saved earlier would lose their failure.
QString failureName(OutboxFailure failure)
{
    return failure == OutboxFailure::Compress ? u"compress"_s : u"refused"_s;
}

std::optional<OutboxFailure> failureFromName(const std::string &name)
{
    if (name == "compress")
        return OutboxFailure::Compress;
    if (name == "refused")
        return OutboxFailure::Refused;
    // An absent or unknown name reads as no failure, so such an entry counts as pending and is
    // sent again.
    return std::nullopt;
}

Json toJson(const OutboxEntry &entry)
{
    Json json{{"id", entry.id.toStdString()},
              {"projectId", entry.projectId.toStdString()},
              {"title", entry.title.toStdString()},
              {"file", entry.fileName.toStdString()},
              {"addedAtUs", entry.addedAtUs},
              {"attempts", entry.attempts}};
    // Optional fields are written only when set; entryFromJson takes a missing key for the
    // default, so an entry without "kind" is a progress photo.
    if (entry.uploadedUrl)
        json["uploadedUrl"] = entry.uploadedUrl->toStdString();
    if (entry.failure)
        json["failure"] = failureName(*entry.failure).toStdString();
    if (entry.kind == OutboxEntryKind::Cover) {
        json["kind"] = "cover";
        if (entry.replacing)
            json["replacing"] = entry.replacing->toStdString();
    }
    return json;
}

QString text(const Json &json, const char *key)
{
    // A missing key and a value of another type both give an empty string, which entryFromJson
    // treats as not set.
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString();
}

std::optional<OutboxEntry> entryFromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    OutboxEntry entry;
    entry.id = text(json, "id");
    entry.projectId = text(json, "projectId");
    entry.title = text(json, "title");
    entry.fileName = text(json, "file");
    entry.addedAtUs = json.value("addedAtUs", std::int64_t{0});
    entry.attempts = json.value("attempts", 0);
    if (const QString url = text(json, "uploadedUrl"); !url.isEmpty())
        entry.uploadedUrl = url;
    entry.failure = failureFromName(json.value("failure", std::string()));
    if (json.value("kind", std::string()) == "cover") {
        entry.kind = OutboxEntryKind::Cover;
        if (const QString replacing = text(json, "replacing"); !replacing.isEmpty())
            entry.replacing = replacing;
    }
    // a plain file name of the folder only: the index never points outside it
    const bool plainName = !entry.fileName.isEmpty() && !entry.fileName.contains(u'/')
                           && !entry.fileName.contains(u'\\') && !entry.fileName.startsWith(u'.');
    // Without an id the entry could not be found again for a retry or a removal, and without a
    // project there is no kit to write to.
    if (entry.id.isEmpty() || entry.projectId.isEmpty() || !plainName)
        return std::nullopt;
    return entry;
}

} // namespace

QString OutboxWriteError::typeName() const
{
    return u"OutboxWriteError"_s;
}

PhotoOutbox::PhotoOutbox(QString folder,
                         ImageUploadsService &uploads,
                         ProjectsRepository &projects,
                         AnalyticsManager &analytics,
                         Clock &clock)
    : m_folder(std::move(folder))
    , m_uploads(uploads)
    , m_projects(projects)
    , m_analytics(analytics)
    , m_clock(clock)
    , m_status(OutboxStatus{})
{
    // No index means an empty outbox, which is what m_status already holds from the initialiser
    // list.
    QFile index(QDir(m_folder).filePath(kIndexFile));
    if (!index.exists())
        return;
    if (!index.open(QIODevice::ReadOnly)) {
        logger().error(u"photo outbox index unreadable: "_s + index.errorString());
        return;
    }
    const QByteArray bytes = index.readAll();
    const Json json = parseBoundedJsonOrDiscarded(bytes, kSmallJsonBytes, "photo outbox index");
    OutboxStatus status;
    // Only an object with an "entries" array is accepted; other content goes the set-aside way.
    // Inside the array one bad element costs just its own entry, and the rest still load.
    if (json.is_object() && json.contains("entries") && json["entries"].is_array()) {
        for (const Json &element : json["entries"]) {
            if (auto entry = entryFromJson(element))
                status.entries.append(std::move(*entry));
            else
                logger().warning(u"photo outbox: skipped an unreadable entry"_s);
        }
    } else {
        // kept aside rather than overwritten: its photo copies are still in the folder
        logger().warning(u"photo outbox index is broken; set aside"_s);
        // Closed before the rename because some platforms do not rename a file that is still open.
        index.close();
        QFile::rename(index.fileName(), index.fileName() + u".broken"_s);
    }
    m_status.add(std::move(status));
}

PhotoOutbox::~PhotoOutbox()
{
    // The timer callback captures this, so it goes first. Closing the subject then ends
    // publishing, as publish checks isClosed.
    m_retryTimer.reset();
    m_status.close();
}

QString PhotoOutbox::folderFor(const QString &dataFolder, const QString &userId)
{
    return QDir(dataFolder).filePath(u"photo-outbox/"_s + userId);
}

void PhotoOutbox::clearFor(const QString &dataFolder, const QString &userId)
{
    // The id becomes a folder name that is removed with all its content. An empty id would name
    // photo-outbox itself, and so every user's entries; ".." or an id with a separator would lead
    // out of it.
    if (userId.isEmpty() || userId.contains(u'/') || userId.contains(u'\\')
        || userId.startsWith(u'.'))
        return;
    QDir folder(folderFor(dataFolder, userId));
    if (folder.exists() && !folder.removeRecursively())
        logger().error(u"photo outbox of a deleted account not removed"_s);
}

Subscription PhotoOutbox::listen(std::function<void(const OutboxStatus &)> listener)
{
    return m_status.listen(std::move(listener));
}

QString
PhotoOutbox::addProgressPhoto(const QString &projectId, const QString &sourcePath, QString title)
{
    OutboxEntry entry;
    entry.projectId = projectId;
    entry.title = std::move(title);
    return addEntry(std::move(entry), sourcePath);
}

QString PhotoOutbox::addCover(const QString &projectId,
                              const QString &sourcePath,
                              const std::optional<QString> &replacing)
{
    OutboxEntry entry;
    entry.projectId = projectId;
    entry.kind = OutboxEntryKind::Cover;
    entry.replacing = replacing;
    return addEntry(std::move(entry), sourcePath);
}

QString PhotoOutbox::addEntry(OutboxEntry entry, const QString &sourcePath)
{
    if (!QDir().mkpath(m_folder))
        throw OutboxWriteError(u"cannot make the photo outbox folder"_s);
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The suffix is kept only when it is short and plain ASCII: "IMG_1.JPG" gives "<id>.jpg",
    // while "photo.backup", with six letters, gives just "<id>". The name built this way passes
    // the plain-name check in entryFromJson when the index is read back.
    const QString suffix = QFileInfo(sourcePath).suffix().toLower();
    const bool plainSuffix = !suffix.isEmpty() && suffix.size() <= 5
                             && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
                                    // isLetterOrNumber also accepts letters outside ASCII, hence
                                    // the second test.
                                    return c.isLetterOrNumber() && c.unicode() < 128;
                                });
    entry.fileName = entry.id + (plainSuffix ? u'.' + suffix : QString());
    entry.addedAtUs = m_clock.now().time_since_epoch().count();
    const QString copy = QDir(m_folder).filePath(entry.fileName);
    if (!QFile::copy(sourcePath, copy))
        throw OutboxWriteError(u"cannot copy the photo into the outbox"_s);
    // The longer list is built and saved before the status changes, so a failed save leaves the
    // entries in memory as they were.
    QList<OutboxEntry> entries = status().entries;
    entries.append(entry);
    try {
        saveIndex(entries);
    } catch (const OutboxWriteError &) {
        // The index does not name this copy, so nothing would ever send or delete it.
        QFile::remove(copy);
        throw;
    }
    OutboxStatus next = status();
    next.entries = std::move(entries);
    publish(std::move(next));
    // Called after publish, because pump looks for work in the published status. It also clears
    // the waiting times, so adding a photo makes earlier entries that were waiting for a retry due
    // at once.
    resume();
    return entry.id;
}

void PhotoOutbox::remove(const QString &entryId)
{
    const auto &entries = status().entries;
    const auto it = std::find_if(
        entries.begin(), entries.end(), [&](const OutboxEntry &e) { return e.id == entryId; });
    if (it == entries.end())
        return;
    // process holds its own copy of the entry and may be suspended in the upload. The id is only
    // marked here; dropIfRemoved finds the mark when the upload returns or fails, and then
    // releases and drops.
    if (status().activeId == entryId) {
        // it goes, with its photo, once the upload under way ends
        m_removing.insert(entryId);
        return;
    }
    // Set when the upload went through but the kit write did not, so the stored photo has no kit
    // to belong to. It is read before dropEntry, which replaces the list the iterator points into.
    if (it->uploadedUrl)
        m_uploads.releasePhoto(*it->uploadedUrl);
    dropEntry(entryId);
}

void PhotoOutbox::resume()
{
    // An entry without a waiting time counts as due. The attempt counts stay, so the next failure
    // still waits by the full count. If a pump is already running, the new one returns at once and
    // the running loop sees the cleared times on its next round.
    m_notBefore.clear();
    fireAndForget(pump(), u"photo outbox"_s);
}

QCoro::Task<> PhotoOutbox::pump()
{
    // One loop at a time keeps entries from being sent twice or side by side.
    if (m_pumping)
        co_return;
    m_pumping = true;
    m_retryTimer.reset();
    const OwnerGuard alive(m_life);
    while (true) {
        // Time and list are read afresh on each round, since process changes the status and new
        // entries may arrive while it is suspended. A failed try ends the loop for that entry
        // because its waiting time now lies ahead.
        const auto now = m_clock.elapsed();
        const auto &entries = status().entries;
        const auto due = std::find_if(entries.begin(), entries.end(), [&](const OutboxEntry &e) {
            // Entries with a permanent failure are passed over until the user removes them. A
            // missing time falls back to now and so passes the comparison.
            return !e.failure && m_notBefore.value(e.id, now) <= now;
        });
        if (due == entries.end())
            break;
        // A copy, because the iterator points into a status that process replaces with its first
        // publish.
        const OutboxEntry entry = *due;
        co_await process(entry);
        if (!alive)
            co_return;
    }
    m_pumping = false;
    scheduleRetry();
}

QCoro::Task<bool> PhotoOutbox::process(OutboxEntry entry)
{
    const OwnerGuard alive(m_life);
    // Kept as a local so that a photo can still be released after the outbox itself is destroyed.
    ImageUploadsService *const uploads = &m_uploads;
    OutboxStatus active = status();
    active.activeId = entry.id;
    active.progress = std::nullopt;
    publish(std::move(active));
    // Counts the try first, so the first failure asks retryDelay for attempt 1, and then saves the
    // entry with its new count. The waiting time is not in the index, so after a restart the entry
    // is due at once.
    const auto retryLater = [this, &entry] {
        ++entry.attempts;
        m_notBefore.insert(entry.id, m_clock.elapsed() + retryDelay(entry.attempts));
        replaceEntry(entry);
    };

    // An entry whose photo is already stored goes straight to the kit write.
    if (!entry.uploadedUrl) {
        const QString path = QDir(m_folder).filePath(entry.fileName);
        const LifeToken &life = m_life;
        const ProgressCallback onProgress =
            [this, watch = OwnerGuard(life), id = entry.id](double p) {
                // The callback may come after the outbox is gone or after this entry's turn has
                // ended. The owner is tested first, since status() reads a member.
                if (!watch || status().activeId != id)
                    return;
                OutboxStatus next = status();
                next.progress = p;
                publish(std::move(next));
            };
        try {
            const QString url = co_await uploads->compressAndUploadImageFile(path, onProgress);
            if (!alive) {
                // signed out meanwhile: the entry is still in the index and goes again later
                uploads->releasePhoto(url);
                co_return false;
            }
            // Set before dropIfRemoved, which releases the photo through this field; the entry in
            // the status does not have the URL yet.
            entry.uploadedUrl = url;
            if (dropIfRemoved(entry))
                co_return true;
        } catch (const PhotoUploadException &e) {
            if (!alive)
                co_return false;
            if (dropIfRemoved(entry))
                co_return true;
            // A permanent failure sets the failure kind, which takes the entry out of pump's
            // choice. For example a PUT that answers 403 ends as Refused, while a 503 waits and
            // tries again.
            if (isTransientUploadFailure(e)) {
                retryLater();
            } else {
                entry.failure =
                    e.stage() == u"compress"_s ? OutboxFailure::Compress : OutboxFailure::Refused;
                replaceEntry(entry);
            }
            co_return false;
        } catch (const std::exception &e) {
            if (!alive)
                co_return false;
            if (dropIfRemoved(entry))
                co_return true;
            logger().error(u"photo outbox: upload failed: "_s + describeException(e));
            retryLater();
            co_return false;
        }
        // stored: a failed kit write from here on retries without uploading again
        replaceEntry(entry);
    }

    const ProgressImageRecord record(*entry.uploadedUrl,
                                     entry.title,
                                     LocalDateTime::fromMicrosecondsSinceEpoch(entry.addedAtUs));
    // appends to the stored list, and only once: a write that ended unseen is not repeated
    const ProjectsRepository::ProgressImagesChange append =
        [record](
            const QList<ProgressImageRecord> &stored) -> std::optional<QList<ProgressImageRecord>> {
        // The URL serves as the record's identity, and returning no list means there is nothing to
        // write.
        const bool there = std::any_of(stored.begin(), stored.end(), [&](const auto &r) {
            return r.imageUrl() == record.imageUrl();
        });
        if (there)
            return std::nullopt;
        return stored + QList<ProgressImageRecord>{record};
    };
    const bool cover = entry.kind == OutboxEntryKind::Cover;
    bool coverTaken = false;
    try {
        if (cover) {
            coverTaken = co_await m_projects.changeProjectCover(
                entry.projectId, entry.replacing, *entry.uploadedUrl);
        } else {
            co_await m_projects.changeProjectProgressImages(entry.projectId, append);
        }
    } catch (const ProjectNotFoundError &) {
        // A missing kit ends the entry instead of scheduling a retry as the general handler below
        // does. The release comes before the drop, as the URL is known only from the entry.
        if (!alive)
            co_return false;
        logger().warning(u"photo outbox: kit %1 is gone; photo released"_s.arg(entry.projectId));
        m_uploads.releasePhoto(*entry.uploadedUrl);
        dropEntry(entry.id);
        co_return true;
    } catch (const std::exception &e) {
        if (!alive)
            co_return false;
        logger().error(u"photo outbox: kit write failed: id=%1: %2"_s.arg(entry.projectId,
                                                                          describeException(e)));
        if (dropIfRemoved(entry))
            co_return true;
        // The saved entry keeps its uploadedUrl, so the next try repeats the kit write alone.
        retryLater();
        co_return false;
    }
    if (cover) {
        // the cover it replaced is no longer used; one set meanwhile keeps its place
        if (coverTaken) {
            uploads->releasePhoto(entry.replacing);
        } else {
            logger().warning(
                u"photo outbox: kit %1 has a newer cover; photo released"_s.arg(entry.projectId));
            uploads->releasePhoto(*entry.uploadedUrl);
        }
    }
    // Here the entry stays in the index. When a progress photo is tried again, its URL is found in
    // the kit's list and no second record is added.
    if (!alive)
        co_return true;
    // stored before a removal could stop it: the photo now belongs to the kit
    dropEntry(entry.id);
    if (!cover)
        m_analytics.progressPhotoAdded();
    co_return true;
}

bool PhotoOutbox::dropIfRemoved(const OutboxEntry &entry)
{
    if (!m_removing.contains(entry.id))
        return false;
    if (entry.uploadedUrl)
        m_uploads.releasePhoto(*entry.uploadedUrl);
    dropEntry(entry.id);
    return true;
}

void PhotoOutbox::publish(OutboxStatus status)
{
    // An unchanged status is not sent, so listeners hear real changes only.
    if (!m_status.isClosed() && status != m_status.value())
        m_status.add(std::move(status));
}

void PhotoOutbox::replaceEntry(const OutboxEntry &entry)
{
    OutboxStatus next = status();
    for (OutboxEntry &e : next.entries) {
        if (e.id == entry.id)
            e = entry;
    }
    next.activeId = std::nullopt;
    next.progress = std::nullopt;
    try {
        saveIndex(next.entries);
    } catch (const OutboxWriteError &e) {
        // the state in memory still goes on; the next write tries again
        logger().error(e.toString());
    }
    publish(std::move(next));
}

void PhotoOutbox::dropEntry(const QString &entryId)
{
    m_removing.remove(entryId);
    OutboxStatus next = status();
    QString fileName;
    // removeIf also picks up the file name, which is needed after the entry has left the list. An
    // unknown id leaves the list unchanged and the name empty, so no file is deleted.
    next.entries.removeIf([&](const OutboxEntry &e) {
        if (e.id == entryId)
            fileName = e.fileName;
        return e.id == entryId;
    });
    if (next.activeId == entryId) {
        next.activeId = std::nullopt;
        next.progress = std::nullopt;
    }
    m_notBefore.remove(entryId);
    try {
        // The index is saved before the picture is deleted. The other way round, a failed save
        // would leave an index naming a file that no longer exists.
        saveIndex(next.entries);
        if (!fileName.isEmpty())
            QFile::remove(QDir(m_folder).filePath(fileName));
    } catch (const OutboxWriteError &e) {
        logger().error(e.toString());
    }
    publish(std::move(next));
}

void PhotoOutbox::saveIndex(const QList<OutboxEntry> &entries) const
{
    Json list = Json::array();
    for (const OutboxEntry &entry : entries)
        list.push_back(toJson(entry));
    const QByteArray bytes = QByteArray::fromStdString(Json{{"entries", list}}.dump());
    QDir().mkpath(m_folder);
    // QSaveFile writes to a temporary file that replaces the index on commit, so a failure at any
    // of the three steps leaves the previous index in place.
    QSaveFile file(QDir(m_folder).filePath(kIndexFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OutboxWriteError(u"cannot write the photo outbox index: "_s + file.errorString());
}

void PhotoOutbox::scheduleRetry()
{
    m_retryTimer.reset();
    std::optional<std::chrono::nanoseconds> earliest;
    // One timer for the earliest waiting time is enough: when it fires, pump sends what is due and
    // calls this again for the rest.
    for (const OutboxEntry &entry : status().entries) {
        if (entry.failure || !m_notBefore.contains(entry.id))
            continue;
        const auto at = m_notBefore.value(entry.id);
        if (!earliest || at < *earliest)
            earliest = at;
    }
    if (!earliest)
        return;
    // A time that has already passed gives a wait of zero. Rounding up to whole milliseconds, such
    // as 1.5 ms to 2 ms, keeps the timer from being set short of the due time, when pump would
    // find nothing to send.
    const auto wait = std::max(std::chrono::nanoseconds(0), *earliest - m_clock.elapsed());
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(wait);
    m_retryTimer = m_clock.startTimer(delay, [this] { fireAndForget(pump(), u"photo outbox"_s); });
}

std::chrono::seconds PhotoOutbox::retryDelay(int attempts) const
{
    std::chrono::seconds delay = kFirstRetry;
    // Attempt 1 waits 30 s, attempt 2 60 s, attempt 5 480 s. Attempt 6 reaches 960 s, which the
    // minimum cuts to 900 s. The loop stops once the limit is reached, so a large count cannot
    // overflow the delay.
    for (int i = 1; i < attempts && delay < kLongestRetry; ++i)
        delay *= 2;
    return std::min(delay, kLongestRetry);
}

} // namespace dazz
