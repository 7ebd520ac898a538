#pragma once

#include <QLocale>
#include <QString>

#include "models/date_time.h"

namespace dazz {

// The clock and date texts of the time-entry screens in the interface language, honouring
// the platform's "always 24-hour" setting. Immutable value; any thread.
class TimeEntryFormat
{
public:
    TimeEntryFormat(QLocale locale, bool alwaysUse24HourFormat);
    // `languageTag` as the locale service gives it ("en", "de", "uk", …).
    static TimeEntryFormat of(const QString &languageTag, bool alwaysUse24HourFormat);

    // Hours and minutes, never seconds: "9:30 PM", "21:30".
    QString clock(const LocalDateTime &at) const;
    // The clock has a day-period marker.
    bool isTwelveHour() const;
    // Weekday, full month name and day: "Wednesday, March 5".
    QString day(const LocalDateTime &at) const;
    // Abbreviated: "Wed, Mar 5".
    QString shortDay(const LocalDateTime &at) const;

private:
    QString clockPattern() const;

    QLocale m_locale;
    bool m_alwaysUse24HourFormat;
};

} // namespace dazz
