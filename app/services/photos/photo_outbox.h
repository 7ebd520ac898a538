#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "utils/error.h"
#include "utils/owner_guard.h"
#include "utils/subject.h"

namespace dazz {

class AnalyticsManager;
class Clock;
class ImageUploadsService;
class ProjectsRepository;
class TimerHandle;

// Why an outbox entry stopped for good: the picture does not encode, or the photo store
// refused it. The screens turn the kind into text.
enum class OutboxFailure
{
    Compress,
    Refused,
};

// What an entry becomes in its kit.
enum class OutboxEntryKind
{
    ProgressPhoto,
    Cover,
};

// One photo waiting to reach its kit: a copy of the picture in the outbox folder, its title,
// and once stored, its public URL (so a failed kit write retries without uploading again).
// A cover replaces the kit's cover only while that is still `replacing`.
struct OutboxEntry
{
    QString id;
    QString projectId;
    QString title;
    QString fileName;
    std::int64_t addedAtUs = 0; // microseconds since the epoch; the record's dateUploaded
    std::optional<QString> uploadedUrl;
    int attempts = 0;
    std::optional<OutboxFailure> failure;
    OutboxEntryKind kind = OutboxEntryKind::ProgressPhoto;
    std::optional<QString> replacing;
    bool operator==(const OutboxEntry &) const = default;
};

// What the outbox holds and what it is doing.
struct OutboxStatus
{
    QList<OutboxEntry> entries;
    std::optional<QString> activeId; // the entry being uploaded
    std::optional<double> progress;  // of that upload; none when unknown
    bool operator==(const OutboxStatus &) const = default;
};

// The outbox folder or its index cannot be written.
class OutboxWriteError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// The signed-in user's progress photos on their way to the photo store and into their kit, in
// <data folder>/photo-outbox/<user id>/ with an index written atomically. A photo is copied in
// before anything else, so neither a closed screen, a deleted temporary file, a failed upload
// nor a restart loses it. Entries go one at a time; a transient failure (no answer, time-out,
// 408, 429, 5xx, signed out) or a failed kit write retries after 30 s, doubling up to 15 min,
// and at the next start. An entry leaves once its record is stored, once its kit is gone (the
// upload is released) or when the user removes it. One per signed-in user, in the user scope;
// UI thread. The uploads service, repository and clock must outlive it.
class PhotoOutbox
{
public:
    static constexpr std::chrono::seconds kFirstRetry{30};
    static constexpr std::chrono::seconds kLongestRetry{15 * 60};

    // Reads the index (a broken one is set aside with a warning); starts nothing.
    PhotoOutbox(QString folder,
                ImageUploadsService &uploads,
                ProjectsRepository &projects,
                AnalyticsManager &analytics,
                Clock &clock);
    ~PhotoOutbox();
    PhotoOutbox(const PhotoOutbox &) = delete;
    PhotoOutbox &operator=(const PhotoOutbox &) = delete;

    // <data folder>/photo-outbox/<user id>
    static QString folderFor(const QString &dataFolder, const QString &userId);
    // Account deletion: the user's outbox goes with it.
    static void clearFor(const QString &dataFolder, const QString &userId);

    const OutboxStatus &status() const { return m_status.value(); }

    // Replays the current status, then every change.
    Subscription listen(std::function<void(const OutboxStatus &)> listener);

    // Copies the picture in and starts sending. Throws OutboxWriteError when the copy or the
    // index cannot be written (nothing is kept then).
    QString addProgressPhoto(const QString &projectId, const QString &sourcePath, QString title);
    // The same for a kit's new cover, which then replaces `replacing` (released once it is).
    QString addCover(const QString &projectId,
                     const QString &sourcePath,
                     const std::optional<QString> &replacing);
    // Drops the entry (releasing its photo when it was already stored). The entry being sent
    // goes once its upload ends, unless its record was stored by then.
    void remove(const QString &entryId);
    // Sends every pending entry now (start-up, sign-in).
    void resume();

private:
    QString addEntry(OutboxEntry entry, const QString &sourcePath);
    QCoro::Task<> pump();
    QCoro::Task<bool> process(OutboxEntry entry);
    void publish(OutboxStatus status);
    void replaceEntry(const OutboxEntry &entry);
    void dropEntry(const QString &entryId);
    // Drops an entry removed while it was being sent; false when it was not.
    bool dropIfRemoved(const OutboxEntry &entry);
    void saveIndex(const QList<OutboxEntry> &entries) const;
    void scheduleRetry();
    std::chrono::seconds retryDelay(int attempts) const;

    QString m_folder;
    ImageUploadsService &m_uploads;
    ProjectsRepository &m_projects;
    AnalyticsManager &m_analytics;
    Clock &m_clock;
    BehaviorSubject<OutboxStatus> m_status;
    QHash<QString, std::chrono::nanoseconds> m_notBefore; // monotonic time of the next try
    std::unique_ptr<TimerHandle> m_retryTimer;
    QSet<QString> m_removing;
    bool m_pumping = false;
    LifeToken m_life;
};

} // namespace dazz
