/*
 * Turns a theme into the application's font, palette and style sheet, and remembers which theme is
 * in force. applyTheme() is the way in: it derives the desktop form, stores it, then installs what
 * is made from it, and appliedTheme() hands out the stored one. styleSheetFrom() joins blocks of
 * rules as text, many of them selecting dynamic properties that style_properties sets on widgets.
 * The order of the blocks counts, because of two matching rules with equal specificity the later
 * one wins.
 */
#include "styles/theme_applier.h"

#include <array>
#include <utility>

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "styles/canvas_sizes_colors.h"
#include "styles/desktop_theme.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// A function-local static, built on first use, so a caller that asks before the first applyTheme()
// gets the desktop form of the light theme. Reads and the write in applyTheme() have to stay on
// one thread.
AppTheme &storedTheme()
{
    static AppTheme theme = desktopThemeFrom(appThemeLight());
    return theme;
}

QString css(const QColor &color)
{
    // An invalid QColor also reports alpha 255, so a colour nobody set ends up in the sheet as
    // #000000, opaque black.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // All four parts are whole numbers from 0 to 255, the alpha too: black at alpha 128 gives
    // rgba(0, 0, 0, 128).
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Gives bare declarations without selector or braces, which the caller wraps: size 14, weight 500
// and black give "font-size: 14px; font-weight: 500; color: #000000;".
QString fontRules(const TextStyle &style)
{
    return u"font-size: %1px; font-weight: %2; color: %3;"_s.arg(style.pixelSize)
        .arg(style.weight)
        .arg(css(style.color));
}

// A new TextRole needs a row here and a higher count in the return type; without the row, widgets
// with that role match no textStyle rule and keep the application font.
std::array<std::pair<TextRole, TextStyle>, 11> textRoles(const TextTheme &t)
{
    return {{{TextRole::HeadlineLarge, t.headlineLarge},
             {TextRole::HeadlineMedium, t.headlineMedium},
             {TextRole::HeadlineSmall, t.headlineSmall},
             {TextRole::TitleLarge, t.titleLarge},
             {TextRole::TitleMedium, t.titleMedium},
             {TextRole::TitleSmall, t.titleSmall},
             {TextRole::BodyLarge, t.bodyLarge},
             {TextRole::BodyMedium, t.bodyMedium},
             {TextRole::BodySmall, t.bodySmall},
             {TextRole::LabelLarge, t.labelLarge},
             {TextRole::LabelSmall, t.labelSmall}}};
}

// The shell's sidebar and divider, overlay surfaces and the snack bar's action.
QString desktopFrameRules(const AppTheme &theme)
{
    const ColorScheme &c = theme.colors;
    // A placeholder may be used several times: %4, the outline variant, edges all three overlay
    // cards, and %5, the surface colour, fills both the page sheet and the page dialog.
    return uR"(
*[surface="sidebar"] { background: %1; }
*[surface="divider"] { background: %2; border: none; }
*[surface="popoverCard"] { background: %3; border: 1px solid %4; border-radius: 8px; }
*[surface="pageSheet"] { background: %5; border: 1px solid %4; border-radius: 12px; }
*[surface="pageDialog"] { background: %5; border: 1px solid %4; border-radius: 12px; }
*[surface="snackBar"] QPushButton { background: transparent; color: %6; border: none;
    font-weight: 600; padding: 4px 8px; }
)"_s.arg(css(c.surfaceContainerLow),
         css(theme.divider),
         css(c.surfaceContainer),
         css(c.outlineVariant),
         css(c.surface),
         css(c.primary));
}

