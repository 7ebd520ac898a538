#pragma once

#include <QPalette>
#include <QString>

#include "styles/app_theme.h"

class QApplication;

namespace dazz {

// The palette of a theme's colour roles, for the widgets the style sheet leaves alone.
QPalette paletteFrom(const AppTheme &theme);
// The one app style sheet: type scale, tones, buttons, inputs and surfaces, all from the
// theme's roles (the selectors are the properties of styles/style_properties.h).
QString styleSheetFrom(const AppTheme &theme);

// Shows every window in the desktop theme derived from `theme` on the Fusion style, so
// Windows and Linux look alike. UI thread; call again on every theme change.
void applyTheme(QApplication &app, const AppTheme &theme);

// The desktop theme last applied (the light one before the first call).
const AppTheme &appliedTheme();

} // namespace dazz
