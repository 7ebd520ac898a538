/*
 * Keeps a top item hidden above a scroll area and shows or hides it from wheel and mouse events
 * that an event filter sees on the scroll area's viewport. The constructor moves both widgets into
 * one column, so this view becomes their parent. The hidden flag of the top item is itself the
 * revealed state, and m_pressY carries a drag from its press to its release, with -1 for no drag.
 */
#include "mobile/widgets/pull_to_reveal_scroll_view.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace dazz {

PullToRevealScrollView::PullToRevealScrollView(QWidget *topItem,
                                               int topHeight,
                                               QAbstractScrollArea *content,
                                               QWidget *parent)
    : QWidget(parent)
    , m_top(topItem)
    , m_content(content)
{
    setObjectName(u"pullToReveal"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_top->setFixedHeight(topHeight);
    layout->addWidget(m_top);
    layout->addWidget(m_content, 1);
    m_top->hide();
    m_content->viewport()->installEventFilter(this);
}

bool PullToRevealScrollView::isRevealed() const
{
    // Asks for the item's own hidden flag rather than isVisible(), which would be false while a
    // parent is not on screen.
    return !m_top->isHidden();
}

void PullToRevealScrollView::setRevealed(bool revealed)
{
    m_top->setVisible(revealed);
}

bool PullToRevealScrollView::atTop() const
{
    // Content too short to scroll has the value 0 as well and so counts as at its top.
    return m_content->verticalScrollBar()->value() == 0;
}

bool PullToRevealScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_content->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // The turn that reveals or hides the item is swallowed, so the content does not scroll by
        // it too.
        if (delta > 0 && atTop() && !isRevealed()) {
            setRevealed(true);
            return true;
        }
        const bool keep = m_top->isAncestorOf(focusWidget()) || m_top->hasFocus();
        if (delta < 0 && atTop() && isRevealed() && !keep) {
            setRevealed(false);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        m_pressY = static_cast<QMouseEvent *>(event)->position().toPoint().y();
        break;
    case QEvent::MouseMove:
        // Counts from the press: pressed at y 100, the item appears once the pointer reaches 140.
        // Clearing m_pressY then makes one drag reveal at most once.
        if (m_pressY >= 0 && atTop() && !isRevealed()
            && static_cast<QMouseEvent *>(event)->position().toPoint().y() - m_pressY
                   >= kPullDistance) {
            setRevealed(true);
            m_pressY = -1;
        }
        break;
    case QEvent::MouseButtonRelease:
        m_pressY = -1;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dazz
