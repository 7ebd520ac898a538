#pragma once

#include <QColor>

#include "styles/app_theme.h"

namespace dazz {

// The kit check colour set of a theme's brightness, which the kit check and canvas sizes
// screens share.
struct KitCheckPalette
{
    QColor text;
    QColor secondaryText;
    QColor accent;
    QColor accentTint;

    static const KitCheckPalette &of(Brightness brightness);
    // The set of the applied theme. UI thread.
    static const KitCheckPalette &current();
};

} // namespace dazz
