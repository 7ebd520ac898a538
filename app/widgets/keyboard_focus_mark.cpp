/*
 * Keeps one flag for whether the view was last reached or used by the keyboard, set by an event
 * filter on the view and its viewport. `shown()` joins the flag with the view's present focus, and
 * a change of the flag repaints the viewport.
 */
#include "widgets/keyboard_focus_mark.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPainter>

#include "styles/theme_applier.h"

namespace dazz {
namespace {

bool passing(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

KeyboardFocusMark::KeyboardFocusMark(QAbstractItemView *view)
    : QObject(view)
    , m_view(view)
{
    // Focus and key events arrive at the view, mouse presses at its viewport, so both are watched.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

bool KeyboardFocusMark::shown() const
{
    return m_keyboard && m_view->hasFocus();
}

bool KeyboardFocusMark::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus set from code counts as keyboard focus too, since only the mouse reason is
        // excluded.
        if (watched == m_view && !passing(reason))
            setKeyboard(reason != Qt::MouseFocusReason);
        break;
    }
    case QEvent::FocusOut:
        if (watched == m_view && !passing(static_cast<QFocusEvent *>(event)->reason()))
            setKeyboard(false);
        break;
    case QEvent::KeyPress:
        if (watched == m_view)
            setKeyboard(true);
        break;
    case QEvent::MouseButtonPress:
        setKeyboard(false);
        break;
    default:
        break;
    }
    // The filter only observes: the view still handles the event.
    return false;
}

void KeyboardFocusMark::setKeyboard(bool keyboard)
{
    if (m_keyboard == keyboard)
        return;
    m_keyboard = keyboard;
    m_view->viewport()->update();
}

void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(appliedTheme().colors.primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

} // namespace dazz
