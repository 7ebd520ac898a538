#pragma once

#include <QColor>
#include <QString>

#include "styles/kit_check_palette.h"

namespace dazz {

// The dark canvas around and between the drills, and the surfaces over it.
inline constexpr QRgb kCanvasBackground = 0xFF0E0B10;
inline constexpr QRgb kCanvasMapDim = 0xB80E0B10;
inline constexpr QRgb kCanvasMapCropLine = 0x73FFFFFF;
inline constexpr QRgb kCanvasHalo = 0x99000000;
inline constexpr QRgb kCanvasBadge = 0xB8140E16;
inline constexpr QRgb kCanvasBar = 0xBD140E16;
inline constexpr QRgb kCanvasShade = 0xD10E0B10;
inline constexpr QRgb kCanvasTitle = 0xFFFFFFFF;
inline constexpr QRgb kCanvasShapeLine = 0xFFEDE8EF;
inline constexpr QRgb kCanvasKitNote = 0xFFD0C8D3;
inline constexpr QRgb kCanvasSelectedOptionText = 0xFF1B141D;
inline constexpr QRgb kCanvasVeil = 0x99000000;

// The colours of the canvas sizes controls: the kit check palette of the theme and the
// greys and marks of its brightness.
struct CanvasSizesColors
{
    KitCheckPalette palette;
    bool dark = false;

    // Of the applied theme. UI thread.
    static CanvasSizesColors current();

    QColor kitMark() const { return dark ? palette.accent : QColor::fromRgba(0xFFA30083); }

    QColor ring() const { return QColor::fromRgba(dark ? 0xFF9A9AA2 : 0xFF8A8A92); }

    // unselected chip borders, segment borders, disabled icons and the inactive track
    QColor quiet() const { return QColor::fromRgba(dark ? 0xFF55555C : 0xFFC9C9CF); }

    QColor segmentFill() const { return QColor::fromRgba(dark ? 0xFFE0E0E0 : 0xFF303133); }

    QColor segmentLabel() const { return QColor::fromRgba(dark ? 0xFF1E1E1E : 0xFFFFFFFF); }

    static QColor useFill() { return QColor::fromRgba(0xFFC8009F); }
};

// The style rules of the canvas sizes screens for a theme's brightness: the dark close-up
// chrome and the size controls, selected by dynamic properties (canvasText, canvasPart).
QString canvasSizesStyleRules(bool dark);

} // namespace dazz
