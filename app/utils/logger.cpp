#include "utils/logger.h"

#include <cstdio>

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace dazz {
namespace {

QMutex &sinkMutex()
{
    static QMutex mutex;
    return mutex;
}

Logger::Sink &currentSink()
{
    static Logger::Sink sink;
    return sink;
}

// Only a developer's Debug build prints. Every build users run is built with NDEBUG
// (RelWithDebInfo, which scripts/run.sh and the update package ship, and Release) and prints
// nothing at any level.
#ifndef NDEBUG
const char *levelTag(LogLevel level)
{
    switch (level) {
    case LogLevel::Error:
        return "E";
    case LogLevel::Warning:
        return "W";
    case LogLevel::Info:
        return "I";
    case LogLevel::Trace:
        return "T";
    }
    return "?";
}
#endif

void printToConsole(LogLevel level, const QString &message)
{
#ifdef NDEBUG
    Q_UNUSED(level);
    Q_UNUSED(message);
#else
    // trace lines (every request, every auth change) only for whoever asks: DAZZ_LOG_TRACE=1
    static const bool traceWanted = qEnvironmentVariableIntValue("DAZZ_LOG_TRACE") != 0;
    if (level == LogLevel::Trace && !traceWanted)
        return;
    std::fprintf(stderr, "[%s] %s\n", levelTag(level), message.toUtf8().constData());
#endif
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    switch (type) {
    case QtDebugMsg:
        logger().trace(message);
        break;
    case QtInfoMsg:
        logger().info(message);
        break;
    case QtWarningMsg:
        logger().warning(message);
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        logger().error(message);
        break;
    }
}

} // namespace

void Logger::log(LogLevel level, const QString &message) const
{
    Sink sink;
    {
        const QMutexLocker lock(&sinkMutex());
        sink = currentSink();
    }
    if (sink)
        sink(level, message);
    else
        printToConsole(level, message);
}

Logger::Sink Logger::setSink(Sink sink)
{
    const QMutexLocker lock(&sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}

Logger &logger()
{
    static Logger instance;
    return instance;
}

void forwardQtMessagesToLogger()
{
    qInstallMessageHandler(qtMessageHandler);
}

} // namespace dazz
