/*
 * Writes a month with its year, and a share as a percentage, choosing the pattern by the locale's
 * language alone, so the territories of one language share it.
 */
#include "desktop/stats/stats_locale_formats.h"

#include <cmath>

#include <QLocale>

using namespace Qt::StringLiterals;

namespace dazz {

QString statsMonthYear(const QLocale &locale, int year, int month)
{
    // QString::number adds no group separator, which a locale's own number formatting could put
    // into a year.
    const QString number = QString::number(year);
    switch (locale.language()) {
    case QLocale::Spanish:
        return locale.monthName(month, QLocale::LongFormat) + u" de "_s + number;
    case QLocale::Ukrainian:
        // the nominative (standalone) month, then the year's abbreviation
        return locale.standaloneMonthName(month, QLocale::LongFormat) + u' ' + number + u" р."_s;
    default:
        return locale.standaloneMonthName(month, QLocale::LongFormat) + u' ' + number;
    }
}

QString statsPercent(const QLocale &locale, double share)
{
    // std::round takes halves away from zero: 0.125 becomes 12.5 and is written as 13.
    const QString number = locale.toString(std::round(share * 100), 'f', 0);
    switch (locale.language()) {
    case QLocale::German:
    case QLocale::Spanish:
        return number + QChar(0x00A0) + u'%';
    case QLocale::French:
        return number + QChar(0x202F) + u'%';
    default:
        return number + u'%';
    }
}

} // namespace dazz
