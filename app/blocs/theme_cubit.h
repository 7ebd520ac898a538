#pragma once

#include <optional>

#include <QString>

#include "utils/state_holder.h"

namespace dazz {

class DazzSharedPreferences;

// How the app picks its theme; system first.
enum class ThemeMode
{
    System,
    Light,
    Dark,
};

// "system", "light" or "dark", as stored under "theme_mode".
QString themeModeName(ThemeMode mode);
// Any other text gives the system mode.
ThemeMode themeModeFromName(const QString &name);

// The app's theme mode, read from and written to the preference "theme_mode". Lives with the
// root view; UI thread.
class ThemeCubit final : public StateHolder<ThemeMode>
{
public:
    explicit ThemeCubit(DazzSharedPreferences &preferences);

    // Stores the mode without waiting for the write, then makes it the state.
    void setThemeMode(ThemeMode mode);

private:
    DazzSharedPreferences &m_preferences;
};

} // namespace dazz
