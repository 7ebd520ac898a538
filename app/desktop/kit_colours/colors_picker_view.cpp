/*
 * Keeps the picker's sections as a two-level model, headings with their colours below, and draws
 * the headings for the view. A whole new state comes in through setState, which compares it with
 * the copies held here and either signals single rows or resets the model. The view then reads
 * texts, fills and ticks back from those copies.
 */
#include "desktop/kit_colours/colors_picker_view.h"

#include <algorithm>

#include <QPainter>

#include "desktop/kit_colours/color_swatch_tile.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

void ColorsPickerModel::setState(const ProjectColorsPickerState &state)
{
    // Empty sections go first, so rows count shown sections only: if the second of three is empty,
    // the third becomes row 1.
    QList<ColorsPickerSectionData> shown;
    for (const ColorsPickerSectionData &section : state.sectionData) {
        if (!section.colors.isEmpty())
            shown.append(section);
    }
    if (shown == m_sections && state.hiddenSections == m_hidden) {
        // only ticks changed: tell the rows that did
        const QStringList before = m_selected;
        // Replaced before the signals go out, because views read the new value in answer to them.
        // Going from a, b to b, c signals a and c but not b.
        m_selected = state.selectedColorIds;
        for (int s = 0; s < m_sections.size(); ++s) {
            if (m_hidden.contains(m_sections[s].name))
                continue;
            for (int r = 0; r < m_sections[s].colors.size(); ++r) {
                const QString &id = m_sections[s].colors[r].colorId;
                if (before.contains(id) != m_selected.contains(id)) {
                    const QModelIndex changed = index(r, 0, index(s, 0));
                    Q_EMIT dataChanged(changed, changed, {SwatchSelectedRole});
                }
            }
            // The heading's text holds the tick count, so it is signalled along with the tiles.
            const QModelIndex heading = index(s, 0);
            Q_EMIT dataChanged(heading, heading, {Qt::DisplayRole});
        }
        return;
    }
    // A changed filter or a collapsed section alters the rows themselves, which makes existing
    // indexes invalid.
    beginResetModel();
    m_sections = shown;
    m_selected = state.selectedColorIds;
    m_hidden = state.hiddenSections;
    endResetModel();
}

// Collapsing goes by name, so it holds when filtering shifts the row numbers.
bool ColorsPickerModel::isCollapsed(int section) const
{
    return m_hidden.contains(m_sections[section].name);
}

// Five colours with two ticked give "Name · 5 · 2 ✓"; with none ticked the last part is left out.
QString ColorsPickerModel::headerText(int section) const
{
    const ColorsPickerSectionData &data = m_sections[section];
    QString text = data.name + u" · "_s + QString::number(data.colors.size());
    const auto ticked =
        std::count_if(data.colors.begin(), data.colors.end(), [this](const auto &c) {
            return m_selected.contains(c.colorId);
        });
    if (ticked > 0)
        text += u" · "_s + QString::number(ticked) + u" ✓"_s;
    return text;
}

int ColorsPickerModel::shownColorCount(int section) const
{
    return isCollapsed(section) ? 0 : int(m_sections[section].colors.size());
}

QVariant ColorsPickerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (isSection(index))
        return role == Qt::DisplayRole ? QVariant(headerText(index.row())) : QVariant();
    const ColorCodeItem &item = m_sections[sectionOf(index)].colors[index.row()];
    // The selection belongs to the model, so it is answered before the shared function, which
    // returns an invalid value for it. Caption and badge stay invalid, which gives a one-line tile
    // without a pill.
    if (role == SwatchSelectedRole)
        return m_selected.contains(item.colorId);
    return colorSwatchData(item, role);
}

// The model is kept by reference and must outlive the view's use of it. The cell size comes from
// the tile's own constants, so grid and delegate agree.
ColorsPickerView::ColorsPickerView(ColorsPickerModel &model, QWidget *parent)
    : SwatchSectionsView(model,
                         {.tileWidth = ColorSwatchTile::kMaxWidth,
                          .tileHeight = ColorSwatchTile::kHeight,
                          .gap = kGap,
                          .headerHeight = kHeaderHeight,
                          .gridBottom = kGap},
                         parent)
    , m_model(model)
{
    setObjectName(u"colorsPickerList"_s);
}

void ColorsPickerView::paintHeader(QPainter &painter, int section, const QRect &rect) const
{
    const ColorScheme &scheme = appliedTheme().colors;
    painter.fillRect(rect, scheme.surface);
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    painter.setFont(font);
    painter.setPen(scheme.outline);
    // The 28 px on the right keep long names off the chevron: in a heading 300 px wide the text
    // area ends at 271 and the 18 px icon starts at 277.
    painter.drawText(rect.adjusted(0, 0, -28, 0),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     m_model.headerText(section).toUpper());
    const QString chevron = m_model.isCollapsed(section) ? u"expand_more"_s : u"expand_less"_s;
    painter.drawPixmap(rect.right() - 22,
                       rect.center().y() - 9,
                       iconPixmap(chevron, scheme.outline, 18, devicePixelRatioF()));
}

} // namespace dazz
