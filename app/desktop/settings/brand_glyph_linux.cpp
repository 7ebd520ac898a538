/*
 * Rasterises the SVG straight at the requested size, stretching it to the full rectangle; the
 * image is cleared first because a new QImage starts uninitialised.
 */
#include <QPainter>
#include <QSvgRenderer>

#include "desktop/settings/brand_glyph.h"

namespace dazz {

QImage brandGlyph(const QString &svgResource, QSize pixels)
{
    QSvgRenderer renderer(svgResource);
    if (!renderer.isValid() || pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), pixels));
    return image;
}

} // namespace dazz
