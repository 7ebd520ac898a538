#include "view_widget.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace dazz::engine::detail {

ViewWidget::ViewWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"engineView"_s);
}

void ViewWidget::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
    ++m_callbackId;
}

void ViewWidget::forceRedraw()
{
    if (isVisible()) {
        updateAll();
        return;
    }
    if (m_offscreenQueued)
        return;
    m_offscreenQueued = true;
    // queued, so that a callback set right after this call still sees the frame
    m_calls.post([this] { drawOffscreen(); });
}

void ViewWidget::updateAll()
{
    // the view's own update() leaves out children that hide it with an opaque background
    update();
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->update();
}

void ViewWidget::reloadSystemFonts()
{
    // the same event Qt sends when the application font changes: each widget resolves its font
    // again
    QEvent change(QEvent::ApplicationFontChange);
    QApplication::sendEvent(this, &change);
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        QEvent childChange(QEvent::ApplicationFontChange);
        QApplication::sendEvent(child, &childChange);
    }
    forceRedraw();
}

bool ViewWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        watchWindow();
        break;
    case QEvent::UpdateRequest:
        if (isWindow())
            frameDrawn();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool ViewWidget::eventFilter(QObject *watched, QEvent *event)
{
    // filters run before the window handles the event; frameDrawn() answers after it has drawn
    const bool drawn = (event->type() == QEvent::UpdateRequest
                        && (watched == m_watchedTop || watched == m_watchedWindow))
                       || (event->type() == QEvent::Expose && watched == m_watchedWindow
                           && m_watchedWindow->isExposed());
    if (drawn && isVisible())
        frameDrawn();
    return QWidget::eventFilter(watched, event);
}

void ViewWidget::watchWindow()
{
    QWidget *top = window();
    if (top != m_watchedTop) {
        if (m_watchedTop && m_watchedTop != this)
            m_watchedTop->removeEventFilter(this);
        m_watchedTop = top;
        if (top != this)
            top->installEventFilter(this);
    }
    QWindow *handle = top->windowHandle();
    if (handle != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

void ViewWidget::frameDrawn()
{
    if (m_nextFrame)
        m_calls.post([this, id = m_callbackId] { fireNextFrame(id); });
}

void ViewWidget::fireNextFrame(std::uint64_t callbackId)
{
    if (callbackId != m_callbackId || !m_nextFrame)
        return; // replaced since that frame, or already fired
    auto callback = std::exchange(m_nextFrame, {});
    callback();
}

void ViewWidget::drawOffscreen()
{
    m_offscreenQueued = false;
    if (isVisible()) {
        updateAll();
        return;
    }
    if (!m_nextFrame)
        return; // nobody waits for this frame
    grab();
    frameDrawn();
}

} // namespace dazz::engine::detail
