#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QPointer>

#include "sync/sqlite_database.h"
#include "sync/sync_connector.h"
#include "sync/sync_schema.h"
#include "sync/sync_status.h"
#include "utils/subject.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace dazz {

class Clock;

// One queued local change, oldest first.
struct CrudEntry
{
    std::int64_t sequence = 0;
    QString op; // PUT, PATCH or DELETE
    QString table;
    QString id;
    // The recorded columns; none for a DELETE.
    std::optional<nlohmann::ordered_json> data;
    // Why the entry cannot be sent (its data is not JSON, or too large); it is never uploaded.
    std::optional<QString> unreadable;
};

// A queued change the backend refused for good (or that could not be read), kept with the
// reason instead of being dropped.
struct RefusedWrite
{
    QString op;
    QString table;
    QString id;
    QString reason;
    // The queued columns as they were recorded, or none.
    std::optional<QString> data;
};

struct CrudBatch
{
    std::vector<CrudEntry> entries;
};

// One row change of a download.
struct DownloadedChange
{
    QString op; // PUT or DELETE
    QString table;
    QString id;
    nlohmann::ordered_json data; // column values of a PUT
};

struct SyncDatabaseOptions
{
    // Delays, deadlines and the watch throttle; the system clock when null.
    Clock *clock = nullptr;
    int readers = 2;
    // Total limit of one download request.
    std::chrono::milliseconds downloadDeadline{std::chrono::seconds(60)};
};

// The sync client's database: a SQLite file with the synced tables, an upload queue that
// triggers fill in the same transaction as every local write, a persisted sync status, and
// background upload and download loops while connected. UI thread; statements throw
// SqliteError (ClosedPoolError after close). Owned through shared_ptr: running loops keep it.
class SyncDatabase : public std::enable_shared_from_this<SyncDatabase>
{
public:
    // Opens or creates the file, sets up the schema's tables, indexes and triggers and reads
    // the stored status. Completes when all that is done.
    static QCoro::Task<std::shared_ptr<SyncDatabase>>
    open(QString path, SyncSchema schema, SyncDatabaseOptions options = {});
    ~SyncDatabase();
    SyncDatabase(const SyncDatabase &) = delete;
    SyncDatabase &operator=(const SyncDatabase &) = delete;

    const QString &path() const { return m_sql->path(); }

    const SyncSchema &schema() const { return m_schema; }

    SqliteDatabase &sql() { return *m_sql; }

    QCoro::Task<ExecResult> execute(QString sql, SqlParams params = {})
    {
        return m_sql->execute(std::move(sql), std::move(params));
    }

    QCoro::Task<SqlRows> getAll(QString sql, SqlParams params = {})
    {
        return m_sql->getAll(std::move(sql), std::move(params));
    }

    QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, SqlParams params = {})
    {
        return m_sql->getOptional(std::move(sql), std::move(params));
    }

    template <typename Body>
    std::invoke_result_t<Body &, SqlTransaction &> writeTransaction(Body body)
    {
        return m_sql->writeTransaction(std::move(body));
    }

    Subscription watch(QString sql,
                       SqlParams params,
                       SqliteDatabase::ResultCallback onResult,
                       SqliteDatabase::ErrorCallback onError = {})
    {
        return m_sql->watch(
            std::move(sql), std::move(params), std::move(onResult), std::move(onError));
    }

    template <typename T>
    Subscription watchRead(QString sql,
                           SqlParams params,
                           std::function<T(SqlRows)> read,
                           std::function<void(T &)> onResult,
                           SqliteDatabase::ErrorCallback onError = {})
    {
        return m_sql->watchRead<T>(std::move(sql),
                                   std::move(params),
                                   std::move(read),
                                   std::move(onResult),
                                   std::move(onError));
    }

    const SyncStatus &currentStatus() const { return m_status; }

    // Every later status change (no replay).
    Subscription listenStatus(std::function<void(const SyncStatus &)> listener)
    {
        return m_statusChanges.listen(std::move(listener));
    }

    QCoro::Task<std::int64_t> uploadQueueCount();
    // The oldest queued entries, at most `limit` and, but for a first entry that is larger on
    // its own, at most `maxBytes` of data; none when the queue is empty. An entry larger than
    // `maxBytes` or whose data is not JSON comes with `unreadable` set.
    QCoro::Task<std::optional<CrudBatch>>
    nextCrudBatch(int limit, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
    // Removes exactly the batch's entries from the queue, keeping the entries of `refused`
    // (by sequence) in the refused writes with their reason, in one transaction.
    QCoro::Task<> completeBatch(CrudBatch batch,
                                std::vector<std::pair<std::int64_t, QString>> refused = {});
    // Every kept refused write, oldest first.
    QCoro::Task<std::vector<RefusedWrite>> refusedWrites();

    // Starts uploading and downloading through `connector`; a failed attempt is retried after
    // `retryDelay`. Returns without waiting for any data.
    QCoro::Task<> connect(std::shared_ptr<SyncConnector> connector,
                          std::chrono::milliseconds retryDelay);
    // Stops both loops and lets go of the connector; an upload under way stops at its next
    // step (see SyncConnector).
    QCoro::Task<> disconnect();
    // disconnect() without waiting, for an owner that cannot wait (a destructor).
    void disconnectNow();
    // Disconnects, then closes the file (see SqliteDatabase::close).
    QCoro::Task<> close();

    // Applies a download in one transaction that does not queue its rows, then records the
    // checkpoint and the sync time. Returns false, changing nothing, when local changes were
    // queued since `queueMark` (they would be overwritten); see queueMark().
    QCoro::Task<bool> applyDownload(std::vector<DownloadedChange> changes,
                                    std::int64_t checkpoint,
                                    std::int64_t queueMark);
    // Identifies the queue's state: equal marks with an empty queue mean nothing was queued
    // in between; -1 while entries are queued.
    QCoro::Task<std::int64_t> queueMark();

    std::int64_t checkpoint() const { return m_checkpoint; }

private:
    struct Pause;
    SyncDatabase(std::shared_ptr<SqliteDatabase> sql,
                 SyncSchema schema,
                 SyncDatabaseOptions options);
    QCoro::Task<> setUp();
    QCoro::Task<> loadState();
    void setStatus(SyncStatus status);
    void wakeLoops();
    // Without a delay, sleeps until the next wakeLoops(); returns at once when one came since
    // `wakeupsSeen` was read.
    QCoro::Task<> pause(std::optional<std::chrono::milliseconds> delay,
                        std::optional<std::uint64_t> wakeupsSeen = std::nullopt);

    // What the server changed since the checkpoint; `answered` false when disconnected
    // meanwhile.
    struct ServerChanges
    {
        bool answered = false;
        std::int64_t checkpoint = 0;
        std::vector<DownloadedChange> changes;
    };

    QCoro::Task<SyncCredentials> credentials();
    // Without a long poll the server answers at once, changed or not. Throws SyncError and
    // TimeoutError.
    QCoro::Task<ServerChanges> fetchChanges(bool longPoll);
    QCoro::Task<> downloadOnce();
    // Merges the queued changes of list columns (SyncColumn::merge) with the server's newer
    // values of their rows, in the queue and in the rows, before they go up: so that what
    // another device added to the same list meanwhile is not replaced.
    QCoro::Task<> mergeListsWithServer();
    QCoro::Task<> mergeRowLists(SqlTransaction &tx,
                                const SyncTable &table,
                                QString id,
                                nlohmann::ordered_json serverRow);
    static QCoro::Task<> uploadLoop(std::shared_ptr<SyncDatabase> self, std::uint64_t generation);
    static QCoro::Task<> downloadLoop(std::shared_ptr<SyncDatabase> self, std::uint64_t generation);

    bool isRunning(std::uint64_t generation) const
    {
        return m_connected && m_generation == generation;
    }

    std::shared_ptr<SqliteDatabase> m_sql;
    SyncSchema m_schema;
    SyncDatabaseOptions m_options;
    Clock *m_clock;
    SyncStatus m_status;
    Subject<SyncStatus> m_statusChanges;
    Subscription m_commits;
    std::shared_ptr<SyncConnector> m_connector;
    std::optional<SyncCredentials> m_credentials;
    std::chrono::milliseconds m_retryDelay{5000};
    // A failing loop waits m_retryDelay, then twice as long each time, up to this.
    static constexpr std::chrono::milliseconds kMaxRetryDelay{std::chrono::minutes(5)};
    std::chrono::milliseconds retryDelayAfter(int failures) const;
    bool m_connected = false;
    std::uint64_t m_generation = 0;
    std::int64_t m_checkpoint = 0;
    std::vector<Pause *> m_paused;
    std::uint64_t m_wakeups = 0;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_downloadReply;
    QPointer<QNetworkReply> m_peekReply;
};

} // namespace dazz
