#include "desktop/kit_colours/colors_picker_view.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "desktop/kit_colours/color_swatch_tile.h"
#include "desktop/kit_colours/hover_tool_tip.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

void ColorsPickerModel::setState(const ProjectColorsPickerState &state)
{
    QList<ColorsPickerSectionData> shown;
    for (const ColorsPickerSectionData &section : state.sectionData) {
        if (!section.colors.isEmpty())
            shown.append(section);
    }
    if (shown == m_sections && state.hiddenSections == m_hidden) {
        // only ticks changed: tell the rows that did
        const QStringList before = m_selected;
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
            const QModelIndex heading = index(s, 0);
            Q_EMIT dataChanged(heading, heading, {Qt::DisplayRole});
        }
        return;
    }
    beginResetModel();
    m_sections = shown;
    m_selected = state.selectedColorIds;
    m_hidden = state.hiddenSections;
    endResetModel();
}

bool ColorsPickerModel::isCollapsed(int section) const
{
    return m_hidden.contains(m_sections[section].name);
}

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

QModelIndex ColorsPickerModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_sections.size() ? createIndex(row, 0, kSectionId) : QModelIndex();
    if (row >= rowCount(parent))
        return {};
    return createIndex(row, 0, quintptr(parent.row()));
}

QModelIndex ColorsPickerModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kSectionId)
        return {};
    return createIndex(int(child.internalId()), 0, kSectionId);
}

int ColorsPickerModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_sections.size());
    if (parent.internalId() != kSectionId || isCollapsed(parent.row()))
        return 0;
    return int(m_sections[parent.row()].colors.size());
}

int ColorsPickerModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ColorsPickerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == kSectionId)
        return role == Qt::DisplayRole ? QVariant(headerText(index.row())) : QVariant();
    const ColorCodeItem &item = m_sections[int(index.internalId())].colors[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return item.colorName.value_or(QString());
    case Qt::ToolTipRole:
        return colorSwatchToolTip(item);
    case SwatchCodeRole:
        return item.colorCode.value_or(item.colorId);
    case SwatchFillRole:
        return item.color ? QVariant(QColor::fromRgba(*item.color)) : QVariant();
    case SwatchSelectedRole:
        return m_selected.contains(item.colorId);
    case SwatchIdRole:
        return item.colorId;
    default:
        return {};
    }
}

ColorsPickerView::ColorsPickerView(ColorsPickerModel &model, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_tile(new ColorSwatchTile(this))
    , m_toolTip(new HoverToolTip(viewport(), [this](const QPoint &at) {
        return indexAt(at).data(Qt::ToolTipRole).toString();
    }))
{
    setObjectName(u"colorsPickerList"_s);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::PointingHandCursor);
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { relayout(); });
    connect(
        &m_model, &QAbstractItemModel::dataChanged, viewport(), [this] { viewport()->update(); });
    relayout();
}

int ColorsPickerView::columns() const
{
    const int width = viewport()->width();
    return std::max(
        1, (width + kGap + ColorSwatchTile::kMaxWidth - 1) / (ColorSwatchTile::kMaxWidth + kGap));
}

void ColorsPickerView::relayout()
{
    m_sectionTops.clear();
    const int columns = this->columns();
    int y = 0;
    for (int s = 0; s < m_model.rowCount(); ++s) {
        m_sectionTops.append(y);
        y += kHeaderHeight;
        const int count = m_model.rowCount(m_model.index(s, 0));
        const int rows = (count + columns - 1) / columns;
        if (rows > 0)
            y += rows * ColorSwatchTile::kHeight + (rows - 1) * kGap + kGap;
    }
    m_height = y + 20;
    verticalScrollBar()->setRange(0, std::max(0, m_height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(ColorSwatchTile::kHeight / 2);
    viewport()->update();
}

int ColorsPickerView::contentHeight() const
{
    return m_height;
}

QRect ColorsPickerView::headerRect(int section) const
{
    return QRect(0, m_sectionTops.value(section), viewport()->width(), kHeaderHeight);
}

QRect ColorsPickerView::tileRect(int section, int row) const
{
    const int columns = this->columns();
    const double width = (viewport()->width() - (columns - 1) * kGap) / double(columns);
    const int top = m_sectionTops.value(section) + kHeaderHeight;
    const int column = row % columns;
    const int left = int(column * (width + kGap));
    return QRect(left,
                 top + (row / columns) * (ColorSwatchTile::kHeight + kGap),
                 int(column * (width + kGap) + width) - left,
                 ColorSwatchTile::kHeight);
}

int ColorsPickerView::headerAt(const QPoint &point) const
{
    const int pinned = verticalScrollBar()->value();
    if (point.y() < kHeaderHeight && !m_sectionTops.isEmpty()) {
        // the pinned heading is the last section whose heading has scrolled past the top
        int section = 0;
        for (int s = 0; s < m_sectionTops.size(); ++s) {
            if (m_sectionTops[s] <= pinned)
                section = s;
        }
        return section;
    }
    const QPoint content = point + QPoint(0, pinned);
    for (int s = 0; s < m_sectionTops.size(); ++s) {
        if (headerRect(s).contains(content))
            return s;
    }
    return -1;
}

QModelIndex ColorsPickerView::indexAt(const QPoint &point) const
{
    if (headerAt(point) >= 0)
        return {};
    const QPoint content = point + QPoint(0, verticalScrollBar()->value());
    for (int s = 0; s < m_sectionTops.size(); ++s) {
        const QModelIndex section = m_model.index(s, 0);
        const int count = m_model.rowCount(section);
        for (int r = 0; r < count; ++r) {
            if (tileRect(s, r).contains(content))
                return m_model.index(r, 0, section);
        }
    }
    return {};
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
    painter.drawText(rect.adjusted(0, 0, -28, 0),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     m_model.headerText(section).toUpper());
    const QString chevron = m_model.isCollapsed(section) ? u"expand_more"_s : u"expand_less"_s;
    painter.drawPixmap(rect.right() - 22,
                       rect.center().y() - 9,
                       iconPixmap(chevron, scheme.outline, 18, devicePixelRatioF()));
}

void ColorsPickerView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), appliedTheme().colors.surface);
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    QStyleOptionViewItem option;
    option.initFrom(this);
    int pinned = -1;
    for (int s = 0; s < m_sectionTops.size(); ++s) {
        if (m_sectionTops[s] <= top)
            pinned = s;
        const QModelIndex section = m_model.index(s, 0);
        const int count = m_model.rowCount(section);
        for (int r = 0; r < count; ++r) {
            const QRect rect = tileRect(s, r);
            if (rect.bottom() < top || rect.top() > bottom)
                continue;
            option.rect = rect.translated(0, -top);
            m_tile->paint(&painter, option, m_model.index(r, 0, section));
        }
        const QRect heading = headerRect(s);
        if (heading.bottom() >= top && heading.top() <= bottom)
            paintHeader(painter, s, heading.translated(0, -top));
    }
    if (pinned >= 0) {
        // the next heading pushes the pinned one up as it arrives
        int y = 0;
        if (pinned + 1 < m_sectionTops.size())
            y = std::min(0, m_sectionTops[pinned + 1] - top - kHeaderHeight);
        paintHeader(painter, pinned, QRect(0, y, viewport()->width(), kHeaderHeight));
    }
}

void ColorsPickerView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ColorsPickerView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (const int section = headerAt(at); section >= 0) {
        Q_EMIT headerClicked(section);
        return;
    }
    const QModelIndex index = indexAt(at);
    if (index.isValid())
        Q_EMIT tileClicked(index.data(SwatchIdRole).toString());
}

} // namespace dazz
