#include "styles/tag_tones.h"

#include <array>

#include "styles/theme_applier.h"

namespace dazz {

namespace {

struct ToneRow
{
    QRgb lightBackground, lightForeground, lightMark;
    QRgb darkBackground, darkForeground, darkMark;
};

// In TagColor order. On light, yellow and orange marks are lighter than their labels; on dark
// every label takes the light fill of its colour.
constexpr std::array<ToneRow, kTagColorCount> kTones{{
    {0xFFE7E7E7, 0xFF5B5E5E, 0xFF5B5E5E, 0xFF3A3B3B, 0xFFE7E7E7, 0xFFA9ACAC},
    {0xFFFFF3C0, 0xFF8A5A10, 0xFFA9721F, 0xFF48371E, 0xFFFFF3C0, 0xFFE0B45A},
    {0xFFFFECCF, 0xFFA34B0C, 0xFFB15614, 0xFF4A2F1B, 0xFFFFECCF, 0xFFE8935A},
    {0xFFFBE3DE, 0xFFB12704, 0xFFB12704, 0xFF4A2116, 0xFFFBE3DE, 0xFFEF7A5F},
    {0xFFFAE6F9, 0xFFBC2D58, 0xFFBC2D58, 0xFF4D232F, 0xFFFAE6F9, 0xFFEE7FA6},
    {0xFFE9E4FC, 0xFF8844CD, 0xFF8844CD, 0xFF3E2953, 0xFFE9E4FC, 0xFFB592F0},
    {0xFFD4EDFF, 0xFF0A499E, 0xFF0A499E, 0xFF182B44, 0xFFD4EDFF, 0xFF6FA8F5},
    {0xFFDBF6F8, 0xFF056070, 0xFF056070, 0xFF173237, 0xFFDBF6F8, 0xFF4FC3CF},
    {0xFFE1F4D2, 0xFF37522B, 0xFF37522B, 0xFF2C3A24, 0xFFE1F4D2, 0xFF9CCB7A},
    {0xFFD9F1E9, 0xFF097809, 0xFF097809, 0xFF183918, 0xFFD9F1E9, 0xFF5FC96A},
}};

} // namespace

TagTones TagTones::of(TagColor color, Brightness brightness)
{
    const ToneRow &row = kTones[std::size_t(color)];
    if (brightness == Brightness::Dark)
        return {QColor::fromRgba(row.darkBackground),
                QColor::fromRgba(row.darkForeground),
                QColor::fromRgba(row.darkMark)};
    return {QColor::fromRgba(row.lightBackground),
            QColor::fromRgba(row.lightForeground),
            QColor::fromRgba(row.lightMark)};
}

TagTones TagTones::of(TagColor color)
{
    return of(color, appliedTheme().colors.brightness);
}

QColor tagCountLabelColor(Brightness brightness)
{
    return QColor::fromRgba(brightness == Brightness::Dark ? 0xFFBDBDBD : 0xFF616161);
}

QColor tagSwatchBorderColor(Brightness brightness)
{
    return brightness == Brightness::Dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 26);
}

QFont tagChipFont(QFont base)
{
    // a pixel size is whole; 11.5 logical px is 8.625 pt at Qt's 96 dpi logical scale
    base.setPointSizeF(TagChipSize::kLabelPixels * 72.0 / 96.0);
    base.setWeight(QFont::Medium);
    return base;
}

} // namespace dazz
