/*
 * Maps theme modes to their stored names and back, and holds the current mode, which starts from
 * the stored preference and changes through setThemeMode.
 */
#include "blocs/theme_cubit.h"

#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return u"light"_s;
    case ThemeMode::Dark:
        return u"dark"_s;
    case ThemeMode::System:
        // Leaving the switch here lets a value outside the enumerators end in the same fallback
        // name.
        break;
    }
    return u"system"_s;
}

ThemeMode themeModeFromName(const QString &name)
{
    if (name == u"light"_s)
        return ThemeMode::Light;
    if (name == u"dark"_s)
        return ThemeMode::Dark;
    return ThemeMode::System;
}

ThemeCubit::ThemeCubit(DazzSharedPreferences &preferences)
    : StateHolder(themeModeFromName(preferences.themeMode()))
    , m_preferences(preferences)
{}

void ThemeCubit::setThemeMode(ThemeMode mode)
{
    fireAndForget(m_preferences.setThemeMode(themeModeName(mode)), u"storing the theme mode"_s);
    emit(mode);
}

} // namespace dazz
