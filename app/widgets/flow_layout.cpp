/*
 * Places items left to right and starts a new line when the next one does not fit. One routine
 * serves both measuring and placing: `heightForWidth` runs it without moving anything and
 * `setGeometry` runs it to set positions, so both break lines alike at the same width. The layout
 * owns its items and deletes those it still holds when it is destroyed.
 */
#include "widgets/flow_layout.h"

#include <algorithm>

#include <QWidget>

namespace dazz {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end is a
    // normal call.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // The caller owns the item from here on; the destructor relies on the null to end its loop.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// The width is that of the widest item, since each can have a line to itself. The height covers
// one item only; the wrapped height comes from `heightForWidth`.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // one line: the width every item needs side by side
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing precedes each shown item but the first: three items 50 wide with spacing 8 need
        // 166.
        width += hint.width() + (shown++ > 0 ? m_horizontalSpacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());

    struct Placed
    {
        QLayoutItem *item;
        QSize size;
    };

    // Starts with one empty line so that `last()` is valid from the first item on.
    QList<QList<Placed>> lines(1);
    int lineWidth = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is narrowed to it, and its height is then asked for at that
        // width.
        QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        if (item->hasHeightForWidth())
            size.setHeight(item->heightForWidth(size.width()));
        const int needed = lineWidth + (lines.last().isEmpty() ? 0 : m_horizontalSpacing);
        // The first item of a line is never wrapped, which avoids blank lines. With width 100,
        // spacing 8 and items 40 wide, two take 88; a third would need 136 and opens a new line.
        if (!lines.last().isEmpty() && needed + size.width() > area.width()) {
            lines.append(QList<Placed>());
            lineWidth = 0;
        }
        lineWidth += (lines.last().isEmpty() ? 0 : m_horizontalSpacing) + size.width();
        lines.last().append(Placed{item, size});
    }
    int y = area.top();
    bool first = true;
    for (const QList<Placed> &line : lines) {
        if (line.isEmpty())
            continue;
        if (!first)
            y += m_verticalSpacing;
        first = false;
        int height = 0;
        int used = 0;
        for (const Placed &placed : line) {
            height = std::max(height, placed.size.height());
            used += placed.size.width();
        }
        if (apply) {
            int gap = m_horizontalSpacing;
            // Shares the free width among the gaps: three items 80 wide in 300 leave 60, so each
            // gap is 30. A lone item stays at the left, and the test also prevents a division by
            // zero.
            if (m_spread && line.size() > 1)
                gap = std::max(gap, int((area.width() - used) / (line.size() - 1)));
            int x = area.left();
            for (const Placed &placed : line) {
                int top = y;
                if (m_lineAlignment & Qt::AlignVCenter)
                    top = y + (height - placed.size.height()) / 2;
                else if (m_lineAlignment & Qt::AlignBottom)
                    top = y + height - placed.size.height();
                placed.item->setGeometry(QRect(QPoint(x, top), placed.size));
                x += placed.size.width() + gap;
            }
        }
        y += height;
    }
    const QMargins m = contentsMargins();
    return y - area.top() + m.top() + m.bottom();
}

} // namespace dazz
