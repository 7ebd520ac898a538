#include "overlays/overlay_layer.h"

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QTimer>

#include "overlays/overlay_route.h"
#include "widgets/focus_chain.h"
#include "widgets/opacity_fade.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

QWidget *firstFocusable(QWidget *content)
{
    if (!content)
        return nullptr;
    for (QWidget *w = content; w && (w == content || content->isAncestorOf(w));
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(content) && w->isEnabled())
            return w;
        if (w->nextInFocusChain() == content)
            break;
    }
    return nullptr;
}

// The control that stands in for `gone` (hidden or disabled while a route was open): the next
// one after it in the focus chain within its nearest shown ancestor, else that ancestor, when it
// takes the focus. Null when there is none.
QWidget *standInFor(QWidget *gone)
{
    QWidget *area = gone->parentWidget();
    while (area && !area->isVisible())
        area = area->parentWidget();
    if (!area)
        return nullptr;
    if (QWidget *next = tabStopAfter(gone, area))
        return next;
    return area->focusPolicy() & Qt::TabFocus ? area : nullptr;
}

// After a route closed: the focus goes back to what had it when the route opened, so the keys
// of the page or the overlay below (Esc, Ctrl+S, Ctrl+F) work at once. Where that lies under
// the route below, or is gone, that route's last focused control takes it, else its first one,
// else the route itself; with no route below, the control after a hidden one in its area does.
void returnFocusAfterRoute(OverlayRoute *below, QWidget *before)
{
    const bool canReturn = before && before->isVisible() && before->isEnabled();
    if (canReturn && (!below || below == before || below->isAncestorOf(before))) {
        before->setFocus(Qt::PopupFocusReason);
        return;
    }
    if (!below) {
        // a banner that went away with what the route did (the spares review's)
        if (QWidget *standIn = before ? standInFor(before) : nullptr)
            standIn->setFocus(Qt::PopupFocusReason);
        return;
    }
    QWidget *content = below->content();
    QWidget *last = below->focusWidget();
    if (last && last->isVisible() && content && content->isAncestorOf(last))
        last->setFocus(Qt::PopupFocusReason);
    else if (QWidget *first = firstFocusable(content))
        first->setFocus(Qt::PopupFocusReason);
    else
        below->setFocus(Qt::PopupFocusReason);
}

// Every layer that exists, for the topmost route of a window: a walk of the window's tree
// would meet the null children of a widget that is deleting them, when a route closes from a
// destructor. UI thread.
QList<OverlayLayer *> &liveOverlayLayers()
{
    static QList<OverlayLayer *> layers;
    return layers;
}

// What a fading route looked like when it closed, fading out over the host; the route itself
// is gone at once, so nothing can reach it any more and clicks pass through this picture.
void fadeOut(OverlayRoute *route, QWidget *host)
{
    if (!host || !route->isVisible() || !route->content())
        return;
    QWidget *content = route->content();
    const QRect area(content->mapTo(host, QPoint(0, 0)), content->size());
    fadeOutPicture(content->grab(), host, area, route->fade(), u"overlayFadeOut"_s);
}

} // namespace

OverlayLayer::OverlayLayer(QWidget *host)
    : QWidget(host)
{
    setObjectName(u"overlayLayer"_s);
    liveOverlayLayers().append(this);
    setGeometry(host->rect());
    host->installEventFilter(this);
    hide();
    // The focus stays in the window's topmost route: Tab and Shift+Tab wrap inside it (see
    // OverlayRoute), and whatever else moves the focus out (a control that hides and hands it
    // to the next in the chain, a page below that takes it on a rebuild) is brought back, so
    // Esc and typing never reach a page or sheet under a modal overlay.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || now->window() != window())
            return;
        OverlayRoute *route = topmostRoute(window());
        // one layer answers: the one that holds the topmost route
        if (!route || route->layer() != this)
            return;
        if (now == route || route->isAncestorOf(now))
            return;
        if (QWidget *first = firstFocusable(route->content()))
            first->setFocus(Qt::OtherFocusReason);
        else
            route->setFocus(Qt::OtherFocusReason);
    });
}

OverlayLayer::~OverlayLayer()
{
    // the routes' widgets go below, moving the focus: this layer must not hear of it by then
    QObject::disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    liveOverlayLayers().removeAll(this);
    // the waiters hear of the end before the widgets go
    const QList<QPointer<OverlayRoute>> routes = m_routes;
    m_routes.clear();
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        if (*it)
            (*it)->outcome()->finish(QVariant());
    }
}

OverlayLayer *OverlayLayer::nearest(const QWidget *from)
{
    for (const QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *layer = qobject_cast<OverlayLayer *>(const_cast<QWidget *>(w)))
            return layer;
        if (auto *held = w->findChild<OverlayLayer *>(QString(), Qt::FindDirectChildrenOnly))
            return held;
    }
    return nullptr;
}

