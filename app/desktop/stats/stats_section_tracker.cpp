/*
 * Wraps one section and calls back the first time part of it lies inside the window. Being shown
 * or given a new parent leads through follow, which listens to the surrounding scroll bar, to a
 * check delayed until the event loop runs again. Once the section is reported, later checks return
 * at once.
 */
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

// Runs again on each show or new parent; it reconnects only when the nearest scroll bar has
// changed, so connections don't pile up.
void StatsSectionTracker::follow()
{
    if (m_viewed)
        return;
    QScrollBar *bar = nullptr;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            bar = area->verticalScrollBar();
            break;
        }
    }
    if (bar != m_scroll) {
        disconnect(m_scrolled);
        m_scroll = bar;
        if (bar)
            m_scrolled = connect(bar, &QScrollBar::valueChanged, this, [this] { check(); });
    }
    checkAfterFrame();
}

void StatsSectionTracker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // the first layout gives the section its place: check once after it
    if (!m_laidOut)
        checkAfterFrame();
}

void StatsSectionTracker::checkAfterFrame()
{
    // Requests made before the timer fires share one check.
    if (m_checkPending || m_viewed)
        return;
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPending = false;
        if (testAttribute(Qt::WA_Resized))
            m_laidOut = true;
        check();
    });
}

void StatsSectionTracker::check()
{
    // before its first layout a section stands at the top, seen or not
    if (m_viewed || !isVisible() || !window() || !testAttribute(Qt::WA_Resized))
        return;
    // In a window 800 high, a section 300 high counts at top 700, but not at 800 or at -300.
    const int top = mapTo(window(), QPoint(0, 0)).y();
    if (top >= window()->height() || top + height() <= 0)
        return;
    // Set before the callback, so a check started from within it can't report twice.
    m_viewed = true;
    disconnect(m_scrolled);
    m_scroll = nullptr;
    if (m_report)
        m_report(m_name);
}

} // namespace dazz
