/*
 * Lays out and paints sections of kits as a scrolling list or a grid of square cards, with the
 * current section's header held at the top. relayout() marks the cached section geometry stale,
 * and ensureLayout() rebuilds it before it is read, for painting, hit testing and the scroll range
 * alike. Sections and itemRect() are in content coordinates from the top of the first section;
 * visualRect() and the painting take the scroll offset off. The model is a two-level tree, with
 * sections at the top and kits as their children.
 */
#include "mobile/projects/mobile_kit_sections_view.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "desktop/projects/kit_sections_model.h"
#include "mobile/projects/mobile_kit_delegate.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

MobileKitSectionsView::MobileKitSectionsView(QWidget *parent)
    : QAbstractItemView(parent)
    , m_delegate(new MobileKitDelegate(this))
{
    setObjectName(u"mobileKitList"_s);
    setItemDelegate(m_delegate);
    setSelectionMode(NoSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
}

QString MobileKitSectionsView::headerText(const QString &name, int count)
{
    // Only the suffix goes through arg(), so a % sign in a section's name stays as it is.
    return (name + u" (%1)"_s.arg(count)).toUpper();
}

std::pair<int, double> MobileKitSectionsView::gridFor(int width)
{
    // At least 1 even before the view has a real width, so the card width never turns negative.
    const int inner = std::max(1, width - 2 * kCardSpacing);
    // the fewest cards per line that keep each at most kMaxCardWidth wide
    const int columns = std::max(
        1, int(std::ceil(double(inner + kCardSpacing) / double(kMaxCardWidth + kCardSpacing))));
    return {columns, double(inner - (columns - 1) * kCardSpacing) / columns};
}

void MobileKitSectionsView::setSectionsModel(KitSectionsModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (model) {
        const auto changed = [this] { relayout(); };
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, changed);
    }
    relayout();
}

void MobileKitSectionsView::setGridMode(bool grid)
{
    if (m_grid == grid)
        return;
    m_grid = grid;
    // The delegate has to switch along with the layout, or it would paint rows into card rects.
    m_delegate->setGridMode(grid);
    relayout();
}

void MobileKitSectionsView::setHeadersShown(bool shown)
{
    // A height of 0 is how hidden headers are stored; layout, painting and taps all work from this
    // number, with no separate flag.
    m_headerHeight = shown ? kHeaderHeight : 0;
    relayout();
}

void MobileKitSectionsView::relayout()
{
    // The flag goes first because updateGeometries() asks for contentHeight(), which rebuilds the
    // layout at once; otherwise the scroll range would come from the old one.
    m_dirty = true;
    updateGeometries();
    viewport()->update();
}

void MobileKitSectionsView::ensureLayout() const
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_sections.clear();
    std::tie(m_columns, m_cardWidth) = gridFor(viewport()->width());
    int y = 0;
    const int count = m_model ? int(m_model->sections().size()) : 0;
    for (int s = 0; s < count; ++s) {
        Section section;
        section.top = y;
        section.count = int(m_model->sections()[std::size_t(s)].rows.size());
        section.itemsTop = y + m_headerHeight + (m_grid ? kCardSpacing : 0);
        if (m_grid) {
            // Rounds up to whole lines: 5 cards in 2 columns take (5 + 1) / 2 = 3. An empty
            // section takes none, and the max() below keeps its gap count from going negative.
            const int lines = (section.count + m_columns - 1) / m_columns;
            const double height = lines * m_cardWidth + std::max(0, lines - 1) * kCardSpacing;
            y = section.itemsTop + int(std::ceil(height)) + kCardSpacing;
        } else {
            // With headers hidden, a first section of 3 kits runs from 0 to 228; if it is the only
            // one, the content height is 228 + 88 = 316.
            y = section.itemsTop + section.count * MobileKitDelegate::kRowHeight;
        }
        section.bottom = y;
        m_sections.push_back(section);
    }
    // room under the last kit for the add button
    m_contentHeight = count > 0 ? y + 88 : 0;
}

