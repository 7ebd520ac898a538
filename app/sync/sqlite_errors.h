#pragma once

#include "utils/error.h"

namespace dazz {

// A statement SQLite refused or failed, with SQLite's extended result code.
class SqliteError : public Error
{
public:
    SqliteError(QString message, int code);
    QString typeName() const override;

    int code() const { return m_code; }

private:
    int m_code;
};

// A statement asked of a database whose connection pool has been closed.
class ClosedPoolError : public SqliteError
{
public:
    ClosedPoolError();
    QString typeName() const override;
};

} // namespace dazz
