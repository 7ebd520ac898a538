#include "desktop/start_up/theme_seam.h"

#include <QApplication>
#include <QPalette>

#include "styles/app_theme.h"
#include "styles/theme_applier.h"

namespace dazz {

void applyAppTheme(QApplication &application, bool dark)
{
    static_cast<void>(systemPrefersDark()); // remembers the platform's colours first
    applyTheme(application, dark ? appThemeDark() : appThemeLight());
}

bool systemPrefersDark()
{
    // read once, before our own palette replaces the platform's
    static const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    return dark;
}

} // namespace dazz
