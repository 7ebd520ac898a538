/*
 * Answers a fixed no, without asking the system.
 */
#include "widgets/time_entry/clock_format.h"

namespace dazz {

bool alwaysUse24HourFormat()
{
    return false;
}

} // namespace dazz