// Replaces the alpha and does not multiply it, so a colour that was already translucent loses its
// old value. An opacity of 0.5 reaches the sheet as alpha 128. `opacity` has to lie between 0 and
// 1.
QColor alpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The kit pages' view switch, sort button, filter chips and sidebar filter lines.
QString desktopListRules(const AppTheme &theme)
{
    const ColorScheme &c = theme.colors;
    // A theme without its own segment colours gets a set from the scheme. The values are
    // positional, so they have to follow the member order of SegmentedButtonTheme.
    const SegmentedButtonTheme segments = theme.segmentedButton.value_or(SegmentedButtonTheme{
        c.surfaceContainerHigh, c.surface, c.onSurface, c.onSurfaceVariant, c.outlineVariant});
    // Each arg() call fills the lowest numbers still open: the first takes %1 to %3, the font size
    // %4, and so on up to %13, so a new placeholder in the middle shifts the calls after it.
    // Two-digit places are read whole, %10 not as %1 and a zero. The last segment drops its left
    // border so that it shares one line with its neighbour. The tree's own listPane rule names its
    // type and so outranks the general one, which leaves the tree transparent over the pane.
    return uR"(
QToolButton[segment="true"] { background: %1; color: %2; border: 1px solid %3;
    padding: 0px 10px; min-height: 30px; font-size: %4px; }
QToolButton[segment="true"]:checked { background: %5; color: %6; }
QToolButton[segmentEdge="first"] { border-top-left-radius: 7px; border-bottom-left-radius: 7px; }
QToolButton[segmentEdge="last"] { border-top-right-radius: 7px; border-bottom-right-radius: 7px;
    border-left: none; }
QToolButton[surface="sortButton"] { background: transparent; color: %2; border: 1px solid %3;
    border-radius: 7px; padding: 0px 8px; min-height: 30px; font-size: %4px; }
QToolButton[surface="sortButton"]::menu-indicator { image: none; width: 0px; }
QToolButton[menuIndicator="false"]::menu-indicator { image: none; width: 0px; }
QPushButton[filterChip="true"] { background: transparent; color: %7; border: 1px solid %3;
    border-radius: 10px; padding: 3px 10px; font-size: %8px; font-weight: 500; }
QPushButton[filterChip="true"][selected="true"] { background: %9; color: %10;
    border-color: %11; }
*[filterRow="true"] { background: transparent; border-radius: 7px; }
*[filterRow="true"][selected="true"] { background: %12; }
*[surface="listPane"] { background: %13; }
QTreeView[surface="listPane"] { background: transparent; border: none; }
)"_s.arg(css(segments.unselectedFill), css(segments.unselectedText), css(segments.border))
        .arg(theme.text.bodySmall.pixelSize)
        .arg(css(segments.selectedFill), css(segments.selectedText), css(c.onSurfaceVariant))
        .arg(theme.text.labelSmall.pixelSize)
        .arg(css(alpha(c.primary, 0.14)),
             css(c.primary),
             css(alpha(c.primary, 0.5)),
             css(alpha(c.onSurface, 0.06)),
             css(c.surfaceContainerLow));
}

// The small outlined square buttons that step a value (the colour inspector's bags).
QString stepButtonRules(const AppTheme &theme)
{
    const ColorScheme &c = theme.colors;
    // Hover changes only the fill and focus only the border, so both can show at once.
    return uR"(
QToolButton[surface="stepButton"] { background: transparent; border: 1px solid %1;
    border-radius: 7px; }
QToolButton[surface="stepButton"]:hover { background: %2; }
QToolButton[surface="stepButton"]:focus { border-color: %3; }
QToolButton[surface="stepButton"]:disabled { border-color: %4; }
)"_s.arg(css(theme.input.enabledBorder),
         css(c.surfaceContainerHighest),
         css(c.primary),
         css(c.outlineVariant));
}

// The kit editor's input-like boxes, tinted boxes, notes and section bands.
QString desktopEditorRules(const AppTheme &theme)
{
    const ColorScheme &c = theme.colors;
    const InputTheme &in = theme.input;
    // With unfilled inputs these boxes take the surface colour, whereas the line edits in
    // styleSheetFrom() become transparent. The QPlainTextEdit rule carries no property and so
    // reaches every such editor in the app; a rule with a property selector, like the one for the
    // tag edit card, still overrides it.
    return uR"(
*[editorBox="true"] { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;
    padding: 0px 8px; text-align: left; min-height: 34px; }
*[editorBox="true"]:focus { border-color: %5; }
*[editorTint="true"] { background: %6; border-radius: 8px; }
QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;
    padding: 4px; selection-background-color: %5; selection-color: %7; }
