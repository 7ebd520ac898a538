#pragma once

#include <optional>

#include <QColor>

namespace dazz {

enum class Brightness
{
    Light,
    Dark,
};

// The Material 3 colour roles the screens use. A role the base themes leave open takes the
// toolkit's fallback: the surface containers the surface, on-surface-variant the on-surface
// colour, outline and outline-variant the on-background colour.
struct ColorScheme
{
    Brightness brightness = Brightness::Light;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
    std::optional<QColor> inversePrimary;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    bool operator==(const ColorScheme &) const = default;
};

// One text style: colour, size in pixels, weight (100…900) and line height as a factor of
// the size (0: the font's own).
struct TextStyle
{
    QColor color;
    int pixelSize = 14;
    int weight = 400;
    double lineHeight = 0;
    bool operator==(const TextStyle &) const = default;
};

struct TextTheme
{
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelSmall;
    bool operator==(const TextTheme &) const = default;
};

struct AppBarTheme
{
    QColor background;
    QColor iconColor;
    TextStyle title;
    bool operator==(const AppBarTheme &) const = default;
};

struct ButtonTheme
{
    QColor background;
    QColor foreground;
    QColor disabledBackground;
    QColor disabledForeground;
    int cornerRadius = 8;
    int pixelSize = 16;
    int weight = 500;
    bool operator==(const ButtonTheme &) const = default;
};

// Text fields: underlined in the base themes, outlined and filled in the desktop theme.
struct InputTheme
{
    bool outlined = false;
    bool dense = false;
    bool filled = false;
    QColor fill;
    int cornerRadius = 4;
    int contentPadding = 12;
    QColor enabledBorder;
    QColor focusedBorder;
    QColor errorBorder;
    QColor label;
    QColor hint;
    QColor prefix;
    bool operator==(const InputTheme &) const = default;
};

struct PopupMenuTheme
{
    QColor background;
    QColor border;
    QColor text;
    int cornerRadius = 4;
    bool operator==(const PopupMenuTheme &) const = default;
};

struct SegmentedButtonTheme
{
    QColor selectedFill;
    QColor unselectedFill;
    QColor selectedText;
    QColor unselectedText;
    QColor border;
    bool operator==(const SegmentedButtonTheme &) const = default;
};

// A whole theme: the colour roles plus the look of the parts the screens use. Plain value;
// equal inputs give equal themes.
struct AppTheme
{
    ColorScheme colors;
    TextTheme text;
    QColor pageBackground;
    QColor canvas;
    AppBarTheme appBar;
    ButtonTheme elevatedButton;
    InputTheme input;
    QColor divider;
    int dividerThickness = 1;
    QColor card;
    std::optional<QColor> bottomSheet;
    QColor fabForeground;
    QColor fabBackground;
    QColor progressTrack;
    QColor textSelection;
    QColor tabLabel;
    PopupMenuTheme popupMenu;
    std::optional<SegmentedButtonTheme> segmentedButton;
    // The green of success notices; the same in both brightnesses.
    QColor success;
    // The error colour and the green as text: the desktop theme darkens or lightens them
    // until they read on its surfaces; the base themes use them as they are.
    QColor errorText;
    QColor successText;
    bool operator==(const AppTheme &) const = default;
};

const AppTheme &appThemeLight();
const AppTheme &appThemeDark();
// The amber of warnings as text, for the theme's brightness.
QColor warningText(const AppTheme &theme);

} // namespace dazz
