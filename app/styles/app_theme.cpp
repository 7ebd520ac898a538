/*
 * Builds the light and the dark base theme as plain values and hands out one shared instance of
 * each. Both builders work in the same order: the named colour roles first, then the roles derived
 * from them, then the text styles and the colours of the single parts. The accessors run their
 * builder on the first call and return the same object afterwards, so callers share read-only
 * data. The warning colour is not stored in a theme but chosen from its brightness on each call.
 */
#include "styles/app_theme.h"

namespace dazz {

namespace {

// Material palette shades the two themes are built from.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey50 = 0xFFFAFAFA;
constexpr QRgb kGrey300 = 0xFFE0E0E0;
constexpr QRgb kGrey400 = 0xFFBDBDBD;
constexpr QRgb kGrey500 = 0xFF9E9E9E;
constexpr QRgb kGrey600 = 0xFF757575;
constexpr QRgb kGrey700 = 0xFF616161;
constexpr QRgb kGrey800 = 0xFF424242;
constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kRedAccent = 0xFFFF5252;
constexpr QRgb kRedAccent200 = 0xFFFF5252;
constexpr QRgb kSuccessGreen = 0xFF66BB6A;

// Keeps the alpha byte of 0xAARRGGBB, which QColor's own constructor from a QRgb ignores; a value
// written without the leading FF would come out fully transparent.
QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// The toolkit's fallbacks for roles a scheme does not name.
ColorScheme withFallbackRoles(ColorScheme scheme)
{
    // Overwrites these roles whatever they held, so surface, onSurface and onBackground must be
    // set before the call and a different container shade can only be assigned after it.
    scheme.surfaceContainerLowest = scheme.surface;
    scheme.surfaceContainerLow = scheme.surface;
    scheme.surfaceContainer = scheme.surface;
    scheme.surfaceContainerHigh = scheme.surface;
    scheme.surfaceContainerHighest = scheme.surface;
    scheme.onSurfaceVariant = scheme.onSurface;
    scheme.outline = scheme.onBackground;
    scheme.outlineVariant = scheme.onBackground;
    return scheme;
}

// Sizes and weights are shared; `strong` colours the headlines and titles, `soft` the rest.
TextTheme textTheme(QColor strong, QColor soft, QColor onSurface)
{
    // Each style lists colour, pixel size and weight in the order of TextStyle's fields; a line
    // height left out stays 0.
    TextTheme text;
    text.headlineLarge = {strong, 16, 500};
    text.headlineMedium = {soft, 18, 500};
    text.headlineSmall = {strong, 20, 500, 1.0};
    text.titleLarge = {onSurface, 22, 400};
    text.titleMedium = {strong, 16, 400};
    text.titleSmall = {strong, 14, 400};
    text.bodyLarge = {onSurface, 16, 400};
    text.bodyMedium = {onSurface, 14, 400};
    text.bodySmall = {soft, 12, 400};
    text.labelLarge = {onSurface, 14, 500};
    text.labelSmall = {onSurface, 11, 500};
    return text;
}

// Leaves inversePrimary and bottomSheet empty, so readers of the light theme must handle their
// absence.
AppTheme makeLight()
{
    ColorScheme colors;
    colors.brightness = Brightness::Light;
    colors.primary = colors.secondary = rgba(0xFFEC00BE);
    colors.onPrimary = colors.onSecondary = rgba(kWhite);
    colors.error = rgba(kRedAccent);
    colors.onError = rgba(kWhite);
    colors.surface = rgba(kWhite);
    colors.onSurface = rgba(kBlack);
    colors.background = rgba(kWhite);
    colors.onBackground = rgba(kBlack);

    AppTheme theme;
    theme.colors = withFallbackRoles(colors);
    theme.text = textTheme(rgba(0xFF303133), rgba(0xFF848485), colors.onSurface);
    theme.pageBackground = rgba(kWhite);
    theme.canvas = rgba(kWhite);
    theme.appBar = {rgba(0xFFEC00BE), rgba(kWhite), {rgba(kWhite), 20, 500}};
    // Positional: background, foreground, the disabled pair in the same order, then corner radius,
    // pixel size and weight. Swapping two colours would still compile.
    theme.elevatedButton = {
        rgba(0xFFEC00BE), rgba(kWhite), rgba(kGrey500), rgba(kGrey300), 8, 16, 500};
    theme.input.enabledBorder = rgba(kGrey500);
    theme.input.focusedBorder = rgba(0xFFEC00BE);
    theme.input.errorBorder = rgba(kRed);
    theme.input.label = rgba(kGrey700);
    theme.input.hint = rgba(kGrey600);
    theme.input.prefix = rgba(kGrey700);
    theme.input.fill = rgba(kWhite);
    theme.divider = rgba(kGrey400);
    theme.card = rgba(kWhite);
    theme.fabForeground = rgba(kWhite);
    theme.fabBackground = rgba(0xFFEC00BE);
    // Black at 26 of 255, about 10 % opacity, so the track tints whatever lies under it.
    theme.progressTrack = QColor(0, 0, 0, 26);
    theme.textSelection = rgba(kGrey50);
    theme.tabLabel = rgba(kWhite);
    theme.popupMenu = {rgba(kWhite), rgba(kGrey400), rgba(kBlack), 4};
    theme.success = rgba(kSuccessGreen);
    // Copies of values set above, so both lines must stay below the assignments of colors and
    // success; moved up, they would copy an invalid colour.
    theme.errorText = theme.colors.error;
    theme.successText = theme.success;
    return theme;
}

AppTheme makeDark()
{
    ColorScheme colors;
    colors.brightness = Brightness::Dark;
    colors.primary = colors.secondary = rgba(0xFFF54BC7);
    colors.onPrimary = colors.onSecondary = rgba(kWhite);
    colors.error = rgba(kRedAccent200);
    colors.onError = rgba(kWhite);
    colors.surface = rgba(0xFF1E1E1E);
    colors.onSurface = rgba(kWhite);
    colors.background = rgba(0xFF121212);
    colors.onBackground = rgba(kWhite);
    // The same pink the light theme uses as its primary.
    colors.inversePrimary = rgba(0xFFEC00BE);

    AppTheme theme;
    theme.colors = withFallbackRoles(colors);
    theme.text = textTheme(rgba(0xFFE0E0E0), rgba(0xFFB0B0B0), colors.onSurface);
    theme.pageBackground = rgba(0xFF121212);
    theme.canvas = rgba(0xFF121212);
    // Unlike the light theme, the bar does not take the primary colour: it has a dark background
    // and a pink of its own for the icons.
    theme.appBar = {rgba(0xFF2D1F2B), rgba(0xFFFF79C6), {rgba(kWhite), 20, 500}};
    theme.elevatedButton = {
        rgba(0xFFF54BC7), rgba(kWhite), rgba(kGrey800), rgba(kGrey600), 8, 16, 500};
    theme.input.enabledBorder = rgba(kGrey600);
    theme.input.focusedBorder = rgba(0xFFF54BC7);
    theme.input.errorBorder = rgba(kRedAccent200);
    theme.input.label = rgba(0xFFB0B0B0);
    theme.input.hint = rgba(kGrey500);
    theme.input.prefix = rgba(0xFFB0B0B0);
    theme.input.fill = rgba(0xFF1E1E1E);
    theme.divider = rgba(kGrey700);
    theme.card = rgba(0xFF1E1E1E);
    theme.bottomSheet = rgba(0xFF1E1E1E);
    theme.fabForeground = rgba(kWhite);
    theme.fabBackground = rgba(0xFFF54BC7);
    // White at 36 of 255, about 14 % opacity, the counterpart of the light theme's black tint.
    theme.progressTrack = QColor(255, 255, 255, 36);
    theme.textSelection = rgba(kGrey800);
    theme.tabLabel = rgba(kWhite);
    theme.popupMenu = {rgba(0xFF1E1E1E), rgba(kGrey700), rgba(kWhite), 4};
    theme.success = rgba(kSuccessGreen);
    theme.errorText = theme.colors.error;
    theme.successText = theme.success;
    return theme;
}

} // namespace

// The local static is built once, even when threads race for the first call, and the reference
// stays valid until the program's statics are destroyed.
const AppTheme &appThemeLight()
{
    static const AppTheme theme = makeLight();
    return theme;
}

QColor warningText(const AppTheme &theme)
{
    // Looks at the brightness alone, so a theme with changed surfaces still gets one of these two
    // ambers.
    return QColor::fromRgba(theme.colors.brightness == Brightness::Dark ? 0xFFFFB74D : 0xFFB45309);
}

const AppTheme &appThemeDark()
{
    static const AppTheme theme = makeDark();
    return theme;
}

} // namespace dazz
