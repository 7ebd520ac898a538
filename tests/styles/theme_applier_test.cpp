/*
 * Applies themes to the running application and reads the effect back from the application
 * palette, from widgets shown on screen and from the style sheet text. applyTheme takes a base
 * theme, and appliedTheme then returns the desktop theme derived from it, which is what the tests
 * compare with. The applied theme is shared by the whole process, so the tests must not rely on
 * what an earlier one left.
 */
#include "styles/theme_applier.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "styles/desktop_theme.h"
#include "styles/style_properties.h"

using namespace dazz;
using namespace Qt::StringLiterals;

namespace {

class ThemeApplierTest : public testing::Test
{
protected:
    // Runs after a failed test as well, so the next one does not inherit a dark application.
    ~ThemeApplierTest() override { applyTheme(*qApp, appThemeLight()); }
};

TEST_F(ThemeApplierTest, PaletteComesFromTheDesktopRoles)
{
    for (const AppTheme *base : {&appThemeLight(), &appThemeDark()}) {
        applyTheme(*qApp, *base);
        const AppTheme desktop = desktopThemeFrom(*base);
        EXPECT_EQ(appliedTheme(), desktop);
        const QPalette palette = QApplication::palette();
        EXPECT_EQ(palette.color(QPalette::Window), desktop.pageBackground);
        EXPECT_EQ(palette.color(QPalette::WindowText), desktop.colors.onSurface);
        EXPECT_EQ(palette.color(QPalette::Base), desktop.input.fill);
        EXPECT_EQ(palette.color(QPalette::Highlight), desktop.colors.primary);
        EXPECT_EQ(palette.color(QPalette::PlaceholderText), desktop.input.hint);
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), desktop.colors.outline);
    }
}

TEST_F(ThemeApplierTest, StyleSheetColoursWidgetsByTheirProperties)
{
    applyTheme(*qApp, appThemeDark());
    const AppTheme &theme = appliedTheme();
    QWidget window;
    auto *muted = new QLabel(u"muted"_s, &window);
    setTextRole(muted, TextRole::BodySmall);
    setTone(muted, Tone::Muted);
    auto *error = new QLabel(u"error"_s, &window);
    setTextRole(error, TextRole::BodySmall);
    setTone(error, Tone::Error);
    auto *primary = new QPushButton(u"go"_s, &window);
    setButtonVariant(primary, ButtonVariant::Primary);
    auto *discard = new QPushButton(u"discard"_s, &window);
    setButtonVariant(discard, ButtonVariant::Text);
    setTone(discard, Tone::Error);
    auto *plain = new QPushButton(u"more"_s, &window);
    setButtonVariant(plain, ButtonVariant::Text);
    // Qt applies a style sheet when it polishes a widget, which showing it brings about; the
    // palettes and fonts are read only after that.
    window.show();

    // Both buttons are the Text variant: the error tone replaces the primary colour that the plain
    // one keeps.
    EXPECT_EQ(discard->palette().color(QPalette::ButtonText), theme.errorText);
    EXPECT_EQ(plain->palette().color(QPalette::ButtonText), theme.colors.primary);
    // The disabled state has to win over the tone, or a disabled discard button would still show
    // in the error colour.
    discard->setEnabled(false);
    EXPECT_EQ(discard->palette().color(QPalette::ButtonText), theme.colors.outline);
    EXPECT_EQ(muted->palette().color(QPalette::WindowText), theme.colors.onSurfaceVariant);
    // A label in the error tone takes the error colour itself, while the button above takes
    // errorText.
    EXPECT_EQ(error->palette().color(QPalette::WindowText), theme.colors.error);
    EXPECT_EQ(muted->font().pixelSize(), theme.text.bodySmall.pixelSize);
    EXPECT_EQ(primary->palette().color(QPalette::ButtonText), theme.elevatedButton.foreground);

    // a later change of tone takes effect on a widget already shown
    setTone(error, Tone::Success);
    EXPECT_EQ(error->palette().color(QPalette::WindowText), theme.success);
}

TEST_F(ThemeApplierTest, StyleSheetLeavesNoPlaceholderUnfilled)
{
    for (const AppTheme *base : {&appThemeLight(), &appThemeDark()}) {
        const AppTheme desktop = desktopThemeFrom(*base);
        const QString sheet = styleSheetFrom(desktop);
        EXPECT_TRUE(sheet.contains(desktop.colors.primary.name()));
        EXPECT_TRUE(sheet.contains(desktop.colors.outlineVariant.name()));
        // QString::arg leaves a marker in place when too few values are given. This search also
        // catches %10 to %19, since they begin the same way.
        EXPECT_FALSE(sheet.contains(u"%1"_s)) << "an unfilled placeholder";
        EXPECT_FALSE(sheet.contains(u"%2"_s));
    }
}

} // namespace
