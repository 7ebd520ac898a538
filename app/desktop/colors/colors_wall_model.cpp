/*
 * Keeps the colours page's sections and tells the views as little as possible about each change.
 * setSections first compares the new list with the stored one: a different structure resets the
 * model, while the same structure goes through reportChanged, which signals just the runs of cells
 * that differ. Selection and language have their own signals, because neither is part of the cell
 * data. Closed sections have no child rows, so the signalling code passes over them.
 */
#include "desktop/colors/colors_wall_model.h"

#include "desktop/kit_colours/color_swatch_tile.h"
#include "l10n/app_localizations.h"
#include "models/labels/formatting_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz {

ColorsWallModel::ColorsWallModel(const AppLocalizations &l10n, QObject *parent)
    : SwatchSectionsModel(parent)
    , m_l10n(&l10n)
{}

QString ColorsWallModel::badgeText(const ColorCellData &cell)
{
    const double bags = cell.bagsInStock();
    return bags > 0 ? formattedDouble(bags) : QString();
}

// Compares only what decides which rows exist and where: section names, open states, and colour
// ids in order. Bags and kit counts are left out on purpose, since a change in those can be
// repainted in place.
bool ColorsWallModel::sameLayout(const ColorSections &next) const
{
    if (next.size() != m_sections.size())
        return false;
    for (qsizetype s = 0; s < next.size(); ++s) {
        const SectionWithColors &a = m_sections[s];
        const SectionWithColors &b = next[s];
        // The equal cell counts checked here let the loop below index both lists with one number.
        if (a.name != b.name || a.isExpanded != b.isExpanded || a.cells.size() != b.cells.size())
            return false;
        for (qsizetype c = 0; c < a.cells.size(); ++c) {
            if (a.cells[c].colorCodeItem.colorId != b.cells[c].colorCodeItem.colorId)
                return false;
        }
    }
    return true;
}

void ColorsWallModel::setSections(const ColorSections &sections)
{
    if (!sameLayout(sections)) {
        beginResetModel();
        m_sections = sections;
        endResetModel();
        return;
    }
    // The new sections go in before any signal, because a view may read data() as soon as
    // dataChanged reaches it.
    const ColorSections before = std::exchange(m_sections, sections);
    reportChanged(before);
}

void ColorsWallModel::setLocalizations(const AppLocalizations &l10n)
{
    m_l10n = &l10n;
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const QModelIndex section = index(s, 0);
        // A closed section has no rows, and a last row of -1 would give an invalid index.
        if (const int rows = rowCount(section); rows > 0)
            Q_EMIT dataChanged(index(0, 0, section), index(rows - 1, 0, section));
    }
}

// Needs `before` to have the same layout as m_sections, as setSections has checked; cells are
// compared purely by position.
void ColorsWallModel::reportChanged(const ColorSections &before)
{
    for (int s = 0; s < int(m_sections.size()); ++s) {
        if (!m_sections[s].isExpanded)
            continue;
        const QModelIndex section = index(s, 0);
        const auto &cells = m_sections[s].cells;
        // one signal per run of changed cells
        int first = -1;
        // Goes one step past the last cell, where `changed` is false, to close a run that reaches
        // the end. With cells 2 to 4 of 5 changed, step 5 emits rows 2 to 4.
        for (int c = 0; c <= int(cells.size()); ++c) {
            const bool changed = c < int(cells.size()) && !(cells[c] == before[s].cells[c]);
            if (changed && first < 0)
                first = c;
            if (!changed && first >= 0) {
                Q_EMIT dataChanged(index(first, 0, section), index(c - 1, 0, section));
                first = -1;
            }
        }
    }
}

void ColorsWallModel::setSelectedId(const QString &colorId)
{
    if (colorId == m_selectedId)
        return;
    const QString before = std::exchange(m_selectedId, colorId);
    for (int s = 0; s < int(m_sections.size()); ++s) {
        if (!m_sections[s].isExpanded)
            continue;
        const auto &cells = m_sections[s].cells;
        for (int c = 0; c < int(cells.size()); ++c) {
            const QString &id = cells[c].colorCodeItem.colorId;
            // Both the old and the new colour are repainted, and the search goes on after a match,
            // so a colour listed in several sections is updated in each.
            if (id == before || id == colorId) {
                const QModelIndex changed = index(c, 0, index(s, 0));
                Q_EMIT dataChanged(changed, changed, {SwatchSelectedRole});
            }
        }
    }
}

const ColorCellData *ColorsWallModel::cellAt(const QModelIndex &index) const
{
    if (!index.isValid() || isSection(index))
        return nullptr;
    // Points into m_sections and is good only until the next setSections.
    return &m_sections[sectionOf(index)].cells[index.row()];
}

int ColorsWallModel::shownColorCount(int section) const
{
    return m_sections[section].isExpanded ? int(m_sections[section].cells.size()) : 0;
}

QVariant ColorsWallModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (isSection(index)) {
        const SectionWithColors &section = m_sections[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return section.name;
        case SectionCountRole:
            return int(section.cells.size());
        case SectionExpandedRole:
            return section.isExpanded;
        default:
            return {};
        }
    }
    // The index is valid and not a section here, so cellAt can't return null.
    const ColorCellData &cell = *cellAt(index);
    const ColorCodeItem &item = cell.colorCodeItem;
    switch (role) {
    case SwatchSelectedRole:
        return !m_selectedId.isEmpty() && item.colorId == m_selectedId;
    case SwatchCaptionRole:
        // always a text, so every tile keeps the caption's line and the wall stays even
        return cell.projectsCount > 0 ? m_l10n->projectsCountShort(cell.projectsCount) : QString();
    case SwatchBadgeRole:
        return badgeText(cell);
    default:
        return colorSwatchData(item, role);
    }
}

} // namespace dazz
