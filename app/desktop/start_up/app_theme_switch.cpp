/*
 * Reduces the theme mode and the system's scheme to one dark flag and applies it when it changes.
 * Both sources call follow, which reads them afresh and stops if the result is the same.
 */
#include "desktop/start_up/app_theme_switch.h"

#include <QWidget>

#include "blocs/theme_cubit.h"
#include "styles/system_color_scheme.h"

namespace dazz {

AppThemeSwitch::AppThemeSwitch(ThemeCubit &theme,
                               SystemColorScheme *system,
                               Applier apply,
                               QWidget &host)
    : m_theme(theme)
    , m_system(system)
    , m_apply(std::move(apply))
    , m_fade(host)
{
    m_modeSubscription = m_theme.listen([this](const ThemeMode &) { follow(); });
    if (m_system)
        m_systemConnection =
            QObject::connect(m_system, &SystemColorScheme::changed, &host, [this] { follow(); });
    follow();
}

AppThemeSwitch::~AppThemeSwitch()
{
    // The connection's context is the host, which outlives this object; left connected, a scheme
    // change would call follow on a destroyed switch.
    QObject::disconnect(m_systemConnection);
}

void AppThemeSwitch::follow()
{
    if (!m_apply)
        return;
    const ThemeMode mode = m_theme.state();
    const bool dark = mode == ThemeMode::Dark
                      || (mode == ThemeMode::System && m_system && m_system->prefersDark());
    if (m_dark == dark)
        return;
    const bool first = !m_dark;
    m_dark = dark;
    // The first look is applied directly, as there is no earlier one to fade from.
    if (first)
        m_apply(dark);
    else
        m_fade.run([this, dark] { m_apply(dark); });
}

} // namespace dazz
