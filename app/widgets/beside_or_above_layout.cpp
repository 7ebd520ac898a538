/*
 * Turns a box layout into a row or a column each time it is given a rectangle, by comparing the
 * width with what the parts need side by side.
 */
#include "widgets/beside_or_above_layout.h"

#include <algorithm>

namespace dazz {

BesideOrAboveLayout::BesideOrAboveLayout(QWidget *parent)
    : QBoxLayout(LeftToRight, parent)
{}

QSize BesideOrAboveLayout::minimumSize() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        if (!itemAt(i)->isEmpty())
            widest = std::max(widest, itemAt(i)->minimumSize().width());
    }
    const QMargins margins = contentsMargins();
    // Narrower than besideWidth() for several parts, which is what lets the box shrink far enough
    // for setGeometry() to stack them.
    return {widest + margins.left() + margins.right(), QBoxLayout::minimumSize().height()};
}

int BesideOrAboveLayout::besideWidth() const
{
    int width = 0;
    int shown = 0;
    for (int i = 0; i < count(); ++i) {
        if (itemAt(i)->isEmpty())
            continue;
        // Spacing is added before each shown part but the first: parts of 100 and 80 with spacing
        // 10 need 190 plus margins.
        width += itemAt(i)->minimumSize().width() + (shown++ > 0 ? std::max(0, spacing()) : 0);
    }
    const QMargins margins = contentsMargins();
    return width + margins.left() + margins.right();
}

void BesideOrAboveLayout::arrange(bool beside)
{
    if (beside == isBeside())
        return;
    if (!beside) {
        // Kept by index for the way back; left in place, they would share out height in the
        // column.
        m_stretches.clear();
        for (int i = 0; i < count(); ++i) {
            m_stretches.append(stretch(i));
            setStretch(i, 0);
        }
    } else {
        for (int i = 0; i < std::min(count(), int(m_stretches.size())); ++i)
            setStretch(i, m_stretches[i]);
    }
    setDirection(beside ? LeftToRight : TopToBottom);
}

void BesideOrAboveLayout::setGeometry(const QRect &rect)
{
    // the direction depends on the width alone, so the relayout it asks for settles at once
    arrange(besideWidth() <= rect.width());
    QBoxLayout::setGeometry(rect);
}

} // namespace dazz
