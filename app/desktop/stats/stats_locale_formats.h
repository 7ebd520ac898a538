#pragma once

#include <QString>

class QLocale;

namespace dazz {

// The month's name and the year as the locale writes them together ("March 2025",
// "marzo de 2025", "березень 2025 р."): Qt has no pattern skeletons, so the app's languages
// carry their own; any other language gets the English order.
QString statsMonthYear(const QLocale &locale, int year, int month);

// `share` (0.3 for 30 percent) as a whole percentage in the locale's percent pattern: the sign
// after a no-break space in German, Spanish and French ("30 %"), right after the number
// elsewhere.
QString statsPercent(const QLocale &locale, double share);

} // namespace dazz
