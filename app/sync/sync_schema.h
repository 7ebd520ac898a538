#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "sync/synced_list_merge.h"

namespace dazz {

enum class SyncColumnType
{
    Text,
    Integer,
    Real,
};

struct SyncColumn
{
    QString name;
    SyncColumnType type = SyncColumnType::Text;
    // A list column that two devices may each add to offline: a queued change of it is merged
    // with the server's newer value before it goes up.
    SyncListMerge merge = SyncListMerge::Replace;
};

struct SyncIndex
{
    QString name;
    QStringList columns; // ascending
};

// One synced table; every table also has the text key `id`.
struct SyncTable
{
    QString name;
    std::vector<SyncColumn> columns;
    std::vector<SyncIndex> indexes;

    const SyncColumn *column(const QString &columnName) const;
};

// The tables the sync client creates, keeps queued and downloads into. Names are fixed at
// build time; create() refuses any that is not a plain identifier.
struct SyncSchema
{
    std::vector<SyncTable> tables;

    const SyncTable *table(const QString &tableName) const;
};

// The four tables of a user's kit collection.
const SyncSchema &dazzSyncSchema();

} // namespace dazz
