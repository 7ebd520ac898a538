#pragma once

#include <ostream>

#include <QString>

namespace dazz {
class LocalDateTime;
class Project;
void PrintTo(const LocalDateTime &value, std::ostream *os);
void PrintTo(const Project &value, std::ostream *os);
} // namespace dazz

// Readable QString values in failure messages.
void PrintTo(const QString &value, std::ostream *os);
