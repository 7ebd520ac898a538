#pragma once

#include <QColor>
#include <QString>

#include "styles/style_properties.h"

class QWidget;

namespace dazz {

// Sets the icon of a button, or the picture of a label, to the glyph `name` in the applied
// theme's colour for `tone`, and draws it again whenever the theme changes: an icon's colour
// is fixed when it is drawn.
void setThemedIcon(QWidget *target, const QString &name, Tone tone, int size);
// Draws every remembered glyph under `root` (itself included) in the applied theme.
void refreshThemedIcons(QWidget &root);
// The kit viewer's and editor's accent in the applied theme.
QColor mobileAccent();

} // namespace dazz
