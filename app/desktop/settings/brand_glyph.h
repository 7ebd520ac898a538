#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace dazz {

// The shape of a brand glyph from the resources (`:/assets/images/<name>.svg`), filling
// `pixels` on a transparent ground; the caller colours it. Drawn from the SVG where Qt's SVG
// module is built, else from the PNG drawing of it beside it. A null image when the resource is
// missing or unreadable.
QImage brandGlyph(const QString &svgResource, QSize pixels);

} // namespace dazz
