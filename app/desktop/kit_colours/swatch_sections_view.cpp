/*
 * Lays out, paints and steers a scrolling wall of tiles under section headings, the current
 * heading staying pinned at the top. relayout() measures where each section starts and sets the
 * scroll range; tile positions are then worked out on demand from those starts, for painting, hit
 * tests and keys alike, so it has to run before they can be trusted. Rectangles are in content
 * coordinates, and the scroll bar's value is the difference from viewport coordinates. The current
 * tile and the scroll anchor are kept as colour ids, since model indexes don't survive a reset.
 */
#include "desktop/kit_colours/swatch_sections_view.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "desktop/kit_colours/color_swatch_tile.h"
#include "desktop/kit_colours/hover_tool_tip.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

SwatchSectionsView::SwatchSectionsView(QAbstractItemModel &model,
                                       const SwatchWallMetrics &metrics,
                                       QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_metrics(metrics)
    , m_tile(new ColorSwatchTile(this))
    , m_toolTip(new HoverToolTip(viewport(), [this](const QPoint &at) {
        return indexAt(at).data(Qt::ToolTipRole).toString();
    }))
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The anchor has to be taken before the reset, while the section tops and the model's rows
    // still describe the same wall.
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (m_keepsFirstVisible)
            rememberFirstVisible();
    });
    // Measuring comes first: restoring needs the new section tops, and the scroll bar would clamp
    // the value to the old range.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        relayout();
        if (m_keepsFirstVisible)
            restoreFirstVisible();
    });
    // Repaints without measuring again, so a change in the number of tiles has to arrive as a
    // reset, not as changed data.
    connect(
        &m_model, &QAbstractItemModel::dataChanged, viewport(), [this] { viewport()->update(); });
    relayout();
}

QColor SwatchSectionsView::background() const
{
    return appliedTheme().colors.surface;
}

// Rounds the column count up, so tiles shrink to fit rather than leave a wide margin. With tiles
// of 100, a gap of 10 and 450 to fill, (450 + 109) / 110 gives 5 columns, and tileRect() narrows
// each tile to 82. A very narrow viewport still gets one column, which keeps the divisions by this
// number valid.
int SwatchSectionsView::columns() const
{
    const int width = viewport()->width() - 2 * m_metrics.sidePadding;
    const int step = m_metrics.tileWidth + m_metrics.gap;
    return std::max(1, (width + m_metrics.gap + m_metrics.tileWidth - 1) / step);
}