OverlayLayer *OverlayLayer::root(const QWidget *from)
{
    OverlayLayer *found = nullptr;
    // past each layer's host, or the host would give the same layer again
    for (OverlayLayer *layer = nearest(from); layer;
         layer = nearest(layer->parentWidget()->parentWidget()))
        found = layer;
    return found;
}

OverlayRoute *OverlayLayer::topmostRoute(const QWidget *window)
{
    if (!window)
        return nullptr;
    // A layer covers its host and every layer inside it, so the outermost layer that holds a
    // route is the one drawn on top.
    OverlayLayer *outermost = nullptr;
    for (OverlayLayer *layer : liveOverlayLayers()) {
        if (layer->isEmpty() || layer->window() != window)
            continue;
        if (!outermost || layer->parentWidget()->isAncestorOf(outermost))
            outermost = layer;
    }
    return outermost ? outermost->top() : nullptr;
}

OverlayRoute *OverlayLayer::push(OverlayRoute *route)
{
    // a route opened while another window was in front (a file dialog that just closed) gives
    // the focus back to what had it in this window
    if (!route->m_focusBefore || route->m_focusBefore->window() != window())
        route->m_focusBefore = window()->focusWidget();
    route->setParent(this);
    route->setGeometry(rect());
    route->noteSize(window()->size());
    m_routes.append(route);
    updateVisibility();
    route->show();
    route->raise();
    route->relayout();
    if (route->fade().count() > 0) {
        QPointer<OverlayRoute> faded(route);
        // the effect goes at the end: the card's own shadow draws without a detour then
        fadeOpacity(route, route->fade(), 0.0, 1.0, [faded] {
            if (faded)
                faded->setGraphicsEffect(nullptr);
        });
    }
    // content that placed the focus itself (an editor's first field) keeps it; else its first
    // control takes it; with none the route does, for Esc
    const QWidget *placed = window()->focusWidget();
    if (placed && route->isAncestorOf(placed) && placed->isVisible())
        return route;
    if (QWidget *first = firstFocusable(route->content()))
        first->setFocus(Qt::PopupFocusReason);
    else
        route->setFocus(Qt::PopupFocusReason);
    return route;
}

QList<OverlayRoute *> OverlayLayer::routes() const
{
    QList<OverlayRoute *> alive;
    for (const QPointer<OverlayRoute> &route : m_routes) {
        if (route)
            alive.append(route.data());
    }
    return alive;
}

OverlayRoute *OverlayLayer::top() const
{
    const QList<OverlayRoute *> alive = routes();
    return alive.isEmpty() ? nullptr : alive.last();
}

void OverlayLayer::pop(QVariant result)
{
    if (OverlayRoute *route = top())
        closeRoute(route, std::move(result));
}

void OverlayLayer::popUntil(const OverlayRoute *keep)
{
    while (OverlayRoute *route = top()) {
        if (route == keep)
            return;
        closeRoute(route, QVariant());
    }
}

void OverlayLayer::remove(OverlayRoute *route, QVariant result)
{
    if (routes().contains(route))
        closeRoute(route, std::move(result));
}

void OverlayLayer::closeRoute(OverlayRoute *route, QVariant result)
{
    m_routes.removeAll(route);
    const QPointer<QWidget> focusBefore = route->m_focusBefore;
    if (route->fade().count() > 0)
        fadeOut(route, parentWidget());
    route->hide();
    route->deleteLater();
    updateVisibility();
    returnFocusAfterRoute(top(), focusBefore);
    // last: a waiter may open the next overlay at once
    route->outcome()->finish(std::move(result));
}

bool OverlayLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OverlayLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (OverlayRoute *route : routes())
        route->setGeometry(rect());
    if (!m_resizeCheckQueued && !isEmpty()) {
        // after the frame, as the window may still be settling into its new size
        m_resizeCheckQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_resizeCheckQueued = false;
            checkResizeRules();
        });
    }
}

void OverlayLayer::checkResizeRules()
{
    const QSize size = window()->size();
    for (OverlayRoute *route : routes()) {
        if (!route->closesOnResize())
            continue;
        const bool changed = route->m_seenSize && *route->m_seenSize != size;
        route->noteSize(size);
        if (!changed)
            continue;
        // down to the page that held the anchor when it stands on this layer; otherwise the
        // anchor was on a page under the layer, and everything here goes
        const QPointer<OverlayRoute> keep = route->pageUnder();
        if (keep && routes().contains(keep.data()))
            popUntil(keep);
        else
            popAll();
        return;
    }
}

void OverlayLayer::updateVisibility()
{
    const bool shown = !isEmpty();
    setVisible(shown);
    if (shown)
        raise();
}

} // namespace dazz
