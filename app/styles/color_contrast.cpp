/*
 * Measures the contrast between colours and shifts a colour's lightness until it reads on given
 * backgrounds. Channels are linearised, weighted into a luminance and compared as a ratio; the
 * search repeats this for each candidate.
 */
#include "styles/color_contrast.h"

#include <algorithm>
#include <cmath>

namespace dazz {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double worstRatio(const QColor &color, std::initializer_list<QColor> backgrounds)
{
    // 21 is the highest possible ratio, so an empty list counts as readable.
    double worst = 21.0;
    for (const QColor &background : backgrounds)
        worst = std::min(worst, contrastRatio(color, background));
    return worst;
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF())
           + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 keeps black from dividing by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &color, std::initializer_list<QColor> backgrounds, double ratio)
{
    if (worstRatio(color, backgrounds) >= ratio)
        return color;
    // away from the brightest background's side: darker on light surfaces, lighter on dark ones
    double brightest = 0;
    for (const QColor &background : backgrounds)
        brightest = std::max(brightest, relativeLuminance(background));
    // Near luminance 0.18 black and white contrast equally; above it, darkening has more room.
    const bool darken = brightest > 0.18;
    const QColor hsl = color.toHsl();
    // greys have no hue (-1)
    const float hue = std::max(0.0F, hsl.hslHueF());
    const float saturation = hsl.hslSaturationF();
    double lightness = hsl.lightnessF();
    QColor candidate = color;
    // 256 steps of 1/255 cross the whole lightness range; an unreachable ratio ends at the last
    // candidate.
    for (int step = 0; step < 256 && worstRatio(candidate, backgrounds) < ratio; ++step) {
        lightness = std::clamp(lightness + (darken ? -1.0 : 1.0) / 255.0, 0.0, 1.0);
        candidate = QColor::fromHslF(hue, saturation, float(lightness)).toRgb();
    }
    return candidate;
}

} // namespace dazz