int MobileKitSectionsView::contentHeight() const
{
    ensureLayout();
    return m_contentHeight;
}

// An unknown section gives a null rect, but the row is not checked against the section's count, so
// callers pass a row that exists.
QRect MobileKitSectionsView::itemRect(int section, int row) const
{
    ensureLayout();
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const Section &geometry = m_sections[std::size_t(section)];
    if (!m_grid)
        return {0,
                geometry.itemsTop + row * MobileKitDelegate::kRowHeight,
                viewport()->width(),
                MobileKitDelegate::kRowHeight};
    const int line = row / m_columns;
    const int column = row % m_columns;
    const double pitch = m_cardWidth + kCardSpacing;
    // Card positions are fractional; toAlignedRect() rounds outwards, so the whole card lies
    // inside the rect.
    return QRectF(kCardSpacing + column * pitch,
                  geometry.itemsTop + line * pitch,
                  m_cardWidth,
                  m_cardWidth)
        .toAlignedRect();
}

// A section's index gives its header's own place in the content, not where the header is held
// while scrolling.
QRect MobileKitSectionsView::visualRect(const QModelIndex &index) const
{
    if (!m_model || !index.isValid())
        return {};
    ensureLayout();
    QRect rect;
    if (index.parent().isValid()) {
        rect = itemRect(index.parent().row(), index.row());
    } else if (index.row() < int(m_sections.size())) {
        rect = {0, m_sections[std::size_t(index.row())].top, viewport()->width(), m_headerHeight};
    }
    return rect.translated(0, -verticalOffset());
}

// Scrolls by the least that shows the item, whatever the hint, and keeps it clear of the held
// header. With a header 30 high and the offset at 500, a kit at -100 moves the offset to 370,
// which puts the kit at 30. Hidden headers have an empty rect and are left alone.
void MobileKitSectionsView::scrollTo(const QModelIndex &index, ScrollHint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    if (rect.top() < m_headerHeight)
        verticalScrollBar()->setValue(verticalOffset() + rect.top() - m_headerHeight);
    else if (rect.bottom() > viewport()->height())
        verticalScrollBar()->setValue(verticalOffset() + rect.bottom() - viewport()->height() + 1);
}

QModelIndex MobileKitSectionsView::indexAt(const QPoint &point) const
{
    if (!m_model)
        return {};
    ensureLayout();
    const int y = point.y() + verticalOffset();
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const Section &geometry = m_sections[std::size_t(s)];
        if (y < geometry.itemsTop || y >= geometry.bottom)
            continue;
        int row = 0;
        if (m_grid) {
            const double pitch = m_cardWidth + kCardSpacing;
            const int column = int((point.x() - kCardSpacing) / pitch);
            if (column < 0 || column >= m_columns)
                return {};
            row = int((y - geometry.itemsTop) / pitch) * m_columns + column;
        } else {
            row = (y - geometry.itemsTop) / MobileKitDelegate::kRowHeight;
        }
        // The free places after the last card of an unfilled line belong to no kit.
        if (row >= geometry.count)
            return {};
        const QModelIndex index = m_model->index(row, 0, m_model->index(s, 0));
        // The arithmetic counts gaps as part of a card, and the left margin truncates to column 0,
        // so the point is checked against the real rect.
        return visualRect(index).contains(point) ? index : QModelIndex();
    }
    return {};
}

QModelIndex MobileKitSectionsView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    if (!m_model)
        return {};
    const QModelIndex current = currentIndex();
    // With no kit current yet, the cursor starts at the first kit of the first section.
    if (!current.isValid() || !current.parent().isValid())
        return m_model->index(0, 0, m_model->index(0, 0));
    const int count = m_model->rowCount(current.parent());
    const int step = m_grid && (cursorAction == MoveUp || cursorAction == MoveDown) ? m_columns : 1;
    const bool back =
        cursorAction == MoveUp || cursorAction == MoveLeft || cursorAction == MovePrevious;
    // The cursor stays within its section: with 5 cards in 2 columns, down from row 3 aims at 5
    // and stops at 4.
    const int row = std::clamp(current.row() + (back ? -step : step), 0, count - 1);
    return m_model->index(row, 0, current.parent());
}

