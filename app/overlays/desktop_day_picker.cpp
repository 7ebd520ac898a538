#include "overlays/desktop_day_picker.h"

#include <algorithm>

#include <QCalendarWidget>

#include "overlays/desktop_overlays.h"

using namespace Qt::StringLiterals;

namespace dazz {

QCoro::Task<std::optional<QDate>>
pickDesktopDay(QWidget *anchor, QDate initial, QDate first, QDate last)
{
    auto builder = [initial, first, last]() -> QWidget * {
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(u"dayPicker"_s);
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(std::clamp(initial, first, last));
        QObject::connect(calendar, &QCalendarWidget::clicked, calendar, [calendar](QDate date) {
            popRoute(calendar, date);
        });
        return calendar;
    };
    co_return co_await showDesktopPopover<QDate>(anchor, builder);
}

} // namespace dazz