QPlainTextEdit:focus { border-color: %5; }
*[sectionBand="true"] { background: %8; color: %2; font-weight: 600; padding: 6px 20px; }
)"_s.arg(css(in.filled ? in.fill : c.surface), css(c.onSurface), css(in.enabledBorder))
        .arg(in.cornerRadius)
        .arg(css(in.focusedBorder),
             css(alpha(c.primary, 0.08)),
             css(c.onPrimary),
             css(c.surfaceContainerHigh));
}

// The tags popover: its query field, key hints and key caps, and the edit card's inputs.
QString tagsPopoverRules(const AppTheme &theme)
{
    const ColorScheme &c = theme.colors;
    // The rules ending in QLineEdit or QPlainTextEdit match an input at any depth inside the
    // marked widget. Their property selector outranks the plain QLineEdit rule, which is how the
    // query field loses its frame and padding. The font sizes here are fixed pixels and do not
    // follow the theme's type scale.
    return uR"(
*[surface="tagQuery"] QLineEdit { background: transparent; border: none; padding: 0px;
    font-size: 12px; color: %1; selection-background-color: %2; }
*[surface="tagKeyHints"] { background: %3; border: none; border-top: 1px solid %4; }
*[surface="tagHintLine"] { border: none; border-top: 1px solid %4; font-size: 11px; }
*[surface="tagKeyHintLabel"] { font-size: 11px; }
*[surface="tagKeyCap"] { background: %5; color: %6; border: 1px solid %7; border-radius: 4px;
    font-size: 10px; padding: 0px 3px; min-width: 10px; min-height: 16px; }
*[surface="tagEditCard"] QLineEdit { font-size: 12px; }
*[surface="tagEditCard"] QPlainTextEdit { font-size: 12px; }
*[tagLine="true"] { background: transparent; border-radius: 5px; }
*[tagLine="true"]:hover, *[tagLine="true"][current="true"] { background: %8; }
)"_s.arg(css(c.onSurface), css(c.primary), css(theme.pageBackground), css(theme.divider))
        .arg(css(c.surfaceContainer),
             css(c.onSurfaceVariant),
             css(c.outlineVariant),
             css(c.surfaceContainerLow));
}

} // namespace

// Maps the scheme onto Qt's palette roles, for whatever is painted from the palette and not by a
// sheet rule, such as placeholder text and links.
QPalette paletteFrom(const AppTheme &theme)
{
    const ColorScheme &c = theme.colors;
    QPalette palette;
    palette.setColor(QPalette::Window, theme.pageBackground);
    palette.setColor(QPalette::WindowText, c.onSurface);
    // Takes the input fill whether or not the theme's inputs are filled; only the sheet looks at
    // that flag.
    palette.setColor(QPalette::Base, theme.input.fill);
    palette.setColor(QPalette::AlternateBase, c.surfaceContainerHigh);
    palette.setColor(QPalette::Text, c.onSurface);
    palette.setColor(QPalette::Button, c.surfaceContainerHigh);
    palette.setColor(QPalette::ButtonText, c.onSurface);
    palette.setColor(QPalette::BrightText, c.error);
    palette.setColor(QPalette::Highlight, c.primary);
    palette.setColor(QPalette::HighlightedText, c.onPrimary);
    palette.setColor(QPalette::Link, c.primary);
    palette.setColor(QPalette::LinkVisited, c.primary);
    palette.setColor(QPalette::PlaceholderText, theme.input.hint);
    palette.setColor(QPalette::ToolTipBase, c.surfaceContainerHighest);
    palette.setColor(QPalette::ToolTipText, c.onSurface);
    // From here to Shadow are the bevel roles; left out, they would keep the colours of Qt's
    // default palette.
    palette.setColor(QPalette::Light, c.surfaceContainerHigh);
    palette.setColor(QPalette::Midlight, c.surfaceContainerHighest);
    palette.setColor(QPalette::Mid, c.outlineVariant);
    palette.setColor(QPalette::Dark, c.outlineVariant);
    palette.setColor(QPalette::Shadow, c.outline);
    // setColor() without a group writes all groups, so the disabled greys have to come after the
    // calls above, which would otherwise overwrite them.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c.outline);
    return palette;
}

