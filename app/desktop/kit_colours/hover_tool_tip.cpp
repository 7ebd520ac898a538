/*
 * Mouse moves over the widget restart a single-shot timer, and once the pointer has rested for the
 * delay, show() asks the callback for that spot's text and shows it.
 */
#include "desktop/kit_colours/hover_tool_tip.h"

#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

namespace dazz {

HoverToolTip::HoverToolTip(QWidget *widget, std::function<QString(const QPoint &)> textAt)
    : QObject(widget)
    , m_widget(widget)
    , m_textAt(std::move(textAt))
{
    // Without tracking, moves would arrive only while a button is held.
    m_widget->setMouseTracking(true);
    m_widget->installEventFilter(this);
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &HoverToolTip::show);
}

bool HoverToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // A tip stays while the text under the pointer is the same and goes as soon as it differs.
        if (QToolTip::isVisible() && m_textAt(at) != m_textAt(m_at))
            QToolTip::hideText();
        m_at = at;
        m_timer.start();
        break;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
        m_timer.stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip:
        return true; // ours come after our own delay
    default:
        break;
    }
    return false;
}

void HoverToolTip::show()
{
    const QString text = m_textAt(m_at);
    // The widget may have been hidden while the timer ran.
    if (text.isEmpty() || !m_widget->isVisible())
        return;
    QToolTip::showText(m_widget->mapToGlobal(m_at), text, m_widget);
}

} // namespace dazz
