/*
 * Holds the light and dark autofill colours and selects a set by brightness. Both sets are built
 * on the first call and last until the program ends, so returned references stay valid. They do
 * not follow the theme, though: after a change, current() must be called again.
 */
#include "styles/kit_autofill_colors.h"

#include "styles/theme_applier.h"

namespace dazz {

const KitAutofillColors &KitAutofillColors::of(Brightness brightness)
{
    // Values follow the field order of the struct, so accent is 0xFFA3007F and onAccent, the
    // fourth, is white.
    static const KitAutofillColors light{QColor::fromRgba(0xFFFDEEF9),
                                         QColor::fromRgba(0xFFF4C4E8),
                                         QColor::fromRgba(0xFFA3007F),
                                         QColor::fromRgba(0xFFFFFFFF),
                                         QColor::fromRgba(0xFF303133),
                                         QColor::fromRgba(0xFF5C5C5F),
                                         QColor::fromRgba(0xFFFFFFFF),
                                         QColor::fromRgba(0xFFD6D6DA),
                                         QColor::fromRgba(0xFFEC00BE)};
    // Accent and mark are the same pink here, whereas the light set gives them different values.
    static const KitAutofillColors dark{QColor::fromRgba(0xFF2E1A2A),
                                        QColor::fromRgba(0xFF5E2B51),
                                        QColor::fromRgba(0xFFFF79C6),
                                        QColor::fromRgba(0xFF2A0A22),
                                        QColor::fromRgba(0xFFF2F2F2),
                                        QColor::fromRgba(0xFFC9B8C4),
                                        QColor::fromRgba(0xFF1F1F22),
                                        QColor::fromRgba(0xFF55555C),
                                        QColor::fromRgba(0xFFFF79C6)};
    return brightness == Brightness::Dark ? dark : light;
}

const KitAutofillColors &KitAutofillColors::current()
{
    return of(appliedTheme().colors.brightness);
}

} // namespace dazz
