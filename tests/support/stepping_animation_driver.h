#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QVariantAnimation>

namespace dazz::test {

// Drives every Qt animation of the test by hand: step() moves time on and delivers one frame.
class SteppingAnimationDriver final : public QAnimationDriver
{
public:
    SteppingAnimationDriver()
    {
        install();
        // Qt's timer counts its first tick from its own creation in real time; one warm-up
        // animation moves its last tick up to now, so later steps count only what they step
        QVariantAnimation warmUp;
        warmUp.setDuration(1000);
        warmUp.start();
        step(0);
        step(0);
        warmUp.stop();
        step(0);
    }

    ~SteppingAnimationDriver() override { uninstall(); }

    void step(int ms)
    {
        // animations that were just started register on the next event loop pass
        QCoreApplication::processEvents();
        m_total += ms;
        advance();
    }

    // Qt's animation timer counts from the driver's start
    qint64 elapsed() const override { return m_total - m_startedAt; }

protected:
    void start() override
    {
        m_startedAt = m_total;
        QAnimationDriver::start();
    }

private:
    qint64 m_total = 0;
    qint64 m_startedAt = 0;
};

} // namespace dazz::test
