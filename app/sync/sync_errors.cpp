/*
 * Gives the sync error classes their type names as fixed strings and stores the HTTP status beside
 * the message.
 */
#include "sync/sync_errors.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString SyncError::typeName() const
{
    return u"SyncError"_s;
}

QString StateError::typeName() const
{
    return u"StateError"_s;
}

HttpClientError::HttpClientError(QString message, int status)
    : Error(std::move(message))
    , m_status(status)
{}

QString HttpClientError::typeName() const
{
    return u"HttpClientError"_s;
}

} // namespace dazz
