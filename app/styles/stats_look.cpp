/*
 * Builds the look of the statistics screens as plain values. Two fixed tables are the base:
 * phone() returns one by brightness, and computer() starts from the same table and overwrites the
 * page, card, text and line colours with the theme's. A field that computer() does not assign
 * keeps its phone value, as the chart colours do. The result is a copy and does not follow a later
 * theme change.
 */
#include "styles/stats_look.h"

#include "styles/theme_applier.h"

namespace dazz {

namespace {

// Keeps the alpha in the top byte, which the QColor(QRgb) constructor would drop: 0x38547281 gives
// alpha 56 of 255, about 22 %.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

StatsLook lightTable()
{
    StatsLook look;
    look.background = argb(0xFFF6F4F7);
    look.surface = argb(0xFFFFFFFF);
    look.text = argb(0xFF303133);
    look.mutedText = argb(0xFF616161);
    look.line = argb(0xFFECE8EE);
    look.cardShadows = {{argb(0x38547281), QPointF(0, 1), 3, 0}};
    look.accent = argb(0xFFB8009A);
    look.onAccent = argb(0xFFFFFFFF);
    look.link = argb(0xFFB8009A);
    look.track = argb(0xFFF1EDF3);
    look.chartStrong = argb(0xFFEC00BE);
    look.chartSoft = argb(0xFFF7B6EA);
    look.chartDeep = argb(0xFF5B2470);
    look.chartGrey = argb(0xFFA3A3AB);
    look.estimateBackground = argb(0xFFFBEAF7);
    look.estimateText = argb(0xFF8A0074);
    look.estimateNote = argb(0xFF5B4A57);
    return look;
}

StatsLook darkTable()
{
    StatsLook look;
    look.background = argb(0xFF121212);
    look.surface = argb(0xFF1E1E1E);
    look.text = argb(0xFFE0E0E0);
    look.mutedText = argb(0xFFB0B0B0);
    look.line = argb(0xFF2E2E2E);
    look.cardShadows = {{argb(0x80000000), QPointF(0, 1), 2, 0}};
    look.accent = argb(0xFFF54BC7);
    look.onAccent = argb(0xFF121212);
    look.link = argb(0xFFFF79C6);
    look.track = argb(0xFF2A2A2A);
    look.chartStrong = argb(0xFFF54BC7);
    look.chartSoft = argb(0xFF7C2F6B);
    look.chartDeep = argb(0xFFD6B3E6);
    look.chartGrey = argb(0xFF6C6C74);
    look.estimateBackground = argb(0xFF34202F);
    look.estimateText = argb(0xFFFF79C6);
    look.estimateNote = argb(0xFFC9B8C4);
    return look;
}

} // namespace

StatsLook StatsLook::phone(Brightness brightness)
{
    return brightness == Brightness::Dark ? darkTable() : lightTable();
}

StatsLook StatsLook::computer(const AppTheme &theme)
{
    // the scheme always carries its containers and variants (the theme fills the toolkit's
    // fallbacks in), so they are taken as they are
    const ColorScheme &c = theme.colors;
    StatsLook look = phone(c.brightness);
    look.forComputer = true;
    look.background = theme.pageBackground;
    look.surface = c.surfaceContainer;
    look.text = c.onSurface;
    look.mutedText = c.onSurfaceVariant;
    look.line = theme.divider;
    look.outline = c.outlineVariant;
    look.cardRadius = 8;
    // The phone table brought a shadow along; here the outline set above marks the card's edge
    // instead.
    look.cardShadows = {};
    return look;
}

StatsLook StatsLook::computer()
{
    return computer(appliedTheme());
}

} // namespace dazz
