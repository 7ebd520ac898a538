#pragma once

#include <QColor>
#include <QString>

namespace dazz {

// The kit inspector's fixed colours: the header sits on a dark gradient over the kit's
// picture in both themes, and rating stars are orange in both.
namespace InspectorStyle {

QColor heroText();
QColor heroTextMuted(); // white at 70 %
// Black at 5 % (top) to 88 % (bottom) over the header.
QColor heroGradientTop();
QColor heroGradientBottom();
QColor ratingStar();
QColor swatchBorder(); // white at 8 %

// Style sheets of the header's plain buttons (Edit, close) and of a status pill in `fill`.
QString heroButtonStyleSheet();
QString heroCloseStyleSheet();
// The filled timer button at the header buttons' height.
QString compactFilledStyleSheet();
QString statusBadgeStyleSheet(const QColor &fill);
// White text of a given alpha for header labels.
QString heroLabelStyleSheet(const QColor &color);
QString ratingStyleSheet();

} // namespace InspectorStyle

} // namespace dazz
