#pragma once

#include <QColor>
#include <QImage>

#include "services/canvas_sizes/canvas_size.h"
#include "styles/canvas_sizes_colors.h"

namespace dazz {

// What a shading function gives for one tile point: how much of the dark canvas covers it
// and how dark its shade is, each 0 … 1.
struct DrillShade
{
    double cover = 0;
    double shade = 0;
};

// The two 64 × 64 shading tiles laid over flat cells so that they read as square or round
// drills: straight-alpha RGBA, the canvas colour scaled by the cover. Built once per run, on
// first use; UI thread.
class DrillTiles final
{
public:
    static constexpr int kSize = 64;

    static const DrillTiles &shared();

    const QImage &square() const { return m_square; }

    const QImage &round() const { return m_round; }

    const QImage &forShape(DrillShape shape) const
    {
        return shape == DrillShape::Round ? m_round : m_square;
    }

    // One tile of the shading function f over the pixel centres of −1 … 1.
    static QImage tile(DrillShade (*f)(double x, double y));
    static DrillShade squareAt(double x, double y);
    static DrillShade roundAt(double x, double y);
    // Smooth step from a to b.
    static double step(double a, double b, double x);

private:
    DrillTiles();

    QImage m_square;
    QImage m_round;
};

} // namespace dazz
