#pragma once

#include <functional>

#include <QString>

namespace dazz {

enum class LogLevel
{
    Error,
    Warning,
    Info,
    Trace,
};

// The application-wide console logger. Any thread; prints nothing in release builds.
// Messages never carry tokens, passwords, presigned addresses or e-mail addresses.
class Logger final
{
public:
    using Sink = std::function<void(LogLevel, const QString &)>;

    void error(const QString &message) const { log(LogLevel::Error, message); }

    void warning(const QString &message) const { log(LogLevel::Warning, message); }

    void info(const QString &message) const { log(LogLevel::Info, message); }

    void trace(const QString &message) const { log(LogLevel::Trace, message); }

    void log(LogLevel level, const QString &message) const;

    // Replaces where messages go (tests capture them); returns the previous sink.
    // An empty sink restores the console.
    Sink setSink(Sink sink);
};

Logger &logger();

// Routes Qt's own warnings and messages through the logger.
void forwardQtMessagesToLogger();

} // namespace dazz