// Appends broad rules first and special ones after. A block's place matters only against rules
// that match the same widget and set the same thing with equal specificity; check for such ties
// before moving one.
QString styleSheetFrom(const AppTheme &theme)
{
    const ColorScheme &c = theme.colors;
    const ButtonTheme &b = theme.elevatedButton;
    const InputTheme &in = theme.input;
    QString sheet;

    // The weakest rule of the sheet: a type selector loses to a single property selector, so text
    // styles and tones override this colour wherever they match.
    sheet += u"QWidget { color: %1; }\n"_s.arg(css(c.onSurface));
    for (const auto &[role, style] : textRoles(theme.text))
        sheet += u"*[textStyle=\"%1\"] { %2 }\n"_s.arg(propertyValue(role), fontRules(style));
    // tones come after the type scale: same specificity, so the later rule wins
    const std::array<std::pair<Tone, QColor>, 7> tones{{{Tone::OnSurface, c.onSurface},
                                                        {Tone::Muted, c.onSurfaceVariant},
                                                        {Tone::Outline, c.outline},
                                                        {Tone::Primary, c.primary},
                                                        {Tone::Error, theme.errorText},
                                                        {Tone::Success, theme.successText},
                                                        {Tone::Warning, warningText(theme)}}};
    for (const auto &[tone, color] : tones)
        sheet += u"*[tone=\"%1\"] { color: %2; }\n"_s.arg(propertyValue(tone), css(color));
    // Only these two weights have a rule, so setFontWeight() with another number changes nothing
    // visible. The rules follow the type scale because they tie with it in specificity and have to
    // win over its font-weight.
    for (const int weight : {600, 700})
        sheet += u"*[fontWeight=\"%1\"] { font-weight: %1; }\n"_s.arg(weight);

    // The numbers follow the arg() calls and not the text: four colours come first, so the corner
    // radius is %5 though it stands third. min-height counts the content alone; with 8 px of
    // padding above and below, a button is at least 22 + 16 = 38 px high.
    sheet += uR"(
QPushButton[variant="primary"] { background: %1; color: %2; border: none; border-radius: %5px;
    font-size: %6px; font-weight: %7; padding: 8px 16px; min-height: 22px; }
QPushButton[variant="primary"]:disabled { background: %3; color: %4; }
QPushButton[variant="primary"]:focus { border: 2px solid %8; }
)"_s.arg(css(b.background), css(b.foreground), css(b.disabledBackground), css(b.disabledForeground))
                 .arg(b.cornerRadius)
                 .arg(b.pixelSize)
                 .arg(b.weight)
                 .arg(css(c.onSurface));

    // The compact form keeps the 1 px border of the general outlined rule, so it is at least 30 +
    // 2 = 32 px high, the same as the segment and sort buttons.
    sheet += uR"(
QPushButton[variant="outlined"] { background: transparent; color: %1; border: 1px solid %2;
    border-radius: %3px; font-size: %4px; font-weight: %5; padding: 8px 16px; min-height: 22px; }
QPushButton[variant="outlined"]:hover { background: %6; }
QPushButton[variant="outlined"]:focus { border: 1px solid %1; }
QPushButton[variant="outlined"]:disabled { color: %7; border-color: %8; }
QPushButton[variant="outlined"][compact="true"] { border-color: %8; font-size: %9px;
    padding: 0px 12px; min-height: 30px; }
QPushButton[variant="text"] { background: transparent; color: %1; border: none;
    font-size: %9px; padding: 2px 4px; }
