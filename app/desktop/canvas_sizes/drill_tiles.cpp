/*
 * Builds the two shading tiles by sampling a shading function over a square from −1 to 1 and
 * packing its cover and shade into straight-alpha pixels. shared() makes them on first use, and
 * later calls return the same object.
 */
#include "desktop/canvas_sizes/drill_tiles.h"

#include <algorithm>
#include <cmath>

namespace dazz {

namespace {

int roundedByte(double value)
{
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
}

} // namespace

const DrillTiles &DrillTiles::shared()
{
    static const DrillTiles tiles;
    return tiles;
}

DrillTiles::DrillTiles()
    : m_square(tile(&DrillTiles::squareAt))
    , m_round(tile(&DrillTiles::roundAt))
{}

QImage DrillTiles::tile(DrillShade (*f)(double x, double y))
{
    QImage image(kSize, kSize, QImage::Format_RGBA8888);
    for (int i = 0; i < kSize; ++i) {
        const double y = (i + 0.5) / kSize * 2 - 1;
        uchar *row = image.scanLine(i);
        for (int j = 0; j < kSize; ++j) {
            const double x = (j + 0.5) / kSize * 2 - 1;
            const DrillShade s = f(x, y);
            uchar *pixel = row + j * 4;
            pixel[0] = static_cast<uchar>(roundedByte(s.cover * qRed(kCanvasBackground)));
            pixel[1] = static_cast<uchar>(roundedByte(s.cover * qGreen(kCanvasBackground)));
            pixel[2] = static_cast<uchar>(roundedByte(s.cover * qBlue(kCanvasBackground)));
            // The shade acts only on the part the canvas leaves uncovered. Cover 0.78 with shade
            // 0.16 gives 0.16 × 0.22 + 0.78 = 0.815, stored as 208.
            pixel[3] = static_cast<uchar>(roundedByte((s.shade * (1 - s.cover) + s.cover) * 255));
        }
    }
    return image;
}

DrillShade DrillTiles::squareAt(double x, double y)
{
    const double m = std::max(std::abs(x), std::abs(y));
    return {0, step(0.8, 0.88, m) * 0.2};
}

DrillShade DrillTiles::roundAt(double x, double y)
{
    const double r = std::sqrt(x * x + y * y);
    return {step(0.86, 0.94, r) * 0.78, std::clamp(0.22 * r - 0.06, 0.0, 1.0)};
}

// Holds 0 below a and 1 above b, and is level at both ends; a must differ from b.
double DrillTiles::step(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

} // namespace dazz
