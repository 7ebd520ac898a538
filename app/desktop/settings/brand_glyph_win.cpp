#include <QImage>

#include "desktop/settings/brand_glyph.h"

using namespace Qt::StringLiterals;

namespace dazz {

// No SVG module on Windows: the glyph comes from its 128 px drawing, which is larger than any
// size the settings page asks for, so scaling it down keeps the edges smooth.
QImage brandGlyph(const QString &svgResource, QSize pixels)
{
    QString png = svgResource;
    if (png.endsWith(u".svg"_s))
        png.replace(png.size() - 4, 4, u".png"_s);
    const QImage drawing(png);
    if (drawing.isNull() || pixels.isEmpty())
        return {};
    return drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace dazz
