#include "overlays/desktop_day_picker.h"

#include <algorithm>

#include <QCalendarWidget>

#include "overlays/desktop_overlays.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Takes the focus when shown, so arrows move the day and Enter picks it at once.
class DayPickerCalendar final : public QCalendarWidget
{
public:
    DayPickerCalendar()
    {
        // a double-click is a click then an activation: the route closes on the first only
        connect(this, &QCalendarWidget::clicked, this, &DayPickerCalendar::pick);
        connect(this, &QCalendarWidget::activated, this, &DayPickerCalendar::pick);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QCalendarWidget::showEvent(event);
        setFocus(Qt::PopupFocusReason);
    }

    bool event(QEvent *event) override
    {
        const bool handled = QCalendarWidget::event(event);
        // Qt 6.4 moves the days to the new locale's first weekday but leaves the marked cell
        // where it was: in a window whose week starts a day later than the default locale's,
        // the day after the chosen one was marked, and the arrows counted from it while Enter
        // took the chosen day. Choosing the day again marks its cell (setSelectedDate() does
        // nothing only when the marked cell already holds it).
        if (event->type() == QEvent::LocaleChange)
            setSelectedDate(selectedDate());
        return handled;
    }

private:
    void pick(QDate date)
    {
        if (m_picked)
            return;
        m_picked = true;
        popRoute(this, date);
    }

    bool m_picked = false;
};

} // namespace

QCoro::Task<std::optional<QDate>>
pickDesktopDay(QWidget *anchor, QDate initial, QDate first, QDate last)
{
    auto builder = [initial, first, last]() -> QWidget * {
        auto *calendar = new DayPickerCalendar;
        calendar->setObjectName(u"dayPicker"_s);
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(std::clamp(initial, first, last));
        return calendar;
    };
    co_return co_await showDesktopPopover<QDate>(anchor, builder);
}

} // namespace dazz
