#pragma once

#include "utils/error.h"

namespace dazz {

// A failure of the sync client: a download, an upload attempt, a bad schema.
class SyncError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// An operation asked in a state that does not allow it.
class StateError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// An HTTP request answered with a failure status.
class HttpClientError : public Error
{
public:
    HttpClientError(QString message, int status);
    QString typeName() const override;

    int status() const { return m_status; }

private:
    int m_status;
};

} // namespace dazz
