/*
 * Checks which look the app applies from the chosen theme mode and the platform's dark setting. A
 * scripted source feeds a SystemColorScheme, the switch weighs its readings against the
 * ThemeCubit's mode, and the looks it applies are appended to m_applied as bools, true for dark.
 * The tests compare that whole list, so a look applied twice fails as surely as a missing one.
 * Later readings travel through the event queue and need processEvents() before they can be seen.
 */
#include "desktop/start_up/app_theme_switch.h"

#include <thread>

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include "blocs/theme_cubit.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "styles/system_color_scheme.h"
#include "utils/dazz_shared_preferences.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace {

// The platform's setting as the test says it; answers as the real sources do, possibly from
// another thread's point of view, through the callback.
class ScriptedSchemeSource final : public ColorSchemeSource
{
public:
    explicit ScriptedSchemeSource(SchemeAnswer setting = std::nullopt)
        : m_setting(setting)
    {}

    // Has to run before say() or refresh(), which call the stored callback without a check;
    // calling an empty std::function throws.
    void start(std::function<void(SchemeAnswer dark)> answer) override
    {
        m_answer = std::move(answer);
        m_answer(m_setting);
    }

    void refresh() override
    {
        ++m_refreshes;
        m_answer(m_setting);
    }

    // Stores the answer as well as sending it, so a later refresh() repeats it instead of going
    // back to the first setting.
    void say(SchemeAnswer dark)
    {
        m_setting = dark;
        m_answer(dark);
    }

    int refreshes() const { return m_refreshes; }

private:
    std::function<void(SchemeAnswer dark)> m_answer;
    SchemeAnswer m_setting;
    int m_refreshes = 0;
};

class AppThemeSwitchTest : public testing::Test
{
protected:
    AppThemeSwitchTest()
    {
        auto source = std::make_unique<ScriptedSchemeSource>();
        // The scheme takes ownership of the source on the next line; this raw pointer stays usable
        // only while m_scheme lives.
        m_source = source.get();
        m_scheme = std::make_unique<SystemColorScheme>(std::move(source), false);
        m_host.resize(200, 120);
    }

    // The first look is applied during construction, so m_applied has an entry before any event is
    // processed. The callback captures the fixture.
    std::unique_ptr<AppThemeSwitch> makeSwitch()
    {
        return std::make_unique<AppThemeSwitch>(
            m_theme, m_scheme.get(), [this](bool dark) { m_applied.push_back(dark); }, m_host);
    }

    void systemSays(SchemeAnswer dark)
    {
        m_source->say(dark);
        QCoreApplication::processEvents(); // readings arrive on the UI thread, queued
    }

    test::InMemoryPreferences m_store;
    test::FakeClock m_clock;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    ThemeCubit m_theme{m_preferences};
    ScriptedSchemeSource *m_source = nullptr;
    std::unique_ptr<SystemColorScheme> m_scheme;
    QWidget m_host;
    std::vector<bool> m_applied;
};

TEST_F(AppThemeSwitchTest, SystemDefaultFollowsTheSystemWhileTheAppRuns)
{
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    const auto themeSwitch = makeSwitch();
    EXPECT_THAT(m_applied, ElementsAre(false));

    systemSays(true);
    EXPECT_THAT(m_applied, ElementsAre(false, true));
    EXPECT_TRUE(themeSwitch->dark());
    // the change on screen cross-fades
    EXPECT_NE(themeSwitch->fade().picture(), nullptr);

    // A repeated answer adds no entry: true, true, nullopt after the first look gives false, true,
    // false.
    systemSays(true);
    systemSays(std::nullopt); // no preference: the look the system had at start
    EXPECT_THAT(m_applied, ElementsAre(false, true, false));
}

TEST_F(AppThemeSwitchTest, ChosenLookIgnoresTheSystem)
{
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        SCOPED_TRACE(themeModeName(mode).toStdString());
        m_applied.clear();
        m_theme.setThemeMode(mode);
        // Made anew for each mode and destroyed at the end of the pass, so the next setThemeMode()
        // cannot add to m_applied through an old switch.
        const auto themeSwitch = makeSwitch();
        systemSays(true);
        systemSays(false);
        EXPECT_THAT(m_applied, ElementsAre(mode == ThemeMode::Dark));
    }
}

TEST_F(AppThemeSwitchTest, ChoosingSystemDefaultTakesTheSystemsLookAtOnce)
{
    m_theme.setThemeMode(ThemeMode::Light);
    systemSays(true);
    const auto themeSwitch = makeSwitch();
    // No events are processed after this call, so the dark look must come from the reading the
    // scheme already holds.
    m_theme.setThemeMode(ThemeMode::System);
    EXPECT_THAT(m_applied, ElementsAre(false, true));
}

TEST_F(AppThemeSwitchTest, FirstLookHasTheSettingReadAtStart)
{
    // as on Windows, where the registry answers before the first theme is applied
    SystemColorScheme scheme(std::make_unique<ScriptedSchemeSource>(true), false);
    AppThemeSwitch themeSwitch(
        m_theme, &scheme, [this](bool dark) { m_applied.push_back(dark); }, m_host);
    EXPECT_THAT(m_applied, ElementsAre(true));
}

TEST_F(AppThemeSwitchTest, ReadingFromTheWatchThreadArrivesOnTheUiThread)
{
    const auto themeSwitch = makeSwitch();
    std::thread watcher([this] { m_source->say(true); });
    watcher.join();
    // The join proves that say() has returned, yet the look is unchanged: the reading waits in the
    // queue for this thread.
    EXPECT_THAT(m_applied, ElementsAre(false));
    QCoreApplication::processEvents();
    EXPECT_THAT(m_applied, ElementsAre(false, true));
}

TEST_F(AppThemeSwitchTest, PlatformLookChangeEventsReadTheSettingAgainOnce)
{
    QObject window;
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&window, &themeChange);
    QEvent paletteChange(QEvent::ApplicationPaletteChange);
    // Both events are sent before the queue runs, so their requests must merge into one refresh;
    // start() does not count.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &paletteChange);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_source->refreshes(), 1);
}

} // namespace
