/*
 * Turns a release velocity into frame offsets: start keeps the speed and unit direction, and
 * handleTick hands the step the distance gained since the previous tick.
 */
#include "desktop/canvas_sizes/view_glide.h"

#include <cmath>

#include "desktop/canvas_sizes/frame_clock.h"

namespace dazz {

ViewGlide::ViewGlide(QObject *parent)
    : QObject(parent)
    , m_clock(new FrameClock(this))
{
    connect(m_clock, &FrameClock::ticked, this, &ViewGlide::handleTick);
}

void ViewGlide::start(QPointF velocity, Step step)
{
    stop();
    const double speed = std::hypot(velocity.x(), velocity.y());
    // The minimum also keeps a zero speed out of the division below.
    if (speed < kMinimumSpeed || !step)
        return;
    m_speed = speed;
    m_direction = velocity / speed;
    m_travelled = 0;
    m_step = std::move(step);
    m_clock->start();
}

bool ViewGlide::stop()
{
    if (!isRunning())
        return false;
    m_clock->stop();
    m_step = nullptr;
    return true;
}

bool ViewGlide::isRunning() const
{
    return m_clock->state() == QAbstractAnimation::Running;
}

double ViewGlide::distanceAt(double v0, double seconds)
{
    // Integral of the decaying speed: 1000 px/s covers about 126 px in 0.2 s and tends to 200 px.
    return v0 / kDecay * (1 - std::exp(-kDecay * seconds));
}

void ViewGlide::handleTick(int elapsedMs)
{
    const double t = elapsedMs / 1000.0;
    const double x = distanceAt(m_speed, t);
    const QPointF offset = m_direction * (x - m_travelled);
    m_travelled = x;
    // a copy: the step may stop this glide and drop the stored one
    const Step step = m_step;
    // A zero offset skips the step, whose false answer would end the glide.
    if (!offset.isNull() && step && !step(offset)) {
        stop();
        return;
    }
    if (m_speed * std::exp(-kDecay * t) < kRestSpeed)
        stop();
}

} // namespace dazz