// Stacks the sections from the top down. A section with no shown colours takes up its heading
// alone, without the grid's padding; otherwise a partly filled last row counts as a full one, so
// 11 tiles in 5 columns take 3 rows.
void SwatchSectionsView::relayout()
{
    m_sectionTops.clear();
    const int columns = this->columns();
    int y = 0;
    for (int s = 0; s < m_model.rowCount(); ++s) {
        m_sectionTops.append(y);
        y += m_metrics.headerHeight;
        const int count = m_model.rowCount(m_model.index(s, 0));
        const int rows = (count + columns - 1) / columns;
        if (rows > 0) {
            y += m_metrics.gridTop + rows * m_metrics.tileHeight + (rows - 1) * m_metrics.gap
                 + m_metrics.gridBottom;
        }
    }
    m_height = y + m_metrics.endSpace;
    verticalScrollBar()->setRange(0, std::max(0, m_height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(m_metrics.tileHeight / 2);
    viewport()->update();
}

int SwatchSectionsView::contentHeight() const
{
    return m_height;
}

QRect SwatchSectionsView::headerRect(int section) const
{
    return QRect(0, m_sectionTops.value(section), viewport()->width(), m_metrics.headerHeight);
}

QRect SwatchSectionsView::tileRect(int section, int row) const
{
    const int columns = this->columns();
    const int gap = m_metrics.gap;
    const int area = viewport()->width() - 2 * m_metrics.sidePadding;
    const double width =
        std::min(double(m_metrics.tileWidth), (area - (columns - 1) * gap) / double(columns));
    const int top = m_sectionTops.value(section) + m_metrics.headerHeight + m_metrics.gridTop;
    const int column = row % columns;
    const int left = m_metrics.sidePadding + int(column * (width + gap));
    return QRect(left,
                 top + (row / columns) * (m_metrics.tileHeight + gap),
                 m_metrics.sidePadding + int(column * (width + gap) + width) - left,
                 m_metrics.tileHeight);
}

// Takes a viewport point. The strip at the top belongs to the pinned heading whatever lies
// scrolled beneath it, so it is tested before the headings in the content. Returns -1 when the
// point is on no heading.
int SwatchSectionsView::headerAt(const QPoint &point) const
{
    const int pinned = verticalScrollBar()->value();
    if (point.y() < m_metrics.headerHeight && !m_sectionTops.isEmpty()) {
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

QModelIndex SwatchSectionsView::indexAt(const QPoint &point) const
{
    // A heading wins over a tile, so a tile hidden beneath the pinned one can't be hovered or
    // clicked.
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

QModelIndex SwatchSectionsView::indexOfColor(const QString &colorId) const
{
    for (int s = 0; s < m_model.rowCount(); ++s) {
        const QModelIndex section = m_model.index(s, 0);
        const int count = m_model.rowCount(section);
        for (int r = 0; r < count; ++r) {
            const QModelIndex index = m_model.index(r, 0, section);
            if (index.data(SwatchIdRole).toString() == colorId)
                return index;
        }
    }
    return {};
}

// Finds the first tile that reaches below the pinned heading's strip, even if only partly. The
// index is invalid when no tile reaches that far, as when every section is collapsed.
QModelIndex SwatchSectionsView::firstInView() const
{
    const int top = verticalScrollBar()->value();
    for (int s = 0; s < m_sectionTops.size(); ++s) {
        const QModelIndex section = m_model.index(s, 0);
        const int count = m_model.rowCount(section);
        for (int r = 0; r < count; ++r) {
            if (tileRect(s, r).bottom() >= top + m_metrics.headerHeight)
                return m_model.index(r, 0, section);
        }
    }
    return {};
}

void SwatchSectionsView::rememberFirstVisible()
{
    m_anchorId.clear();
    const int top = verticalScrollBar()->value();
    if (top == 0)
        return; // at the top the wall stays at the top
    if (const QModelIndex first = firstInView(); first.isValid()) {
        m_anchorId = first.data(SwatchIdRole).toString();
        // How far the tile's top lies from the viewport's top, negative when it is partly scrolled
        // off. A tile at 500 with the wall scrolled to 480 gives 20; if the reset moves it to 740,
        // the wall is scrolled to 720.
        m_anchorOffset = tileRect(first.parent().row(), first.row()).top() - top;
    }
}

void SwatchSectionsView::restoreFirstVisible()
{
    if (m_anchorId.isEmpty())
        return;
    const QModelIndex found = indexOfColor(m_anchorId);
    // The anchor serves one reset only. If its colour is no longer shown, the scroll position
    // stays as relayout() left it.
    m_anchorId.clear();
    if (!found.isValid())
        return;
    const QRect rect = tileRect(found.parent().row(), found.row());
    verticalScrollBar()->setValue(rect.top() - m_anchorOffset);
}

// The painting order matters: tiles and headings first, then the focus ring, and the pinned
// heading last so that it covers whatever has scrolled under it.
void SwatchSectionsView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), background());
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
            if (rect.bottom() < top)
                continue;
            if (rect.top() > bottom)
                break; // rows only go down from here
            option.rect = rect.translated(0, -top);
            m_tile->paint(&painter, option, m_model.index(r, 0, section));
        }
        const QRect heading = headerRect(s);
        if (heading.bottom() >= top && heading.top() <= bottom)
            paintHeader(painter, s, heading.translated(0, -top));
    }
    if (hasFocus() && m_ringed) {
        if (const QModelIndex current = currentIndex(); current.isValid()) {
            // in the gap around the tile, under the pinned heading
            const QRect rect = tileRect(current.parent().row(), current.row()).translated(0, -top);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(appliedTheme().colors.primary, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect).adjusted(-2.5, -2.5, 2.5, 2.5), 9, 9);
            painter.restore();
        }
    }
    if (pinned >= 0) {
        // the next heading pushes the pinned one up as it arrives
        int y = 0;
        // With headings 40 high, the wall scrolled to 500 and the next heading at 520, y is 520 -
        // 500 - 40 = -20, so the pinned heading is half pushed out. Farther away, the sum is
        // positive and y stays 0.
        if (pinned + 1 < m_sectionTops.size())
            y = std::min(0, m_sectionTops[pinned + 1] - top - m_metrics.headerHeight);
        paintHeader(painter, pinned, QRect(0, y, viewport()->width(), m_metrics.headerHeight));
    }
}

void SwatchSectionsView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void SwatchSectionsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (const int section = headerAt(at); section >= 0) {
        Q_EMIT headerClicked(section);
        return;
    }
    const QModelIndex index = indexAt(at);
    if (index.isValid()) {
        // Keys pressed after a click carry on from the clicked tile.
        m_currentId = index.data(SwatchIdRole).toString();
        Q_EMIT tileClicked(m_currentId);
    }
}

// Looks the current colour up afresh by its id. With no id, or with a colour that isn't shown,
// such as one in a collapsed section, the first tile in view stands in, and m_currentId is left as
// it was.
QModelIndex SwatchSectionsView::currentIndex() const
{
    if (!m_currentId.isEmpty()) {
        if (const QModelIndex found = indexOfColor(m_currentId); found.isValid())
            return found;
    }
    return firstInView();
}

void SwatchSectionsView::setCurrentColor(const QString &colorId)
{
    m_currentId = colorId;
    viewport()->update();
}

