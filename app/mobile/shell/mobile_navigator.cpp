#include "mobile/shell/mobile_navigator.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "desktop/overlays/overlay_layer.h"
#include "desktop/overlays/overlay_route.h"
#include "pages/initial/app_navigator.h"

using namespace Qt::StringLiterals;

namespace dazz {

MobileNavigator::MobileNavigator(QWidget *firstPage, QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
{
    setObjectName(u"mobileNavigator"_s);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    firstPage->setParent(m_pages);
    m_pages->addWidget(firstPage);
    m_names.append(rootRoute());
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

void MobileNavigator::push(QWidget *page, const QString &name)
{
    page->setParent(m_pages);
    m_pages->addWidget(page);
    m_names.append(name);
    m_pages->setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
    Q_EMIT topChanged();
}

void MobileNavigator::removeTop()
{
    if (m_pages->count() <= 1)
        return;
    QWidget *top = m_pages->widget(m_pages->count() - 1);
    m_pages->removeWidget(top);
    m_names.removeLast();
    // the page may be inside its own signal (a button that closed it)
    top->hide();
    top->deleteLater();
    m_pages->setCurrentIndex(m_pages->count() - 1);
}

void MobileNavigator::pop()
{
    if (m_pages->count() <= 1)
        return;
    removeTop();
    setFocus(Qt::OtherFocusReason);
    Q_EMIT topChanged();
}

void MobileNavigator::popUntil(const QString &name)
{
    while (m_pages->count() > 1 && m_names.constLast() != name)
        removeTop();
    setFocus(Qt::OtherFocusReason);
    Q_EMIT topChanged();
}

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
    for (QWidget *at = parentWidget(); at; at = at->parentWidget()) {
        if (auto *signedIn = qobject_cast<AppNavigator *>(at)) {
            signedIn->handleBack();
            return;
        }
    }
}

void MobileNavigator::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace dazz
