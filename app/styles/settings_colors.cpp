/*
 * Picks colours for the settings screens, either fixed ones by brightness or roles of the scheme,
 * where a role whose QColor is not valid gives way to another. Results depend on the arguments
 * alone and are returned by value, so a screen has to ask again after the theme changes.
 */
#include "styles/settings_colors.h"

namespace dazz {

namespace {

bool isDark(Brightness brightness)
{
    return brightness == Brightness::Dark;
}

} // namespace

QColor settingsIconColor(Brightness brightness)
{
    // the neutral grey palette's shades 400 and 700
    return isDark(brightness) ? QColor(0xBDBDBD) : QColor(0x616161);
}

QColor settingsPageBackground(Brightness brightness)
{
    return isDark(brightness) ? QColor(0x121212) : QColor(0xF5F5F5);
}

QColor settingsTileColor(Brightness brightness)
{
    return isDark(brightness) ? QColor(0x1E1E1E) : QColor(Qt::white);
}

QColor mutedOf(const AppTheme &theme)
{
    return theme.colors.onSurfaceVariant.isValid() ? theme.colors.onSurfaceVariant
                                                   : theme.colors.onSurface;
}

QColor outlineOf(const AppTheme &theme)
{
    return theme.colors.outline.isValid() ? theme.colors.outline : theme.colors.onBackground;
}

QColor outlineVariantOf(const AppTheme &theme)
{
    return theme.colors.outlineVariant.isValid() ? theme.colors.outlineVariant
                                                 : theme.colors.onBackground;
}

QColor currencyAccentOf(const AppTheme &theme)
{
    return isDark(theme.colors.brightness) ? QColor(0xFF79C6) : theme.colors.primary;
}

OlderKitsColors olderKitsColors(Brightness brightness)
{
    // The dark border is white at alpha 61 of 255, about 24 %, so it blends with what lies under
    // it; the light one is opaque.
    if (isDark(brightness))
        return {QColor(0xFF79C6), QColor(Qt::black), QColor(255, 255, 255, 61)};
    return {QColor(0xA3007F), QColor(Qt::white), QColor(0xD6D6DA)};
}

} // namespace dazz
