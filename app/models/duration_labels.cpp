/*
 * Builds an English hours-and-minutes label from a duration, cutting it down to whole minutes and
 * leaving out a part that is zero.
 */
#include "models/duration_labels.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString formattedHoursDuration(Duration duration)
{
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(duration).count();
    // The remainder within the hour: 65 minutes give 1 and 5.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count() % 60;
    QString text;
    if (hours >= 1)
        text = QString::number(hours) + (hours >= 2 ? u" Hours"_s : u" Hour"_s);
    if (minutes >= 1) {
        if (!text.isEmpty())
            text += u' ';
        text += QString::number(minutes) + (minutes >= 2 ? u" Minutes"_s : u" Minute"_s);
    }
    return text;
}

} // namespace dazz
