#pragma once

#include <memory>

#include "repos/tags_repository.h"
#include "utils/owner_guard.h"
#include "utils/subscription.h"

namespace dazz {

class SqlRow;
class SyncDatabase;

// The TagsRepository over the `tags` table of the signed-in user's local database. A watch of
// the whole table (in the person's order) republishes after every committed change, local or
// synced. A write that fails republishes what the table holds, so a tag that was shown but
// never stored does not stay on screen. UI thread only.
class PowerSyncTagsRepository final : public TagsRepository
{
public:
    // Starts the table watch at once; the first stored list follows asynchronously.
    explicit PowerSyncTagsRepository(std::shared_ptr<SyncDatabase> database);
    ~PowerSyncTagsRepository() override;

    QCoro::Task<std::optional<Tag>> createTag(QString label, TagColor color) override;
    QCoro::Task<bool> updateTag(Tag tag) override;
    QCoro::Task<> deleteTag(QString id) override;
    QCoro::Task<> reorderTags(QStringList ids) override;
    void dispose() override;

    // A row of "SELECT * FROM tags" as a tag; none, logged, for a row without id or label.
    static std::optional<Tag> tagFromRow(const SqlRow &row);

private:
    void publishRows(const std::vector<SqlRow> &rows);
    // After a failed write: shows the stored list again (the watch does not run, nothing
    // was committed).
    void republishStored();
    // Awaits the write; when it fails, republishes the stored list and rethrows.
    template <typename T>
    QCoro::Task<> writtenOrRestored(QCoro::Task<T> write);
    static QCoro::Task<> rereadStored(std::shared_ptr<SyncDatabase> database,
                                      PowerSyncTagsRepository *self,
                                      std::weak_ptr<const bool> alive);

    std::shared_ptr<SyncDatabase> m_database;
    Subscription m_watch;
    LifeToken m_life;
};

} // namespace dazz
