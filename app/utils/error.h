#pragma once

#include <chrono>
#include <exception>

#include <QByteArray>
#include <QString>

namespace dazz {

// Base of every failure the app throws: I/O, database, network, corrupt data.
// Prints as its class name, a colon and the message.
class Error : public std::exception
{
public:
    explicit Error(QString message);

    const QString &message() const { return m_message; }

    virtual QString typeName() const;
    QString toString() const;
    const char *what() const noexcept override;

private:
    QString m_message;
    mutable QByteArray m_what;
};

// A task or request that did not finish before its total deadline.
class TimeoutError : public Error
{
public:
    TimeoutError(const QString &what, std::chrono::milliseconds limit);
    QString typeName() const override;

    std::chrono::milliseconds limit() const { return m_limit; }

private:
    std::chrono::milliseconds m_limit;
};

// Text form of any exception for logs: our errors as toString(), others by what().
QString describeException(const std::exception &e);

} // namespace dazz
