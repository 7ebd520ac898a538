/*
 * Builds a two-level tree without storing any nodes: a colour's index carries its section's row as
 * internal id, a section's index carries a reserved value, and parent() turns that id back into
 * the section.
 */
#include "desktop/kit_colours/swatch_sections_model.h"

namespace dazz {

QModelIndex SwatchSectionsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < sectionCount() ? createIndex(row, 0, kSectionId) : QModelIndex();
    if (row >= rowCount(parent))
        return {};
    return createIndex(row, 0, quintptr(parent.row()));
}

QModelIndex SwatchSectionsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || isSection(child))
        return {};
    return createIndex(sectionOf(child), 0, kSectionId);
}

int SwatchSectionsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return sectionCount();
    // Colours have no children, so index() also refuses one as a parent.
    if (!isSection(parent))
        return 0;
    return shownColorCount(parent.row());
}

int SwatchSectionsModel::columnCount(const QModelIndex &) const
{
    return 1;
}

} // namespace dazz
