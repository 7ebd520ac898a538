#pragma once

#include <cstdint>

#include "models/project.h"

namespace dazz::test {

LocalDateTime ms(std::int64_t milliseconds);

// A kit with every field set: dates inside sub-records in whole milliseconds, status dates
// with microseconds, a currency outside the table.
Project fullKit();

} // namespace dazz::test
