#pragma once

#include <QColor>

class QWidget;

namespace dazz {

// The dark screens that show one picture (the gallery, the crop page): the same in both
// themes, since a photo reads best on black.
inline constexpr QRgb kViewerBackground = 0xFF000000;
inline constexpr QRgb kViewerText = 0xFFFFFFFF;
inline constexpr QRgb kViewerBusyVeil = 0x4D808080; // grey at 30 %
inline constexpr QRgb kViewerDelete = 0xFFE53935;   // the gallery menu's delete entry
inline constexpr QRgb kCropBackground = 0xFF121214;
inline constexpr QRgb kCropHint = 0xFFE6E6EA;
inline constexpr QRgb kCropHandle = 0xFFFFFFFF;
inline constexpr QRgb kCropLine = 0xB3FFFFFF;        // white at 70 %
inline constexpr QRgb kCropVeilPressed = 0x66000000; // black at 40 %
inline constexpr QRgb kCropVeil = 0x9E000000;        // black at 62 %

// The text of `widget` in the viewer's white (or `colour`), over the app's style sheet.
void useViewerText(QWidget *widget, QRgb colour = kViewerText);
// A round icon button of the viewer's bar: clear on the black, lit faintly under the pointer.
void useViewerBarButton(QWidget *button);

} // namespace dazz
