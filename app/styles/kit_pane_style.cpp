/*
 * Provides the inspector header's colours and builds style sheet strings from them. The colours
 * take no brightness, so the results are the same in both themes. Each sheet is returned as text
 * for the caller to set on a widget.
 */
#include "styles/kit_pane_style.h"

using namespace Qt::StringLiterals;

namespace dazz::InspectorStyle {

namespace {
// Writes the alpha as 0 to 255, which Qt style sheets accept: opaque white becomes "rgba(255, 255,
// 255, 255)". Writing the colour's plain name instead would lose the alpha.
QString rgba(const QColor &color)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Alpha runs from 0 (clear) to 1 (opaque).
QColor whiteAt(double alpha)
{
    QColor color(Qt::white);
    color.setAlphaF(alpha);
    return color;
}

QColor blackAt(double alpha)
{
    QColor color(Qt::black);
    color.setAlphaF(alpha);
    return color;
}
} // namespace

QColor heroText()
{
    return Qt::white;
}

QColor heroTextMuted()
{
    return whiteAt(0.7);
}

QColor heroGradientTop()
{
    return blackAt(0.05);
}

QColor heroGradientBottom()
{
    return blackAt(0.88);
}

QColor ratingStar()
{
    return QColor::fromRgb(0xFF, 0x98, 0x00);
}

QColor swatchBorder()
{
    return whiteAt(0.08);
}

// Qt style sheets take font sizes in whole pixels: a fraction drops the declaration.
QString heroButtonStyleSheet()
{
    // %3 is used twice, so the focus border takes the text's white. Hover and focus set different
    // properties and can show together.
    return u"QPushButton { background: %1; border: 1px solid %2; border-radius: 7px;"
           " color: %3; font-size: 13px; font-weight: 500; padding: 0px 13px; }"
           " QPushButton:hover { background: %4; }"
           " QPushButton:focus { border-color: %3; }"_s.arg(
               rgba(whiteAt(0.10)), rgba(whiteAt(0.16)), rgba(heroText()), rgba(whiteAt(0.18)));
}

// the focus shows as a ring: these buttons take it only from Tab
QString heroCloseStyleSheet()
{
    return u"QToolButton { background: transparent; border: none; border-radius: 6px; }"
           " QToolButton:hover { background: %1; }"
           " QToolButton:focus { border: 1px solid %2; }"_s.arg(rgba(whiteAt(0.14)),
                                                                rgba(whiteAt(0.7)));
}

QString compactFilledStyleSheet()
{
    // Applies only to buttons whose "variant" property is "primary". Equal minimum and maximum
    // heights fix the content at 31 px.
    return u"QPushButton[variant=\"primary\"] { padding: 0px 13px; min-height: 31px;"
           " max-height: 31px; font-size: 13px; }"_s;
}

// The text is white whatever the fill, so the fill has to be dark enough to read on.
QString statusBadgeStyleSheet(const QColor &fill)
{
    return u"QLabel { background: %1; color: %2; border-radius: 5px; padding: 3px 8px;"
           " font-size: 11px; font-weight: 600; }"_s.arg(rgba(fill), rgba(heroText()));
}

QString heroLabelStyleSheet(const QColor &color)
{
    return u"QLabel { color: %1; background: transparent; }"_s.arg(rgba(color));
}

QString ratingStyleSheet()
{
    return u"QLabel { color: %1; }"_s.arg(rgba(ratingStar()));
}

} // namespace dazz::InspectorStyle