// Expects a valid colour index. Sections showing no colours are passed over, and where there is
// nowhere further to go Left, Right and Up return the index they were given.
QModelIndex SwatchSectionsView::moved(const QModelIndex &from, int key) const
{
    const int columns = this->columns();
    int section = from.parent().row();
    int row = from.row();
    const auto countOf = [this](int s) { return m_model.rowCount(m_model.index(s, 0)); };
    const int sections = m_model.rowCount();
    switch (key) {
    case Qt::Key_Right:
        if (row + 1 < countOf(section))
            return m_model.index(row + 1, 0, from.parent());
        for (int s = section + 1; s < sections; ++s) {
            if (countOf(s) > 0)
                return m_model.index(0, 0, m_model.index(s, 0));
        }
        return from;
    case Qt::Key_Left:
        if (row > 0)
            return m_model.index(row - 1, 0, from.parent());
        for (int s = section - 1; s >= 0; --s) {
            if (countOf(s) > 0)
                return m_model.index(countOf(s) - 1, 0, m_model.index(s, 0));
        }
        return from;
    case Qt::Key_Down:
        if (row + columns < countOf(section))
            return m_model.index(row + columns, 0, from.parent());
        // the next section's first row, in the same column where it reaches
        for (int s = section + 1; s < sections; ++s) {
            // In 5 columns, row 7 is in column 2; if the next section has only 2 colours, min(2,
            // 1) lands on its last one.
            if (countOf(s) > 0)
                return m_model.index(
                    std::min(row % columns, countOf(s) - 1), 0, m_model.index(s, 0));
        }
        // or the last tile of a shorter last row
        return m_model.index(countOf(section) - 1, 0, from.parent());
    case Qt::Key_Up:
        if (row >= columns)
            return m_model.index(row - columns, 0, from.parent());
        for (int s = section - 1; s >= 0; --s) {
            const int count = countOf(s);
            if (count > 0) {
                // With 12 colours in 5 columns the last row starts at 10; coming from column 3,
                // min(13, 11) stops at the last colour.
                const int lastRowStart = (count - 1) / columns * columns;
                return m_model.index(
                    std::min(lastRowStart + row % columns, count - 1), 0, m_model.index(s, 0));
            }
        }
        return from;
    case Qt::Key_Home:
        for (int s = 0; s < sections; ++s) {
            if (countOf(s) > 0)
                return m_model.index(0, 0, m_model.index(s, 0));
        }
        return from;
    case Qt::Key_End:
        for (int s = sections - 1; s >= 0; --s) {
            if (countOf(s) > 0)
                return m_model.index(countOf(s) - 1, 0, m_model.index(s, 0));
        }
        return from;
    default:
        return from;
    }
}

// Scrolls no further than needed, and not at all if the tile already fits. The + 1 is there
// because QRect's bottom() is the last row inside the rectangle: for a bottom of 999, a gap of 10
// and a viewport 600 high, the value is 410, which shows 410 to 1009.
void SwatchSectionsView::scrollToTile(const QModelIndex &index)
{
    const QRect rect = tileRect(index.parent().row(), index.row());
    QScrollBar *bar = verticalScrollBar();
    // below the pinned heading, with the ring's room around it
    if (rect.top() - m_metrics.headerHeight - m_metrics.gap < bar->value())
        bar->setValue(rect.top() - m_metrics.headerHeight - m_metrics.gap);
    else if (rect.bottom() + m_metrics.gap >= bar->value() + viewport()->height())
        bar->setValue(rect.bottom() + m_metrics.gap - viewport()->height() + 1);
}

void SwatchSectionsView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    // True with no modifier or with the keypad's alone, so the arrows and Enter of the number pad
    // work too, while combinations with Ctrl or Shift go to the base class.
    const bool plain = (event->modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier;
    const bool moves = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up
                       || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End;
    const bool presses = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!plain || !current.isValid() || !(moves || presses)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    m_ringed = true;
    const QModelIndex next = moves ? moved(current, key) : current;
    m_currentId = next.data(SwatchIdRole).toString();
    scrollToTile(next);
    viewport()->update();
    event->accept();
    // Emitted last, once the current tile, the ring and the scroll position are settled. Arrow
    // keys, Home and End only move the current tile and emit nothing.
    if (presses)
        Q_EMIT tileClicked(m_currentId);
}

void SwatchSectionsView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Focus gained by a mouse click shows no ring; the first key handled in keyPressEvent() turns
    // it on.
    m_ringed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
               || reason == Qt::ShortcutFocusReason;
    if (m_ringed) {
        // the ring where the keys begin: a current tile scrolled away gives way to one in view
        const QModelIndex current = currentIndex();
        const QModelIndex first = firstInView();
        if (current.isValid() && first.isValid()) {
            const int top = verticalScrollBar()->value();
            const QRect rect = tileRect(current.parent().row(), current.row());
            if (rect.bottom() < top || rect.top() > top + viewport()->height())
                m_currentId = first.data(SwatchIdRole).toString();
        }
    }
    viewport()->update();
}

void SwatchSectionsView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The ring is drawn only while the view has focus, so losing it needs a repaint to clear the
    // ring.
    viewport()->update();
}

} // namespace dazz
