#pragma once

#include <QFont>
#include <QRgb>
#include <QString>

class QPaintDevice;

namespace dazz {

// The family the bundled Bricolage Grotesque files (weights 400, 500, 700, 800) register.
inline constexpr char16_t kRecapFontFamily[] = u"Bricolage Grotesque";

// The recap picture's fixed colours; it never follows the theme.
inline constexpr QRgb kRecapBackground = 0xFFFBFAFC;
inline constexpr QRgb kRecapInk = 0xFF241A2B;
inline constexpr QRgb kRecapMutedInk = 0xFF6B6170;
inline constexpr QRgb kRecapAccent = 0xFFB8009A;

// A font of the picture: a pixel size, never hinted and never subpixel-antialiased, so the
// pixels do not depend on the screen. An empty family is the platform's default font.
QFont recapFont(const QString &family, int pixelSize, int weight, double letterSpacing = 0);

// The device every text of the picture is measured on: an image at ratio 1, so the layout
// is the same on every screen. UI thread.
QPaintDevice *recapMeasureDevice();

} // namespace dazz
