/*
 * Stores the text scale as a dynamic property on the top-level window, so every widget in it reads
 * the same value and Qt itself reports changes as events. A TextScaleWatcher filters the events of
 * its widget and of that widget's window, and moves its second filter when the window changes.
 */
#include "mobile/widgets/text_scale.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace dazz {

namespace {

constexpr char kTextScaleProperty[] = "dazzTextScale";

} // namespace

double textScaleOf(const QWidget &widget)
{
    bool ok = false;
    // Without the property the conversion fails, ok stays false and the scale is 1.
    const double scale = widget.window()->property(kTextScaleProperty).toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

void setTextScale(QWidget &window, double scale)
{
    window.setProperty(kTextScaleProperty, scale > 0 ? scale : 1.0);
}

TextScaleWatcher::TextScaleWatcher(QWidget *widget, std::function<void()> changed)
    : QObject(widget)
    , m_widget(widget)
    , m_changed(std::move(changed))
{
    widget->installEventFilter(this);
    followWindow();
}

bool TextScaleWatcher::followWindow()
{
    QWidget *window = m_widget->window();
    if (window == m_window)
        return false;
    // When the widget was its own window, its one filter has to stay, as it also reports later
    // moves.
    if (m_window && m_window != m_widget)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window != m_widget)
        window->installEventFilter(this);
    return true;
}

bool TextScaleWatcher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_widget && (type == QEvent::ParentChange || type == QEvent::Show)) {
        // an ancestor may have moved into another window without telling this widget
        if (followWindow())
            m_changed();
    }
    if (watched == m_window && type == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName()
               == kTextScaleProperty) {
        m_changed();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dazz