int MobileKitSectionsView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

// The base class requires this method and the next; with NoSelection set there is nothing to
// select or outline.
void MobileKitSectionsView::setSelection(const QRect &, QItemSelectionModel::SelectionFlags) {}

QRegion MobileKitSectionsView::visualRegionForSelection(const QItemSelection &) const
{
    return {};
}

void MobileKitSectionsView::updateGeometries()
{
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content shorter than the viewport gives a range of 0 to 0, so it does not scroll.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void MobileKitSectionsView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    relayout();
}

void MobileKitSectionsView::paintHeader(QPainter &painter, const QRect &rect, int section) const
{
    const KitSectionValues &values = m_model->sections()[std::size_t(section)];
    const AppTheme &theme = appliedTheme();
    // The fill has to be opaque, as kits pass under the held header.
    painter.fillRect(rect, theme.pageBackground);
    painter.setFont(sizedFont(font(), 13, QFont::Bold));
    painter.setPen(theme.colors.onSurfaceVariant);
    painter.drawText(rect.adjusted(12, 0, -12, 0),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     headerText(values.name, int(values.rows.size())));
}

void MobileKitSectionsView::paintEvent(QPaintEvent *)
{
    if (!m_model)
        return;
    ensureLayout();
    QPainter painter(viewport());
    const int offset = verticalOffset();
    const int bottom = offset + viewport()->height();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int stuck = -1;
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const Section &geometry = m_sections[std::size_t(s)];
        if (geometry.bottom <= offset || geometry.top >= bottom)
            continue;
        // Sections follow one another without gaps, so at most one both starts at or above the
        // offset and is still on screen.
        if (geometry.top <= offset)
            stuck = s;
        const QModelIndex parent = m_model->index(s, 0);
        // the first kit on screen, by arithmetic: 5,000 kits cost what is shown
        const int pitch = m_grid ? int(m_cardWidth) + kCardSpacing : MobileKitDelegate::kRowHeight;
        // In a list with itemsTop 0 and offset 7600 this gives 100 - 1 = 99; row 99 ends at 7599
        // and is passed over, so painting starts at row 100.
        const int skipped = std::max(0, (offset - geometry.itemsTop) / std::max(1, pitch) - 1);
        for (int row = skipped * (m_grid ? m_columns : 1); row < geometry.count; ++row) {
            const QRect rect = itemRect(s, row);
            if (rect.bottom() < offset)
                continue;
            // Tops never decrease with the row, so nothing after this one can be on screen.
            if (rect.top() >= bottom)
                break;
            option.rect = rect.translated(0, -offset);
            m_delegate->paint(&painter, option, m_model->index(row, 0, parent));
        }
        if (s != stuck && m_headerHeight > 0)
            paintHeader(
                painter, {0, geometry.top - offset, viewport()->width(), m_headerHeight}, s);
    }
    // Painted after all the kits so that it covers them. With a header 30 high and 20 of its
    // section left, y is -10, and the next header follows directly at 20.
    if (stuck >= 0 && m_headerHeight > 0) {
        // pushed up by the next section's header
        const int y = std::min(0, m_sections[std::size_t(stuck)].bottom - offset - m_headerHeight);
        paintHeader(painter, {0, y, viewport()->width(), m_headerHeight}, stuck);
    }
}

// Emits kitActivated() for a left release over a kit. At offset 0 the header covers no kit, so the
// whole viewport counts, and indexAt() still gives nothing for the header itself.
void MobileKitSectionsView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // the stuck header belongs to the header, not to the kit under it
    if (event->button() == Qt::LeftButton
        && (point.y() >= m_headerHeight || verticalOffset() == 0)) {
        if (const QModelIndex index = indexAt(point); index.isValid())
            Q_EMIT kitActivated(index);
    }
    QAbstractItemView::mouseReleaseEvent(event);
}

} // namespace dazz
