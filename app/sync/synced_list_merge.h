#pragma once

#include <optional>

#include <QString>

namespace dazz {

// How a list column is merged when two devices changed it between downloads (see
// SyncColumn::merge).
enum class SyncListMerge
{
    Replace, // the later upload replaces the column whole
    ById,    // a list of objects, each named by its "recordId"
    AsSet,   // a list of distinct values
};

// The local change of a list column (`base` before it, `mine` after it) merged into the
// server's newer value `theirs`, all three as the column's JSON text: what either side added
// is kept, what either side removed stays removed, an element changed on one side only takes
// that change, one changed on both keeps the local one. Local elements keep their order, the
// server's additions follow. An unknown base (none) counts as empty. `mine` unchanged when
// the kind is Replace or a text is no JSON list.
QString mergeSyncedList(SyncListMerge kind,
                        const std::optional<QString> &base,
                        const QString &mine,
                        const QString &theirs);

} // namespace dazz
