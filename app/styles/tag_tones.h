#pragma once

#include <QColor>
#include <QFont>

#include "models/tag.h"
#include "styles/app_theme.h"

namespace dazz {

// The three colours a tag colour shows in: a chip's fill, its label and remove icon (and the
// border of the new tag's swatch), and the solid small mark.
struct TagTones
{
    QColor background;
    QColor foreground;
    QColor mark;
    bool operator==(const TagTones &) const = default;

    static TagTones of(TagColor color, Brightness brightness);
    // In the applied theme's brightness.
    static TagTones of(TagColor color);
};

// The grey of the "+n" after a line of chips.
QColor tagCountLabelColor(Brightness brightness);
// The border of a colour swatch in a colour list: white at 12 % on dark, black at 10 % on light.
QColor tagSwatchBorderColor(Brightness brightness);

// The one chip size of the desktop screens, in logical pixels.
namespace TagChipSize {
inline constexpr int kMinHeight = 20;
inline constexpr int kRadius = 4;
inline constexpr int kSidePadding = 6;
inline constexpr double kLabelPixels = 11.5;
// The space between chips and before a line's "+n".
inline constexpr int kSpacing = 5;
} // namespace TagChipSize

// `base` at the chip label's size and weight 500.
QFont tagChipFont(QFont base);

} // namespace dazz
