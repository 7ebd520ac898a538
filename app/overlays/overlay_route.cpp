#include "overlays/overlay_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "overlays/overlay_layer.h"

using namespace Qt::StringLiterals;

namespace dazz {

void RouteOutcome::finish(QVariant value)
{
    if (m_done)
        return;
    m_done = true;
    m_value = std::move(value);
    // a resumed task may wait on nothing else of ours, so hand the list over first
    const std::vector<std::coroutine_handle<>> waiters = std::move(m_waiters);
    m_waiters.clear();
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

OverlayRoute::OverlayRoute(QString name, BarrierRule barrier, QWidget *content, RouteLayout layout)
    : m_name(std::move(name))
    , m_barrier(barrier)
    , m_content(content)
    , m_layout(std::move(layout))
{
    setObjectName(u"overlayRoute:"_s + m_name);
    setFocusPolicy(Qt::StrongFocus);
    m_content->setParent(this);
    m_content->installEventFilter(this);
    m_focusBefore = QApplication::focusWidget();
}

OverlayRoute::~OverlayRoute()
{
    // a route deleted with its tree still tells its waiters, with no result
    m_outcome->finish(QVariant());
}

OverlayRoute *OverlayRoute::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<OverlayRoute *>(const_cast<QWidget *>(w)))
            return route;
    }
    return nullptr;
}

OverlayLayer *OverlayRoute::layer() const
{
    return qobject_cast<OverlayLayer *>(parentWidget());
}

void OverlayRoute::pop(QVariant result)
{
    if (OverlayLayer *owner = layer()) {
        owner->remove(this, std::move(result));
        return;
    }
    m_outcome->finish(std::move(result));
    deleteLater();
}

void OverlayRoute::barrierTapped()
{
    if (m_dismiss)
        m_dismiss();
    else if (m_barrier == BarrierRule::Dismiss)
        pop();
}

void OverlayRoute::setClosedByResize(QPointer<OverlayRoute> pageUnder)
{
    m_closedByResize = true;
    m_pageUnder = std::move(pageUnder);
}

void OverlayRoute::setBarrierColor(const QColor &color)
{
    m_barrierColor = color;
    update();
}

void OverlayRoute::relayout()
{
    if (m_content && m_layout)
        m_content->setGeometry(m_layout(size(), *m_content));
}

void OverlayRoute::noteSize(const QSize &size)
{
    m_seenSize = size;
}

void OverlayRoute::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void OverlayRoute::mousePressEvent(QMouseEvent *event)
{
    // a press the content left unhandled bubbles up here; only one outside it is the barrier's
    event->accept();
    if (m_content && m_content->geometry().contains(event->position().toPoint()))
        return;
    barrierTapped();
}

void OverlayRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        barrierTapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlayRoute::paintEvent(QPaintEvent *)
{
    if (m_barrierColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_barrierColor);
}

bool OverlayRoute::eventFilter(QObject *watched, QEvent *event)
{
    // content that grows or shrinks (a page dialog's) is placed again
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::eventFilter(watched, event);
}

bool OverlayRoute::focusNextPrevChild(bool next)
{
    // hiding hands the focus on through here: then it may leave
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    QWidget *start = QApplication::focusWidget();
    if (!start || (start != this && !isAncestorOf(start)))
        start = this;
    // the window's chain is a ring: walking it from the focus meets our controls in order and
    // comes back round to the first after the last
    QWidget *w = start;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
            && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w && w != start);
    return true;
}

bool popRoute(const QWidget *from, QVariant result)
{
    OverlayRoute *route = OverlayRoute::of(from);
    if (!route)
        return false;
    route->pop(std::move(result));
    return true;
}

} // namespace dazz
