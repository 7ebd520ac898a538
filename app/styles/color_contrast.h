#pragma once

#include <initializer_list>

#include <QColor>

namespace dazz {

// WCAG relative luminance of an opaque colour, 0 (black) to 1 (white).
double relativeLuminance(const QColor &color);

// WCAG contrast ratio of two opaque colours, 1 to 21; the order does not matter.
double contrastRatio(const QColor &a, const QColor &b);

// `color` with its lightness moved away from the backgrounds until it reaches `ratio` against
// each of them; hue and saturation stay. Unchanged when it already does.
QColor readableOn(const QColor &color, std::initializer_list<QColor> backgrounds, double ratio);

} // namespace dazz