QPushButton[variant="text"]:hover { text-decoration: underline; }
QPushButton[variant="text"]:focus { text-decoration: underline; }
QPushButton[variant="text"]:disabled { color: %7; }
)"_s.arg(css(c.primary), css(in.enabledBorder))
                 .arg(b.cornerRadius)
                 .arg(b.pixelSize)
                 .arg(b.weight)
                 .arg(css(c.surfaceContainerHighest), css(c.outline), css(c.outlineVariant))
                 .arg(theme.text.bodySmall.pixelSize);
    // a text button's variant rule is more specific than the tone rules above
    for (const auto &[tone, color] : tones) {
        // Without :enabled this rule would tie with the text variant's :disabled rule and win by
        // coming later, and a disabled button would keep its tone colour.
        sheet += u"QPushButton[variant=\"text\"][tone=\"%1\"]:enabled { color: %2; }\n"_s.arg(
            propertyValue(tone), css(color));
    }

    // The disabled colours are those of the primary button, so the two variants look alike while
    // disabled.
    sheet += uR"(
QPushButton[variant="destructive"] { background: %1; color: %2; border: none;
    border-radius: %3px; font-size: %4px; font-weight: %5; padding: 8px 16px; min-height: 22px; }
QPushButton[variant="destructive"]:disabled { background: %6; color: %7; }
)"_s.arg(css(c.error), css(c.onError))
                 .arg(b.cornerRadius)
                 .arg(b.pixelSize)
                 .arg(b.weight)
                 .arg(css(b.disabledBackground), css(b.disabledForeground));

    // Outlined inputs get a full frame, others only an underline with the top corners rounded. The
    // string is a template with its own %1 and %2.
    const QString border = in.outlined ? u"border: 1px solid %1; border-radius: %2px;"_s
                                       : u"border: none; border-bottom: 1px solid %1;"
                                         u" border-top-left-radius: %2px;"
                                         u" border-top-right-radius: %2px;"_s;
    // The border template is filled before it goes in as %3; left open, its %1 and %2 would be
    // taken by the later arg() calls. A dense input has 4 px less padding, so 12 becomes 8, and
    // contentPadding must not be below 4 then. The error rule ties with the focus rule and comes
    // after it, so a focused input with an error keeps the error colour.
    sheet += uR"(
QLineEdit { background: %1; color: %2; %3 padding: %4px; font-size: %5px;
    selection-background-color: %6; selection-color: %7; lineedit-password-character: 8226; }
QLineEdit:focus { border-color: %8; }
QLineEdit[inputError="true"] { border-color: %9; }
)"_s.arg(css(in.filled ? in.fill : QColor(Qt::transparent)),
         css(c.onSurface),
         border.arg(css(in.enabledBorder)).arg(in.cornerRadius))
                 .arg(in.contentPadding - (in.dense ? 4 : 0))
                 .arg(theme.text.bodyMedium.pixelSize)
                 .arg(css(c.primary), css(c.onPrimary), css(in.focusedBorder), css(in.errorBorder));
    sheet += u"QLineEdit:disabled { color: %1; }\n"_s.arg(css(c.outline));

    // The search box draws the frame and the line edit inside has none. As the keyboard focus is
    // in that inner edit, the box lights up through its "focused" property, which has to be set,
    // and the box re-polished, when the focus moves.
    sheet += uR"(
*[surface="gate"] { background: %1; }
*[surface="card"] { background: %2; border: 1px solid %3; border-radius: 12px; }
*[surface="toolbar"] { background: %4; border: none; border-bottom: 1px solid %5; }
*[surface="searchBox"] { background: %6; border: 1px solid %3; border-radius: 7px; }
*[surface="searchBox"][focused="true"] { border-color: %7; }
*[surface="searchBox"] QLineEdit { background: transparent; border: none; padding: 0px;
    font-size: %8px; }
