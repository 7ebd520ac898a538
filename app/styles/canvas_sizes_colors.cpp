/*
 * Turns the canvas sizes palette into style sheet text and picks the palette that fits the applied
 * theme. The rules come in two blocks: the first styles the controls over the dark canvas and is
 * the same in both brightnesses, the second takes its colours from the kit check palette of the
 * requested one. Widgets match a rule through their canvasText and canvasPart properties, so those
 * strings must agree with the ones set on the widgets.
 */
#include "styles/canvas_sizes_colors.h"

#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

CanvasSizesColors CanvasSizesColors::current()
{
    const bool dark = appliedTheme().colors.brightness == Brightness::Dark;
    return {KitCheckPalette::of(dark ? Brightness::Dark : Brightness::Light), dark};
}

namespace {

// Writes the alpha first, as Qt style sheets read it: 0xBD140E16 becomes "#bd140e16". This
// overload also keeps a raw QRgb from converting implicitly to QColor, which would drop its alpha
// and make the translucent bars opaque.
QString hex(QRgb rgba)
{
    return QColor::fromRgba(rgba).name(QColor::HexArgb);
}

QString hex(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

QString canvasSizesStyleRules(bool dark)
{
    // Built from the argument, not from the applied theme, so rules can be made for a theme before
    // it is applied.
    const CanvasSizesColors c{KitCheckPalette::of(dark ? Brightness::Dark : Brightness::Light),
                              dark};
    QColor dimWhite(Qt::white);
    dimWhite.setAlphaF(0.54F);
    QColor useDisabled = CanvasSizesColors::useFill();
    useDisabled.setAlphaF(0.4F);
    QColor useDisabledText(Qt::white);
    useDisabledText.setAlphaF(0.7F);
    // The first arg call fills the four lowest markers, %1 to %4, and the second the remaining %5
    // and %6, so the order of the arguments must follow the numbers.
    QString rules = uR"(
*[canvasText="title"] { color: %1; font-size: 17px; font-weight: 700; }
*[canvasText="shape"] { color: %2; font-size: 13px; }
*[canvasText="note"] { color: %3; font-size: 12px; }
*[canvasText="hint"] { color: %1; font-size: 14px; }
*[canvasPart="bar"] { background: %4; border-radius: 14px; }
*[canvasPart="pill"] { background: %4; border-radius: 16px; }
QToolButton[canvasPart="roundButton"] { background: %4; border: none; border-radius: 22px; }
QPushButton[canvasPart="option"] { background: transparent; color: %1; border: none;
    border-radius: 10px; min-width: 104px; min-height: 44px; font-size: 14px; font-weight: 500; }
QPushButton[canvasPart="option"]:checked { background: %1; color: %5; }
QPushButton[canvasPart="barButton"] { background: %4; color: %1; border: none; border-radius: 14px;
    min-height: 44px; padding: 0 14px; font-size: 13px; font-weight: 500; }
QPushButton[canvasPart="barButton"]:disabled { color: %6; }
)"_s.arg(hex(kCanvasTitle), hex(kCanvasShapeLine), hex(kCanvasKitNote), hex(kCanvasBar))
                        .arg(hex(kCanvasSelectedOptionText), hex(dimWhite));
    // Numbers its markers from %1 again, which works because this block is filled in before it is
    // appended. Nine values go in first; %10 and %11 are read as two-digit markers and wait for
    // the second call.
    rules += uR"(
QPushButton[canvasPart="chip"] { background: transparent; color: %1; border: 1px solid %2;
    border-radius: 20px; min-height: 38px; padding: 0 14px; }
QPushButton[canvasPart="chip"][selected="true"] { background: %3; color: %4; border: 1.5px solid %5;
    font-weight: 700; }
QPushButton[canvasPart="segment"] { background: transparent; color: %1; border: none;
    min-width: 44px; min-height: 38px; padding: 0 10px; }
QPushButton[canvasPart="segment"]:checked { background: %6; color: %7; }
*[canvasPart="segments"] { border: 1px solid %2; border-radius: 8px; }
QPushButton[canvasPart="use"] { background: %8; color: white; border: none; border-radius: 24px;
    min-height: 48px; padding: 0 20px; font-weight: 600; }
QPushButton[canvasPart="use"]:disabled { background: %9; color: %10; }
*[canvasText="secondary"] { color: %11; }
*[canvasText="kitMark"] { color: %4; }
QToolButton[canvasPart="entry"] { background: %3; border: none; border-radius: 7px; }
QPushButton[canvasPart="kitEntry"] { background: %3; color: %5; border: none; border-radius: 7px;
    padding: 3px 10px; }
)"_s.arg(hex(c.palette.text),
         hex(c.quiet()),
         hex(c.palette.accentTint),
         hex(c.kitMark()),
         hex(c.palette.accent),
         hex(c.segmentFill()),
         hex(c.segmentLabel()),
         hex(CanvasSizesColors::useFill()),
         hex(useDisabled))
                 .arg(hex(useDisabledText), hex(c.palette.secondaryText));
    return rules;
}

} // namespace dazz
