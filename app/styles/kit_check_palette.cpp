#include "styles/kit_check_palette.h"

#include "styles/theme_applier.h"

namespace dazz {

const KitCheckPalette &KitCheckPalette::of(Brightness brightness)
{
    static const KitCheckPalette dark{QColor::fromRgba(0xFFE0E0E0),
                                      QColor::fromRgba(0xFFB0B0B0),
                                      QColor::fromRgba(0xFFFF79C6),
                                      QColor::fromRgba(0xFF4A2040)};
    static const KitCheckPalette light{QColor::fromRgba(0xFF303133),
                                       QColor::fromRgba(0xFF5F5F68),
                                       QColor::fromRgba(0xFFC8009F),
                                       QColor::fromRgba(0xFFFDE6F6)};
    return brightness == Brightness::Dark ? dark : light;
}

const KitCheckPalette &KitCheckPalette::current()
{
    return of(appliedTheme().colors.brightness);
}

} // namespace dazz
