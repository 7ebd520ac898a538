/*
 * Checks the contrast calculation against known figures, then the function that adjusts a colour
 * until it can be read, and last the desktop theme's own colours against the surfaces they stand
 * on. The last test relies on contrastRatio, so when the first test fails too, look there before
 * changing the palette.
 */
#include "styles/color_contrast.h"

#include <gmock/gmock.h>

#include "styles/app_theme.h"
#include "styles/desktop_theme.h"

using namespace dazz;
using testing::DoubleNear;
using testing::Ge;

namespace {

QColor contrastArgb(QRgb value)
{
    return QColor::fromRgba(value);
}

TEST(ColorContrastTest, RatiosMatchTheWcagFormula)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: black and white give
    // 1.05 / 0.05 = 21, a colour on itself gives 1.
    EXPECT_THAT(contrastRatio(Qt::black, Qt::white), DoubleNear(21.0, 1e-9));
    EXPECT_THAT(contrastRatio(Qt::white, Qt::white), DoubleNear(1.0, 1e-9));
    EXPECT_DOUBLE_EQ(contrastRatio(contrastArgb(0xFF767676), Qt::white),
                     contrastRatio(Qt::white, contrastArgb(0xFF767676)));
    // the usual reference figures: #767676 on white is 4.54, the success green 2.2 on light
    EXPECT_THAT(contrastRatio(contrastArgb(0xFF767676), Qt::white), DoubleNear(4.54, 0.01));
    EXPECT_THAT(contrastRatio(contrastArgb(0xFF66BB6A), contrastArgb(0xFFF7F7F9)),
                DoubleNear(2.2, 0.05));
}

TEST(ColorContrastTest, ReadableOnKeepsTheHueAndReachesTheRatio)
{
    const QColor green = contrastArgb(0xFF66BB6A);
    // With several surfaces the result must reach the ratio on each one. For dark text the darker
    // surface, 0xFFEFEFF3, is the harder to meet.
    const QColor onLight = readableOn(green, {Qt::white, contrastArgb(0xFFEFEFF3)}, 4.5);
    EXPECT_THAT(contrastRatio(onLight, Qt::white), Ge(4.5));
    EXPECT_THAT(contrastRatio(onLight, contrastArgb(0xFFEFEFF3)), Ge(4.5));
    EXPECT_LT(onLight.lightnessF(), green.lightnessF());
    // Hue runs from 0 to 1 around the circle, so 0.01 allows a drift of 3.6 degrees.
    EXPECT_NEAR(onLight.hslHueF(), green.hslHueF(), 0.01);
    // dark surfaces lighten; a colour that already reads stays as it is
    const QColor onDark = readableOn(contrastArgb(0xFF303030), {contrastArgb(0xFF0A0A0B)}, 4.5);
    EXPECT_THAT(contrastRatio(onDark, contrastArgb(0xFF0A0A0B)), Ge(4.5));
    EXPECT_GT(onDark.lightnessF(), contrastArgb(0xFF303030).lightnessF());
    // The green already has about 8.4 on this surface, well over 4.5.
    EXPECT_EQ(readableOn(green, {contrastArgb(0xFF0A0A0B)}, 4.5), green);
}

// Every colour of the desktop theme that we chose for text or a control's edge, against the
// surfaces it stands on, in both brightnesses. The brand colours themselves stay.
TEST(ColorContrastTest, DesktopThemeTextsAndEdgesMeetTheirRatios)
{
    for (const AppTheme *base : {&appThemeLight(), &appThemeDark()}) {
        const bool dark = base->colors.brightness == Brightness::Dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        const AppTheme theme = desktopThemeFrom(*base);
        const ColorScheme &c = theme.colors;
        const std::vector<QColor> surfaces{c.surface, c.surfaceContainerLow, c.surfaceContainer};

        struct Role
        {
            const char *name;
            QColor color;
            double minimum;
        };

        const std::vector<Role> roles{
            {"on-surface", c.onSurface, 4.5},
            {"on-surface-variant", c.onSurfaceVariant, 4.5},
            {"error text", theme.errorText, 4.5},
            {"success text", theme.successText, 4.5},
            {"field and outlined-button edge", theme.input.enabledBorder, 3.0},
        };
        // Each role is held to its minimum on all three surfaces, so one that reads on the panel
        // but not on the sidebar still fails.
        for (const Role &role : roles) {
            for (const QColor &surface : surfaces) {
                SCOPED_TRACE(role.name);
                SCOPED_TRACE(surface.name().toStdString());
                EXPECT_THAT(contrastRatio(role.color, surface), Ge(role.minimum));
            }
        }
        EXPECT_EQ(c.primary, base->colors.primary);
        EXPECT_EQ(c.error, base->colors.error);
        // This green reaches only about 2.2 on the light page, so success keeps it as a brand
        // colour while the separate successText has to meet 4.5.
        EXPECT_EQ(theme.success, contrastArgb(0xFF66BB6A));
        EXPECT_EQ(theme.input.errorBorder, base->colors.error);
    }
}

} // namespace
