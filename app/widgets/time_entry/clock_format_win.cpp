#include <windows.h>

#include "widgets/time_entry/clock_format.h"

namespace dazz {

bool alwaysUse24HourFormat()
{
    wchar_t format[80] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIMEFORMAT, format, 80) == 0)
        return false;
    // "H" is the 24-hour hour in Windows time patterns, "h" the 12-hour one
    for (const wchar_t *c = format; *c; ++c) {
        if (*c == L'H')
            return true;
    }
    return false;
}

} // namespace dazz
