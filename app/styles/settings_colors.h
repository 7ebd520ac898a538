#pragma once

#include <QColor>

#include "styles/app_theme.h"

namespace dazz {

// The fixed colours of the settings screens, which the account and export pages share.
QColor settingsIconColor(Brightness brightness);
QColor settingsPageBackground(Brightness brightness);
QColor settingsTileColor(Brightness brightness);

// The theme's roles with the toolkit's fallbacks: on-surface-variant (else on-surface),
// outline and outline-variant (else on-background).
QColor mutedOf(const AppTheme &theme);
QColor outlineOf(const AppTheme &theme);
QColor outlineVariantOf(const AppTheme &theme);

// The accent of the currency picker and the older-kits dialog: pink on dark, the theme's
// primary on light.
QColor currencyAccentOf(const AppTheme &theme);

// The older-kits dialog's two choices: the filled keep button and the outlined follow one.
struct OlderKitsColors
{
    QColor keepFill;
    QColor keepText;
    QColor followBorder;
};

OlderKitsColors olderKitsColors(Brightness brightness);

} // namespace dazz