*[surface="sheet"] { background: %9; }
*[surface="snackBar"] { background: %4; color: %10; border: 1px solid %3; border-radius: 8px; }
)"_s.arg(css(c.surfaceContainerLow),
         css(c.surface),
         css(c.outlineVariant),
         css(c.surfaceContainerLow),
         css(theme.divider),
         css(c.surfaceContainer),
         css(c.primary))
                 .arg(theme.text.bodySmall.pixelSize)
                 .arg(css(theme.pageBackground), css(c.onSurface));

    // the phone layout's count badge, round add button and filter chips
    sheet += uR"(
*[surface="countBadge"] { background: %1; color: %2; border-radius: 8px; }
QPushButton[surface="fab"] { background: %3; border: none; border-radius: 28px; padding: 0px; }
*[surface="filterChip"] { background: %4; color: %5; border: 1px solid %6; border-radius: 8px;
    padding: 4px 10px; }
*[surface="filterChip"]:checked { background: %7; border-color: %8; }
QToolButton[surface="bottomTab"] { background: transparent; border: none; }
)"_s.arg(css(c.error), css(c.onError), css(theme.fabBackground), css(c.surface), css(c.onSurface))
                 .arg(css(c.outlineVariant), css(c.surfaceContainerHighest), css(c.primary));

    // QDialog is a bare type selector, so a dialog that also carries a surface property takes that
    // surface's background instead.
    sheet += uR"(
QMenu { background: %1; border: 1px solid %2; border-radius: %3px; color: %4; }
QToolTip { background: %5; color: %4; border: 1px solid %2; }
QDialog { background: %6; }
QScrollArea { background: transparent; border: none; }
)"_s.arg(css(theme.popupMenu.background), css(theme.popupMenu.border))
                 .arg(theme.popupMenu.cornerRadius)
                 .arg(css(theme.popupMenu.text), css(c.surfaceContainerHighest), css(c.surface));
    // Has to follow the button variants: the snack bar's button rule ties with
    // QPushButton[variant="..."] in specificity and wins only by coming later.
    sheet += desktopFrameRules(theme);
    sheet += canvasSizesStyleRules(c.brightness == Brightness::Dark);
    sheet += desktopListRules(theme);
    sheet += stepButtonRules(theme);
    sheet += desktopEditorRules(theme);
    sheet += tagsPopoverRules(theme);
    return sheet;
}

// Can be called again for each theme change. It expects a theme that has not been through
// desktopThemeFrom(), since that runs here; handing appliedTheme() back in would run it a second
// time.
void applyTheme(QApplication &app, const AppTheme &theme)
{
    const AppTheme desktop = desktopThemeFrom(theme);
    // Stored before anything is installed, so a widget that answers the font, palette or style
    // change by reading appliedTheme() already gets the new theme.
    storedTheme() = desktop;
    // once a style sheet is set the style's name is no longer Fusion's, so ask only the first time
    if (app.styleSheet().isEmpty()
        && app.style()->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(u"Fusion"_s));
    // the platform's own font; families without Cyrillic glyphs fall back to DejaVu Sans
    QFont font = QApplication::font();
    QFont::insertSubstitution(font.family(), u"DejaVu Sans"_s);
    // This is the size of text without a text style. On later calls QApplication::font() returns
    // the font set here, so the family stays and only the size is set anew.
    font.setPixelSize(desktop.text.bodyMedium.pixelSize);
    QApplication::setFont(font);
    // A changed palette sends ApplicationPaletteChange, on which a living SystemColorScheme reads
    // the system's scheme again; an unchanged reading emits nothing, so the two do not set each
    // other off endlessly.
    QApplication::setPalette(paletteFrom(desktop));
    // Last, because setting the sheet re-polishes the existing widgets, which then find the new
    // font and palette in place. The sheet is never empty, and this is what lets later calls skip
    // the Fusion check above.
    app.setStyleSheet(styleSheetFrom(desktop));
}

// The reference stays valid for the life of the program, but applyTheme() assigns to the same
// object: a held reference shows the new values afterwards, while colours copied from it stay as
// they were.
const AppTheme &appliedTheme()
{
    return storedTheme();
}

} // namespace dazz
