#pragma once

#include <QAbstractAnimation>
#include <QObject>

namespace dazz {

// Ticks once per animation frame while running, with the milliseconds since its start; Qt's
// animation timer drives it, so tests step it with their own QAnimationDriver.
class FrameClock final : public QAbstractAnimation
{
    Q_OBJECT

public:
    using QAbstractAnimation::QAbstractAnimation;

    int duration() const override { return -1; }

Q_SIGNALS:
    void ticked(int elapsedMs);

protected:
    void updateCurrentTime(int currentTime) override;
};

// The twinkle time of the sparkling drills in seconds: runs with a frame clock and, after a
// stop and a new start, goes on from where it stopped. UI thread.
class TwinkleClock final : public QObject
{
    Q_OBJECT

public:
    explicit TwinkleClock(QObject *parent = nullptr);

    double time() const { return m_time; }

    bool isRunning() const;
    void setRunning(bool running);

Q_SIGNALS:
    void timeChanged();

private:
    FrameClock *m_clock;
    double m_timeRun = 0; // before the last stop
    double m_time = 0;
};

} // namespace dazz
