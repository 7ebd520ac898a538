#include "desktop/canvas_sizes/tilt_light.h"

namespace dazz {

namespace {

// The pointer's offset from the centre, in surface heights, maps onto the light's range so
// that the centre of the surface lights the drills from straight above.
constexpr QPointF kNeutral(0, 0.1);
constexpr double kReach = 0.5777777777777778;
constexpr QPointF kLowest(-0.3, -0.45);
constexpr double kSpan = 0.9;

} // namespace

void TiltLight::follow(QPointF pointer, QSizeF surface)
{
    if (surface.height() <= 0)
        return;
    const QPointF centre(surface.width() / 2, surface.height() / 2);
    const QPointF d = (pointer - centre) / surface.height();
    const QPointF p = kNeutral + (d - kNeutral) / kReach;
    set((p - kLowest) / kSpan);
}

void TiltLight::rest()
{
    set(QPointF(0, 0));
}

void TiltLight::set(QPointF value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

} // namespace dazz
