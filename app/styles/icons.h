#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include "styles/style_properties.h"

class QPixmap;

namespace dazz {

// The family of the bundled icon font (Material Icons).
QString iconFontFamily();

// Adds every font file under `folder` (the bundled text and icon fonts) to the application.
// Returns how many were added; a missing folder adds none.
int loadBundledFonts(const QString &folder);

// The icon font's code point for one of our icon names ("picture", "gear", "person", …, or a
// Material icon name the table lists); 0 for an unknown name.
char32_t iconCodePoint(const QString &name);

// The glyph of `name` in `color`, `size` logical pixels square, drawn at `devicePixelRatio`.
QPixmap iconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio);

// The icon `name` in the applied theme's colour for `tone` (Default: on-surface), for the
// screen's ratio. UI thread.
QIcon icon(const QString &name, Tone tone, int size);

// The applied theme's colour of `tone`.
QColor toneColor(Tone tone);

} // namespace dazz
