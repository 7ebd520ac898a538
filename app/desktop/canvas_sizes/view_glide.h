#pragma once

#include <functional>

#include <QObject>
#include <QPointF>

namespace dazz {

class FrameClock;

// The fling that keeps a released drag moving: the speed decays as v0·e^(−5t) and the glide
// ends below 20 px/s, or on the frame a step no longer moves the view. One per page state,
// shared by its panes; UI thread.
class ViewGlide final : public QObject
{
    Q_OBJECT

public:
    // Answers whether the view changed.
    using Step = std::function<bool(QPointF offset)>;

    static constexpr double kMinimumSpeed = 50; // logical pixels per second
    static constexpr double kRestSpeed = 20;
    static constexpr double kDecay = 5; // per second

    explicit ViewGlide(QObject *parent = nullptr);

    // Starts gliding at `velocity` (logical pixels per second) unless it is too slow; stops
    // any running glide first.
    void start(QPointF velocity, Step step);
    // Answers whether a glide was running.
    bool stop();

    bool isRunning() const;

    // The distance a glide of speed v0 has run after t seconds.
    static double distanceAt(double v0, double seconds);

private:
    void handleTick(int elapsedMs);

    FrameClock *m_clock;
    QPointF m_direction;
    double m_speed = 0;
    double m_travelled = 0;
    Step m_step;
};

} // namespace dazz
