#pragma once

#include <QColor>

#include "styles/app_theme.h"

namespace dazz {

// The kit check colour set of a theme's brightness, which the kit check and canvas sizes
// screens share.
struct KitCheckPalette
{
    QColor text;
    QColor secondaryText; // secondary text, notes, status lines, neutral icons
    QColor accent;
    QColor accentTint; // a strong result's band, the toolbar button, the editor's hint
    QColor background;
    QColor surface;    // header, cards, tiles, footer; text on accent buttons
    QColor subtleFill; // picture placeholders, note boxes
    QColor border;
    QColor cautionTint; // a possible result's band
    QColor caution;     // a possible result's icon
    QColor neutralTint; // the band of a result without a match

    static const KitCheckPalette &of(Brightness brightness);
    // The set of the applied theme. UI thread.
    static const KitCheckPalette &current();
};

} // namespace dazz
