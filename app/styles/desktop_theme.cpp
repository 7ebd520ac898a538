/*
 * Supplies the fixed dark and light colours of the desktop screens and lays them over a base
 * theme. desktopThemeFrom() picks the palette by the base's brightness, copies the base and
 * overwrites the roles the palette covers, so primary, error and the rest pass through. Edges and
 * message texts are then derived with readableOn() against the surfaces they appear on. The small
 * colour functions are independent of that path and depend on brightness at most.
 */
#include "styles/desktop_theme.h"

#include "styles/color_contrast.h"

namespace dazz {

namespace {

// WCAG AA: normal-size text, and the edges of controls
constexpr double kTextContrast = 4.5;
constexpr double kControlContrast = 3.0;

// Takes 0xAARRGGBB and keeps the alpha byte, so an opaque colour must be written with a leading
// FF.
QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Values go by position in the field order of DesktopPalette. All fields are QColor, so a swapped
// pair still compiles.
const DesktopPalette kDark{rgb(0xFF0A0A0B),
                           rgb(0xFF121216),
                           rgb(0xFF15151A),
                           rgb(0xFF1A1A20),
                           rgb(0xFF2C2C34),
                           rgb(0xFF1C1C22),
                           rgb(0xFF26262D),
                           rgb(0xFFF2F2F4),
                           rgb(0xFFA5A5AE),
                           rgb(0xFF6E6E77)};

const DesktopPalette kLight{rgb(0xFFF7F7F9),
                            rgb(0xFFEFEFF3),
                            rgb(0xFFFFFFFF),
                            rgb(0xFFFFFFFF),
                            rgb(0xFFE3E3E9),
                            rgb(0xFFE6E6EA),
                            rgb(0xFFD9D9DF),
                            rgb(0xFF1A1A1F),
                            rgb(0xFF5F5F68),
                            rgb(0xFF8E8E97)};

} // namespace

// The top byte is the opacity: 0x99 is 153 of 255, or 60 % black on dark, while 0x2E is 46 of 255,
// about 18 %, on light.
QColor popoverShadowColor(Brightness brightness)
{
    return rgb(brightness == Brightness::Dark ? 0x99000000 : 0x2E14141E);
}

QColor kitMatchBadgeColor()
{
    return rgb(0xFFC8009F);
}

QColor kitMatchBadgeTextColor()
{
    return rgb(0xFFFFFFFF);
}

QColor modalBarrierColor(Brightness brightness)
{
    return rgb(brightness == Brightness::Dark ? 0x99000000 : 0x66000000);
}

const DesktopPalette &desktopPalette(Brightness brightness)
{
    return brightness == Brightness::Dark ? kDark : kLight;
}

AppTheme desktopThemeFrom(const AppTheme &base)
{
    const DesktopPalette &p = desktopPalette(base.colors.brightness);
    AppTheme theme = base;

    // A reference into the copy, so later reads see the new values: the input border below starts
    // from the palette's muted text (0xFF6E6E77 in the dark set), not from the base's outline. The
    // outline must therefore be assigned before the input block.
    ColorScheme &c = theme.colors;
    c.surface = p.background;
    c.surfaceContainerLowest = p.background;
    c.surfaceContainerLow = p.sidebar;
    c.surfaceContainer = p.panel;
    c.surfaceContainerHigh = p.raised;
    c.surfaceContainerHighest = p.selected;
    c.outlineVariant = p.border;
    c.onSurface = p.text;
    c.onSurfaceVariant = p.secondaryText;
    c.outline = p.mutedText;

    theme.pageBackground = p.background;
    theme.canvas = p.panel;
    theme.divider = p.divider;
    theme.dividerThickness = 1;

    InputTheme &input = theme.input;
    input.outlined = true;
    input.dense = true;
    input.filled = true;
    input.fill = p.panel;
    input.contentPadding = 10;
    input.cornerRadius = 7;
    // the palette's border is for cards and dividers; a field's edge must stand out (3:1) from
    // its fill and from the card or sidebar it is on, so it takes the outline colour instead
    input.enabledBorder =
        readableOn(c.outline, {p.panel, p.background, p.sidebar}, kControlContrast);
    input.focusedBorder = c.primary;
    input.errorBorder = c.error;
    input.hint = p.mutedText;
    input.prefix = p.secondaryText;

    // notices and field errors stand on the page, the card and the panels
    theme.errorText = readableOn(c.error, {p.background, p.sidebar, p.panel}, kTextContrast);
    // Only the text colours are adjusted for contrast; the success and error roles themselves keep
    // the base's values.
    theme.successText = readableOn(base.success, {p.background, p.sidebar, p.panel}, kTextContrast);

    theme.popupMenu = {p.panel, p.border, p.text, 8};
    theme.segmentedButton =
        SegmentedButtonTheme{p.selected, p.panel, p.text, p.secondaryText, p.border};
    return theme;
}

QColor weeklyChartAccent(Brightness brightness)
{
    return brightness == Brightness::Dark ? QColor(0xFF, 0x79, 0xC6) : QColor(0xEC, 0x00, 0xBE);
}

} // namespace dazz
