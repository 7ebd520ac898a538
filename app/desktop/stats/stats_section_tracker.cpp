#include "desktop/stats/stats_section_tracker.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dazz {

StatsSectionTracker::StatsSectionTracker(QString name,
                                         QWidget *section,
                                         Viewed viewed,
                                         QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_section(section)
    , m_report(std::move(viewed))
{
    setObjectName(u"tracker:"_s + m_name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);
}

void StatsSectionTracker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

bool StatsSectionTracker::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        follow();
    return QWidget::event(event);
}

void StatsSectionTracker::follow()
{
    if (m_viewed)
        return;
    QScrollBar *bar = nullptr;
    QWidget *frame = window();
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            bar = area->verticalScrollBar();
            frame = area->viewport();
            break;
        }
    }
    if (bar != m_scroll) {
        disconnect(m_scrolled);
        m_scroll = bar;
        if (bar)
            m_scrolled = connect(bar, &QScrollBar::valueChanged, this, [this] { check(); });
    }
    // once the next frame is painted the section has its place
    if (frame != m_frame) {
        if (m_frame)
            m_frame->removeEventFilter(this);
        m_frame = frame;
        if (frame)
            frame->installEventFilter(this);
    }
}

bool StatsSectionTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame && event->type() == QEvent::Paint) {
        m_frame->removeEventFilter(this);
        m_frame = nullptr;
        QTimer::singleShot(0, this, [this] { check(); });
    }
    return QWidget::eventFilter(watched, event);
}

void StatsSectionTracker::check()
{
    if (m_viewed || !isVisible() || !window())
        return;
    const int top = mapTo(window(), QPoint(0, 0)).y();
    if (top >= window()->height() || top + height() <= 0)
        return;
    m_viewed = true;
    disconnect(m_scrolled);
    m_scroll = nullptr;
    if (m_frame)
        m_frame->removeEventFilter(this);
    if (m_report)
        m_report(m_name);
}

} // namespace dazz
