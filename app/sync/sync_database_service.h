#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "sync/sync_database.h"
#include "utils/owner_guard.h"

namespace dazz {

class Clock;
class SyncConnector;

// The data path of a signed-in user; this build always uses the synced local database.
enum class MigrationMode
{
    Powersync,
};

// "MigrationMode." followed by the value's name.
QString toString(MigrationMode mode);

// The one owner of the signed-in user's local database file: opens it (connected to the sync
// service), waits for its first sync, drains its queue, closes and deletes it. UI thread.
// Fails with StateError "Sync database is not open" where a database is needed and none is.
// Going, it disconnects its database, so nothing syncs with the services its connector used.
class SyncDatabaseService
{
public:
    // The application support folder; may throw.
    using FolderLookup = std::function<QString()>;
    // A connector pinned to the given user.
    using ConnectorFactory = std::function<std::shared_ptr<SyncConnector>(const QString &userId)>;

    SyncDatabaseService(FolderLookup folder,
                        ConnectorFactory connectors,
                        Clock &clock,
                        SyncDatabaseOptions options = {});
    SyncDatabaseService(const SyncDatabaseService &) = delete;
    SyncDatabaseService &operator=(const SyncDatabaseService &) = delete;
    ~SyncDatabaseService();

    // Opens (or returns the open) database of `userId` and connects it. The id becomes part
    // of a file name, so only letters, digits, '-' and '_' (at most 128) are accepted.
    QCoro::Task<std::shared_ptr<SyncDatabase>> open(QString userId);
    const std::shared_ptr<SyncDatabase> &database() const;

    bool isOpen() const { return static_cast<bool>(m_database); }

    const std::optional<QString> &userId() const { return m_userId; }

    // Completes once the data has been synced (at once for a file synced in an earlier run);
    // fails with the first download error, or TimeoutError after 180 s.
    QCoro::Task<> waitForFirstSync();
    // Waits up to about 15 s for an empty upload queue; returns what is still queued.
    QCoro::Task<std::int64_t> drainUploadQueue();
    QCoro::Task<> close();
    // Removes the user's file and its -journal, -wal and -shm companions.
    QCoro::Task<> deleteLocalDatabase(QString userId);

    // "<folder>/powersync-<userId>.db"; throws Error for an unsafe id.
    static QString databasePath(const QString &folder, const QString &userId);

private:
    // Throws StateError once the service is gone (a coroutine of it resumed afterwards).
    static void requireAlive(const OwnerGuard &alive);

    FolderLookup m_folder;
    ConnectorFactory m_connectors;
    Clock &m_clock;
    SyncDatabaseOptions m_options;
    std::shared_ptr<SyncDatabase> m_database;
    std::optional<QString> m_userId;
    LifeToken m_life;
};

} // namespace dazz
