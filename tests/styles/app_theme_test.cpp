/*
 * Pins the colours of the light and dark base themes, then those of the desktop theme derived from
 * each. The derived theme is checked from two sides: a table of palette values says which roles
 * are replaced, and a comparison with the base says which must come through unchanged. A new or
 * changed palette colour therefore needs its table row updated, and a role moved from kept to
 * replaced needs both tests changed.
 */
#include "styles/app_theme.h"

#include <gmock/gmock.h>

#include "styles/desktop_theme.h"

using namespace dazz;

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QColor, which is Qt's own when Qt is built with one.
QT_BEGIN_NAMESPACE
// readable colours in failure messages
void PrintTo(const QColor &color, std::ostream *out);

// HexArgb puts the alpha into the text; without it two colours that differ only in opacity would
// print alike.
void PrintTo(const QColor &color, std::ostream *out)
{
    *out << color.name(QColor::HexArgb).toStdString();
}

QT_END_NAMESPACE

namespace {

QColor argb(QRgb value)
{
    // The QColor constructor that takes a QRgb ignores alpha and makes the colour opaque; fromRgba
    // keeps it.
    return QColor::fromRgba(value);
}

TEST(AppThemeTest, BaseThemesCarryTheirColourRoles)
{
    const AppTheme &light = appThemeLight();
    const AppTheme &dark = appThemeDark();
    EXPECT_EQ(light.colors.brightness, Brightness::Light);
    EXPECT_EQ(dark.colors.brightness, Brightness::Dark);
    EXPECT_EQ(light.colors.primary, argb(0xFFEC00BE));
    EXPECT_EQ(light.colors.secondary, argb(0xFFEC00BE));
    EXPECT_EQ(dark.colors.primary, argb(0xFFF54BC7));
    EXPECT_EQ(light.colors.error, argb(0xFFFF5252));
    EXPECT_EQ(dark.colors.error, argb(0xFFFF5252));
    EXPECT_EQ(dark.colors.surface, argb(0xFF1E1E1E));
    EXPECT_EQ(dark.colors.background, argb(0xFF121212));
    EXPECT_EQ(dark.colors.inversePrimary, argb(0xFFEC00BE));
    EXPECT_FALSE(light.colors.inversePrimary.has_value());
    // disabled buttons: light text grey 300 on grey 500, dark grey 600 on grey 800
    EXPECT_EQ(light.elevatedButton.disabledForeground, argb(0xFFE0E0E0));
    EXPECT_EQ(light.elevatedButton.disabledBackground, argb(0xFF9E9E9E));
    EXPECT_EQ(dark.elevatedButton.disabledForeground, argb(0xFF757575));
    EXPECT_EQ(dark.elevatedButton.disabledBackground, argb(0xFF424242));
    EXPECT_EQ(light.text.headlineMedium.color, argb(0xFF848485));
    EXPECT_EQ(dark.text.titleMedium.color, argb(0xFFE0E0E0));
    EXPECT_EQ(dark.text.bodySmall.color, argb(0xFFB0B0B0));
    EXPECT_EQ(light.text.headlineSmall.pixelSize, 20);
    // 26 of 255 is about 10 percent opacity.
    EXPECT_EQ(light.progressTrack.alpha(), 26);
}

TEST(DesktopThemeTest, EachBrightnessTakesItsPaletteColumn)
{
    struct Case
    {
        const AppTheme *base;
        // The rows below fill these by position, and all have the same type, so a swapped pair
        // still compiles and shows up only as a failed comparison.
        QRgb background, sidebar, panel, raised, selected, divider, border, text, secondary, muted;
    };

    const std::vector<Case> cases{
        {&appThemeDark(),
         0xFF0A0A0B,
         0xFF121216,
         0xFF15151A,
         0xFF1A1A20,
         0xFF2C2C34,
         0xFF1C1C22,
         0xFF26262D,
         0xFFF2F2F4,
         0xFFA5A5AE,
         0xFF6E6E77},
        {&appThemeLight(),
         0xFFF7F7F9,
         0xFFEFEFF3,
         0xFFFFFFFF,
         0xFFFFFFFF,
         0xFFE3E3E9,
         0xFFE6E6EA,
         0xFFD9D9DF,
         0xFF1A1A1F,
         0xFF5F5F68,
         0xFF8E8E97},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base == &appThemeDark() ? "dark" : "light");
        const AppTheme theme = desktopThemeFrom(*c.base);
        const ColorScheme &s = theme.colors;
        // One column feeds several roles: the dark background 0xFF0A0A0B has to turn up in
        // surface, surfaceContainerLowest and pageBackground alike.
        EXPECT_EQ(s.surface, argb(c.background));
        EXPECT_EQ(s.surfaceContainerLowest, argb(c.background));
        EXPECT_EQ(theme.pageBackground, argb(c.background));
        EXPECT_EQ(s.surfaceContainerLow, argb(c.sidebar));
        EXPECT_EQ(s.surfaceContainer, argb(c.panel));
        EXPECT_EQ(theme.canvas, argb(c.panel));
        EXPECT_EQ(theme.input.fill, argb(c.panel));
        EXPECT_EQ(theme.popupMenu.background, argb(c.panel));
        EXPECT_EQ(theme.segmentedButton->unselectedFill, argb(c.panel));
        // In the light row panel and raised are both white, so only the dark row, 0xFF15151A
        // against 0xFF1A1A20, can show the two being mixed up.
        EXPECT_EQ(s.surfaceContainerHigh, argb(c.raised));
        EXPECT_EQ(s.surfaceContainerHighest, argb(c.selected));
        EXPECT_EQ(theme.segmentedButton->selectedFill, argb(c.selected));
        EXPECT_EQ(theme.divider, argb(c.divider));
        EXPECT_EQ(s.outlineVariant, argb(c.border));
        EXPECT_EQ(theme.popupMenu.border, argb(c.border));
        EXPECT_EQ(s.onSurface, argb(c.text));
        EXPECT_EQ(theme.popupMenu.text, argb(c.text));
        EXPECT_EQ(s.onSurfaceVariant, argb(c.secondary));
        EXPECT_EQ(theme.input.prefix, argb(c.secondary));
        EXPECT_EQ(theme.segmentedButton->unselectedText, argb(c.secondary));
        EXPECT_EQ(s.outline, argb(c.muted));
        EXPECT_EQ(theme.input.hint, argb(c.muted));
    }
}

