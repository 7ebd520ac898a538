/*
 * Swaps the logger's sink for one that stores each message with its level under a mutex, hands out
 * copies filtered by level or complete, and puts the earlier sink back on destruction.
 */
#include "log_capture.h"

namespace dazz::test {

LogCapture::LogCapture()
{
    m_previous = logger().setSink([this](LogLevel level, const QString &message) {
        const std::lock_guard lock(m_mutex);
        m_entries.emplace_back(level, message);
    });
}

LogCapture::~LogCapture()
{
    // Nested captures must end in reverse order of creation, since each restores the sink it
    // found.
    logger().setSink(std::move(m_previous));
}

void LogCapture::clear()
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
}

QStringList LogCapture::lines(LogLevel level) const
{
    const std::lock_guard lock(m_mutex);
    QStringList result;
    for (const auto &[entryLevel, message] : m_entries) {
        if (entryLevel == level)
            result.append(message);
    }
    return result;
}

QStringList LogCapture::all() const
{
    const std::lock_guard lock(m_mutex);
    QStringList result;
    for (const auto &entry : m_entries)
        result.append(entry.second);
    return result;
}

} // namespace dazz::test
