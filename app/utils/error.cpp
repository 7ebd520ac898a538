/*
 * Turns failures into log text: toString() joins the virtual typeName() to the message, and what()
 * serves the same text as UTF-8.
 */
#include "utils/error.h"

using namespace Qt::StringLiterals;

namespace dazz {

Error::Error(QString message)
    : m_message(std::move(message))
{}

QString Error::typeName() const
{
    return u"Error"_s;
}

QString Error::toString() const
{
    return typeName() + u": "_s + m_message;
}

const char *Error::what() const noexcept
{
    // Built on the first call and kept in the member so the returned pointer stays valid; the ": "
    // means built text is never empty.
    if (m_what.isEmpty())
        m_what = toString().toUtf8();
    return m_what.constData();
}

TimeoutError::TimeoutError(const QString &what, std::chrono::milliseconds limit)
    : Error(u"%1 timed out after %2 ms"_s.arg(what).arg(limit.count()))
    , m_limit(limit)
{}

QString TimeoutError::typeName() const
{
    return u"TimeoutError"_s;
}

QString describeException(const std::exception &e)
{
    // Matches subclasses too, so a TimeoutError prints under its own name.
    if (const auto *error = dynamic_cast<const Error *>(&e))
        return error->toString();
    return QString::fromUtf8(e.what());
}

} // namespace dazz
