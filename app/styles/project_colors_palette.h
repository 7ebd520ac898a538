#pragma once

#include <array>

#include <QColor>

#include "styles/app_theme.h"

namespace dazz {

// The colour set every kit colour screen draws with (the colours pane, the colour sheet, the
// leftovers and spares pages), one for each theme brightness.
struct ProjectColorsPalette
{
    QColor text;
    QColor secondaryText;
    QColor divider;
    QColor fill;
    QColor outline;
    QColor swatchBorder;
    QColor sheet;
    QColor highlight;
    QColor spares;
    QColor sparesBackground;
    QColor issue;
    QColor issueBackground;
    QColor covered;
    QColor coveredBackground;
    QColor sectionBand; // the section band when the caller gives none

    static const ProjectColorsPalette &of(Brightness brightness);
    // The orange mark of a flagged colour's tile, in both themes.
    static QColor flagMark();
    // The set of the applied theme: only the theme's brightness counts. UI thread.
    static const ProjectColorsPalette &current();
};

// The standard material-design palette, its main colours (rows) by shade 50 to 900 (columns),
// as ARGB; the custom colour dialog picks from it.
inline constexpr int kMaterialShades = 10;
using MaterialSwatchRow = std::array<unsigned int, kMaterialShades>;
const std::array<MaterialSwatchRow, 19> &materialPalette();
// What the palette marks when no colour was chosen.
inline constexpr unsigned int kDefaultPickedColor = 0xFF443A49;

} // namespace dazz
