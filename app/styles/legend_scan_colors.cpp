/*
 * Holds the legend scan colours for both brightnesses and returns the set that matches the one
 * given or the applied theme's.
 */
#include "styles/legend_scan_colors.h"

#include "styles/theme_applier.h"

namespace dazz {

const LegendScanColors &LegendScanColors::of(Brightness brightness)
{
    // Only the first value, accentText, differs between the sets. The veil is the backdrop colour
    // at alpha 0x8C, 140 of 255 or about 55 %; the band shade is white at 0x73, about 45 %.
    static const LegendScanColors dark{QColor::fromRgba(0xFFFF79C6),
                                       QColor::fromRgba(0xFFA3007F),
                                       QColor::fromRgba(0xFF121214),
                                       QColor::fromRgba(0x8C121214),
                                       QColor::fromRgba(0xFFE6E6EA),
                                       QColor::fromRgba(0x73FFFFFF)};
    static const LegendScanColors light{QColor::fromRgba(0xFFA3007F),
                                        QColor::fromRgba(0xFFA3007F),
                                        QColor::fromRgba(0xFF121214),
                                        QColor::fromRgba(0x8C121214),
                                        QColor::fromRgba(0xFFE6E6EA),
                                        QColor::fromRgba(0x73FFFFFF)};
    return brightness == Brightness::Dark ? dark : light;
}

const LegendScanColors &LegendScanColors::current()
{
    return of(appliedTheme().colors.brightness);
}

} // namespace dazz
