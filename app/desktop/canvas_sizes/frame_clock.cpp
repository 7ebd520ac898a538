/*
 * Forwards the animation's current time as a signal and sums it over several runs into one twinkle
 * time.
 */
#include "desktop/canvas_sizes/frame_clock.h"

namespace dazz {

void FrameClock::updateCurrentTime(int currentTime)
{
    Q_EMIT ticked(currentTime);
}

TwinkleClock::TwinkleClock(QObject *parent)
    : QObject(parent)
    , m_clock(new FrameClock(this))
{
    connect(m_clock, &FrameClock::ticked, this, [this](int elapsedMs) {
        m_time = m_timeRun + elapsedMs / 1000.0;
        Q_EMIT timeChanged();
    });
}

bool TwinkleClock::isRunning() const
{
    return m_clock->state() == QAbstractAnimation::Running;
}

void TwinkleClock::setRunning(bool running)
{
    if (running == isRunning())
        return;
    if (running) {
        m_clock->start();
        return;
    }
    // Kept before the stop, since the clock counts from 0 again: 3 s here plus 500 ms give 3.5.
    m_timeRun = m_time;
    m_clock->stop();
}

} // namespace dazz
