#pragma once

namespace dazz {

// Whether the platform asks for 24-hour clock times whatever the language: on Windows the
// user's own time format decides; Linux has no such setting.
bool alwaysUse24HourFormat();

} // namespace dazz
