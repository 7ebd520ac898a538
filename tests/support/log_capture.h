#pragma once

#include <mutex>
#include <vector>

#include <QString>
#include <QStringList>

#include "utils/logger.h"

namespace dazz::test {

// Collects what the logger receives while it lives; any thread may log meanwhile.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines(LogLevel level) const;

    QStringList errors() const { return lines(LogLevel::Error); }

    QStringList all() const;
    void clear();

private:
    std::vector<std::pair<LogLevel, QString>> m_entries;
    mutable std::mutex m_mutex; // workers log too
    Logger::Sink m_previous;
};

} // namespace dazz::test
