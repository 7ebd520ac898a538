#pragma once

#include <QString>

#include "models/date_time.h"

namespace dazz {

// "1 Hour 5 Minutes", "2 Hours", "1 Minute": English in every interface language; empty
// below one minute and for negative durations.
QString formattedHoursDuration(Duration duration);

} // namespace dazz
