#pragma once

#include <utility>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "models/tag.h"

namespace dazz {

// New positions by tag id, in the order they were worked out.
using TagPositionChanges = std::vector<std::pair<QString, double>>;

// The person's tag order: by position, then by id in UTF-16 code-unit order.
int compareTagsByPosition(const Tag &a, const Tag &b);
// Sorts stably into the person's order.
void sortTagsByPosition(QList<Tag> &tags);

// The positions that must change so the tags follow `orderedIds` (unknown and repeated ids are
// skipped, tags not named follow in their current order). The longest run of tags whose
// positions already rise keeps its positions; the others take positions between their kept
// neighbours. When a gap gets narrower than 1e-6, all are numbered 1, 2, 3 … again and only
// those whose position differs are listed. Empty when nothing changes.
TagPositionChanges tagPositionsAfterReorder(const QList<Tag> &tags, const QStringList &orderedIds);

} // namespace dazz
