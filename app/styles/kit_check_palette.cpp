/*
 * Keeps one dark and one light colour set for the kit check screens and returns the one that fits
 * a brightness. current() reads the applied theme at each call, so a caller that holds on to the
 * reference keeps the old set after a theme change.
 */
#include "styles/kit_check_palette.h"

#include "styles/theme_applier.h"

namespace dazz {

const KitCheckPalette &KitCheckPalette::of(Brightness brightness)
{
    // Eleven values in field order. Surface, the sixth, also serves as text on accent buttons, so
    // it must contrast with the accent: here 0xFF1E1E1E on pink, in the light set white on
    // 0xFFC8009F.
    static const KitCheckPalette dark{QColor::fromRgba(0xFFE0E0E0),
                                      QColor::fromRgba(0xFFB0B0B0),
                                      QColor::fromRgba(0xFFFF79C6),
                                      QColor::fromRgba(0xFF4A2040),
                                      QColor::fromRgba(0xFF121212),
                                      QColor::fromRgba(0xFF1E1E1E),
                                      QColor::fromRgba(0xFF2A2A2D),
                                      QColor::fromRgba(0xFF3A3A3F),
                                      QColor::fromRgba(0xFF4A3A12),
                                      QColor::fromRgba(0xFFFFD27A),
                                      QColor::fromRgba(0xFF2E2E33)};
    // The accent has the same value as kitMatchBadgeColor(), which is defined separately; changing
    // one leaves the other as it was.
    static const KitCheckPalette light{QColor::fromRgba(0xFF303133),
                                       QColor::fromRgba(0xFF5F5F68),
                                       QColor::fromRgba(0xFFC8009F),
                                       QColor::fromRgba(0xFFFDE6F6),
                                       QColor::fromRgba(0xFFF5F5F5),
                                       QColor::fromRgba(0xFFFFFFFF),
                                       QColor::fromRgba(0xFFF5F5F7),
                                       QColor::fromRgba(0xFFECECEF),
                                       QColor::fromRgba(0xFFFFF1D1),
                                       QColor::fromRgba(0xFF8A5A00),
                                       QColor::fromRgba(0xFFECECF0)};
    return brightness == Brightness::Dark ? dark : light;
}

const KitCheckPalette &KitCheckPalette::current()
{
    return of(appliedTheme().colors.brightness);
}

} // namespace dazz