TEST(DesktopThemeTest, KeepsTheBaseRolesItDoesNotReplace)
{
    for (const AppTheme *base : {&appThemeLight(), &appThemeDark()}) {
        const AppTheme theme = desktopThemeFrom(*base);
        EXPECT_EQ(theme.colors.brightness, base->colors.brightness);
        EXPECT_EQ(theme.colors.primary, base->colors.primary);
        EXPECT_EQ(theme.colors.error, base->colors.error);
        EXPECT_EQ(theme.colors.onPrimary, base->colors.onPrimary);
        // The background role stays the base's, 0xFF121212 in dark, even though pageBackground
        // takes the palette's 0xFF0A0A0B.
        EXPECT_EQ(theme.colors.background, base->colors.background);
        EXPECT_EQ(theme.colors.inversePrimary, base->colors.inversePrimary);
        EXPECT_EQ(theme.text, base->text);
        EXPECT_EQ(theme.elevatedButton, base->elevatedButton);
        // inputs: dense, filled, outlined, primary when focused, error colour in error
        EXPECT_TRUE(theme.input.dense);
        EXPECT_TRUE(theme.input.filled);
        EXPECT_TRUE(theme.input.outlined);
        EXPECT_EQ(theme.input.cornerRadius, 7);
        EXPECT_EQ(theme.input.focusedBorder, base->colors.primary);
        EXPECT_EQ(theme.input.errorBorder, base->colors.error);
        // Deriving from an already derived theme must change nothing, so no colour may be computed
        // in steps that add up, such as darkening the base's value.
        EXPECT_EQ(desktopThemeFrom(theme), theme);
        EXPECT_EQ(desktopThemeFrom(*base), theme);
    }
}

} // namespace
