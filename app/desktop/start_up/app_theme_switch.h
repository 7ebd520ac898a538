#pragma once

#include <functional>
#include <optional>

#include <QObject>

#include "utils/subscription.h"
#include "widgets/theme_fade.h"

class QWidget;

namespace dazz {

class SystemColorScheme;
class ThemeCubit;

// Gives the app the light or the dark look that the theme mode asks for, "System Default"
// following the system's scheme while the app runs, and cross-fades a switch on screen. Lives
// with the root view; the cubit, the scheme and the host outlive it. UI thread.
class AppThemeSwitch final
{
public:
    using Applier = std::function<void(bool dark)>;

    // `system` may be null: "System Default" is then light.
    AppThemeSwitch(ThemeCubit &theme, SystemColorScheme *system, Applier apply, QWidget &host);
    ~AppThemeSwitch();

    AppThemeSwitch(const AppThemeSwitch &) = delete;
    AppThemeSwitch &operator=(const AppThemeSwitch &) = delete;

    // The look applied last.
    bool dark() const { return m_dark.value_or(false); }

    const ThemeFade &fade() const { return m_fade; }

private:
    void follow();

    ThemeCubit &m_theme;
    SystemColorScheme *m_system;
    Applier m_apply;
    ThemeFade m_fade;
    std::optional<bool> m_dark;
    Subscription m_modeSubscription;
    QMetaObject::Connection m_systemConnection;
};

} // namespace dazz
