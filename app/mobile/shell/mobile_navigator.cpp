/*
 * Keeps full-screen pages in a QStackedWidget, beside two lists holding each page's route name and
 * transition. The same index in all three means the same page, so a push or removal must change
 * them together, and the first page always stays. The stack changes at once; a slide is only a
 * motion drawn over the result, and one still running is finished before the next change. Esc,
 * through a shortcut, and the back key both lead to goBack().
 */
#include "mobile/shell/mobile_navigator.h"

#include <cmath>

#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "desktop/start_up/app_navigator.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"

using namespace Qt::StringLiterals;

namespace dazz {

MobileNavigator::MobileNavigator(QWidget *firstPage, QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
{
    setObjectName(u"mobileNavigator"_s);
    // Lets the navigator itself hold the focus, which pop() and popUntil() give it after removing
    // a page.
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    firstPage->setParent(m_pages);
    m_pages->addWidget(firstPage);
    m_names.append(rootRoute());
    m_transitions.append(PageTransition::None);
    // on the pages, not on the window: an overlay's own Esc (it has the focus) comes first
    auto *back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] { goBack(); });
}

MobileNavigator *MobileNavigator::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *navigator = qobject_cast<const MobileNavigator *>(at))
            return const_cast<MobileNavigator *>(navigator);
    }
    return nullptr;
}

// The page below is read before the new one is added, since topPage() changes with it. The slide
// is skipped while the navigator is not visible; the page is then simply in place.
void MobileNavigator::push(QWidget *page, const QString &name, PageTransition transition)
{
    finishSlide();
    QWidget *below = topPage();
    page->setParent(m_pages);
    m_pages->addWidget(page);
    m_names.append(name);
    m_transitions.append(transition);
    m_pages->setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
    if (transition == PageTransition::SlideUp && isVisible())
        slide(page, below, true);
    Q_EMIT topChanged();
}

// Emits nothing and leaves the focus alone: the callers do that, so popUntil() reports once for a
// whole run of pages and replaceTop() leaves the report to push().
void MobileNavigator::removeTop()
{
    finishSlide();
    if (m_pages->count() <= 1)
        return;
    QWidget *top = m_pages->widget(m_pages->count() - 1);
    m_pages->removeWidget(top);
    m_names.removeLast();
    m_transitions.removeLast();
    // the page may be inside its own signal (a button that closed it)
    top->hide();
    top->deleteLater();
    m_pages->setCurrentIndex(m_pages->count() - 1);
}

void MobileNavigator::pop()
{
    if (m_pages->count() <= 1)
        return;
    finishSlide();
    QWidget *top = topPage();
    if (m_transitions.constLast() == PageTransition::SlideUp && isVisible()) {
        // off the stack at once; it stays on screen while it slides away
        m_pages->removeWidget(top);
        m_names.removeLast();
        m_transitions.removeLast();
        m_pages->setCurrentIndex(m_pages->count() - 1);
        // topPage() is already the page underneath here, because the leaving one was taken off
        // above.
        slide(top, topPage(), false);
    } else {
        removeTop();
    }
    // The focus may have been inside the leaving page. The Esc shortcut works only while the focus
    // is on the navigator or in it.
    setFocus(Qt::OtherFocusReason);
    Q_EMIT topChanged();
}

// The position runs from 0, one full height down, to 1, in place. With a height of 800, a value of
// 0.25 puts the page round(0.75 * 800) = 600 below its place.
void MobileNavigator::slide(QWidget *moving, QWidget *still, bool in)
{
    const QRect place = m_pages->rect();
    moving->setGeometry(place);
    moving->show();
    moving->raise();
    if (still) {
        still->setGeometry(place);
        still->show();
    }
    // The animation is a child of the moving page, so it goes with the page if that is deleted
    // midway, and the QPointer m_slide then turns null.
    m_slide = new QVariantAnimation(moving);
    m_slide->setDuration(kSlideMs);
    m_slide->setStartValue(in ? 0.0 : 1.0);
    m_slide->setEndValue(in ? 1.0 : 0.0);
    const auto at = [moving, place](double shown) {
        moving->move(place.left(), place.top() + int(std::lround((1.0 - shown) * place.height())));
    };
    // Sets the starting position before the first tick, so an entering page does not flash in its
    // final place.
    at(in ? 0.0 : 1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, moving, [at](const QVariant &value) {
        at(value.toDouble());
    });
    const QPointer<QWidget> under(still);
    connect(m_slide, &QVariantAnimation::finished, this, [this, moving, under, in] {
        // Cleared first: the animation deletes itself after stopping and must not be taken for a
        // running slide.
        m_slide = nullptr;
        if (in) {
            moving->move(m_pages->rect().topLeft());
            // the page under it goes back to the stack's keeping
            if (under && under != topPage())
                under->hide();
        } else {
            moving->hide();
            moving->deleteLater();
        }
    });
    m_slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Jumping to the end stops the animation and runs its finished handler within this call, so the
// page is in place or hidden by the time it returns.
void MobileNavigator::finishSlide()
{
    // a new move starts from where the last one was headed
    if (m_slide)
        m_slide->setCurrentTime(m_slide->duration());
}

// With "/", "a", "b", "c" on the stack, "a" removes c and b. An unknown name empties the stack
// down to the first page, and a repeated name stops at the uppermost match. Pages go without
// sliding, and topChanged is sent even if none was removed.
void MobileNavigator::popUntil(const QString &name)
{
    while (m_pages->count() > 1 && m_names.constLast() != name)
        removeTop();
    setFocus(Qt::OtherFocusReason);
    Q_EMIT topChanged();
}

// On the first page removeTop() does nothing, so the new page then lands above it instead of
// replacing it.
void MobileNavigator::replaceTop(QWidget *page, const QString &name)
{
    removeTop();
    push(page, name);
}

QStringList MobileNavigator::routeNames() const
{
    return m_names;
}

QWidget *MobileNavigator::topPage() const
{
    return m_pages->widget(m_pages->count() - 1);
}

// A page is a direct child of the stack widget, so the climb stops at the ancestor just below it.
QWidget *MobileNavigator::pageOf(const QWidget *widget) const
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (at->parentWidget() == m_pages)
            return const_cast<QWidget *>(at);
    }
    return nullptr;
}

void MobileNavigator::goBack()
{
    if (OverlayLayer *layer = OverlayLayer::nearest(this); layer && layer->top()) {
        layer->top()->barrierTapped();
        return;
    }
    if (m_pages->count() > 1) {
        pop();
        return;
    }
    // Only the first page is left, so the nearest AppNavigator above decides; without one, going
    // back does nothing.
    for (QWidget *at = parentWidget(); at; at = at->parentWidget()) {
        if (auto *signedIn = qobject_cast<AppNavigator *>(at)) {
            signedIn->handleBack();
            return;
        }
    }
}

// Returning without the base call keeps the event accepted, so a parent does not handle the same
// press again.
void MobileNavigator::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace dazz
