/*
 * Prints values readably in GoogleTest failures; each overload sits in its type's own namespace,
 * because GoogleTest finds PrintTo by argument-dependent lookup.
 */
#include "model_printers.h"

#include "models/project.h"

void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

namespace dazz {

void PrintTo(const LocalDateTime &value, std::ostream *os)
{
    *os << formatIso8601Utc(value).toStdString();
}

void PrintTo(const Project &value, std::ostream *os)
{
    *os << "Project(" << value.documentID().value_or(QString()).toStdString() << ", "
        << enumText(value.status()).toStdString() << ")";
}

} // namespace dazz
