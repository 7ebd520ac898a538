#pragma once

#include <functional>
#include <ostream>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "engine/value.h"

namespace dazz::engine {

inline void PrintTo(const Value &value, std::ostream *out)
{
    *out << toDebugString(value);
}

} // namespace dazz::engine

namespace dazz::test {

// Runs the event loop until `done` holds; false when it does not within the guard time.
// Deliveries and frames come from the event loop, so this waits for events, not for time.
inline bool waitUntil(const std::function<bool()> &done)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    guard.start(10000);
    loop.exec();
    return done();
}

// Handles whatever is queued now, and what that queues in turn, a bounded number of rounds.
inline void processQueuedEvents()
{
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Collects Qt's log lines (the engine logs through Qt) while it lives.
class QtLogCapture
{
public:
    QtLogCapture()
        : m_previous(qInstallMessageHandler(&QtLogCapture::handle))
    {
        lines().clear();
    }

    ~QtLogCapture() { qInstallMessageHandler(m_previous); }

    QtLogCapture(const QtLogCapture &) = delete;
    QtLogCapture &operator=(const QtLogCapture &) = delete;

    QString joined() const { return lines().join(u'\n'); }

private:
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        lines().append(message);
    }

    QtMessageHandler m_previous;
};

} // namespace dazz::test
