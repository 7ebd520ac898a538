/*
 * Checks when the update policy and the state of an update lead to a forced dialog or a restart
 * prompt, and how those widgets and the sidebar entry behave. DesktopUpdatePrompts combines two
 * cubits, one fed by a scripted updater host and one by scripted HTTP answers, and asks a prompt
 * layer to show the result. FakeLayer merely counts those requests, while one test uses a real
 * overlay layer. Replies are scripted before the call that needs them; a call without one waits
 * for answerHeld(). The timed rules run on a fake clock that tests advance by hand.
 */
#include "desktop/updates/desktop_update_prompts.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "blocs/desktop_update_cubit.h"
#include "blocs/desktop_update_policy_cubit.h"
#include "dazz_build_paths.h"
#include "desktop/updates/desktop_force_update_dialog.h"
#include "desktop/updates/desktop_restart_prompt.h"
#include "desktop/updates/root_update_prompt_layer.h"
#include "fake_clock.h"
#include "fake_updater_host.h"
#include "in_memory_preferences.h"
#include "l10n/locale_service.h"
#include "log_capture.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "services/analytics_manager.h"
#include "start_up_fakes.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "utils/dazz_shared_preferences.h"
#include "widget_helpers.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using dazz::test::child;
using dazz::test::FakeUpdaterHost;
using dazz::test::runTask;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The root layer as the prompts see it: it records what it was asked to show.
class FakeLayer final : public DesktopUpdatePromptLayer
{
public:
    // Counts of requests, not of what is open now, so a dialog opened twice by mistake shows up as
    // 2.
    int forceDialogsOpened = 0;
    int forceDialogsRemoved = 0;
    int restartPromptsOpened = 0;

    void openForceDialog(std::function<void()> ended) override
    {
        ++forceDialogsOpened;
        m_forceEnded = std::move(ended);
    }

    void removeForceDialog() override
    {
        ++forceDialogsRemoved;
        // The member is emptied before the call, so a callback that opens a new dialog can store
        // its own `ended` without losing it, and a second removal calls nothing.
        if (auto ended = std::exchange(m_forceEnded, {}))
            ended();
    }

    void openRestartPrompt(std::function<void()> closed) override
    {
        ++restartPromptsOpened;
        m_restartClosed = std::move(closed);
    }

    // The user chose Later.
    void later()
    {
        // Fails with a clear message when no prompt is open; calling an empty std::function would
        // throw instead.
        ASSERT_TRUE(m_restartClosed);
        std::exchange(m_restartClosed, {})();
    }

private:
    std::function<void()> m_forceEnded;
    std::function<void()> m_restartClosed;
};

// Both update state holders over fakes (the host's channel, the backend's policy answers)
// on a fake clock, with English texts in the light theme.
class DesktopUpdatePromptsTest : public testing::Test
{
protected:
    DesktopUpdatePromptsTest()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        runTask(m_preferences.initialize());
        // Set before the policy starts, so a test begins under "none" and nothing is shown until
        // it changes the urgency.
        m_http.setHandler(
            [](const HttpRequest &) { return test::jsonResponse(R"({"update": "none"})"); });
        runTask(m_policy.start());
    }

    ~DesktopUpdatePromptsTest() override
    {
        // Closed here because members are destroyed only after this body, so the host, the clock
        // and the HTTP client are still there.
        m_policy.close();
        m_updates.close();
    }

    // By default the host reports an installed app with no update waiting; installed("1.9.2")
    // reports one that is ready. The reply is scripted first, since start() asks for it.
    void startUpdates(engine::Value status = FakeUpdaterHost::installed())
    {
        m_host.script("status", FakeUpdaterHost::success(std::move(status)));
        runTask(m_updates.start());
    }

    void setUrgency(const char *name)
    {
        // "required" gives {"update": "required"}. The handler keeps its own copy of the body, as
        // it stays in use after this function returns.
        const QByteArray body = QByteArray(R"({"update": ")") + name + "\"}";
        m_http.setHandler([body](const HttpRequest &) { return test::jsonResponse(body); });
        runTask(m_policy.refresh());
        // Lets the reaction to the new urgency run, such as the check under "recommended", so
        // tests can count right after the call.
        FakeUpdaterHost::settle();
    }

    // A failed restart, then a check that finds and downloads `version`.
    void downloadAgain(const std::string &version)
    {
        // The failed restart takes the cubit out of its ready state, so that even the same version
        // can become ready a second time.
        m_host.script("restart", FakeUpdaterHost::error("restart_failed", "busy file"));
        runTask(m_updates.restartToUpdate(false));
        m_host.script("check", FakeUpdaterHost::success(engine::ValueMap{{"version", version}}));
        m_host.script("download", FakeUpdaterHost::success());
        runTask(m_updates.checkNow());
    }

    // Counts calls since the fixture was made, not since the last look.
    std::size_t callsOf(const std::string &method) const
    {
        const auto methods = m_host.methods();
        return static_cast<std::size_t>(std::count(methods.begin(), methods.end(), method));
    }

    // The order of these members matters: they are built from top to bottom, and later ones are
    // handed earlier ones, as m_updates is m_updater, m_analytics and m_clock.
    std::optional<QString> m_language;
    LocaleService m_locale{[this] { return m_language; }, [] { return QStringList{u"en"_s}; }};
    test::LogCapture m_logs;
    test::FakeClock m_clock;
    test::RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    FakeUpdaterHost m_host;
    DesktopUpdater m_updater{m_host.moduleSide(), u"http://127.0.0.1:1/feed/"_s};
    DesktopUpdateCubit m_updates{m_updater, [] { return std::nullopt; }, m_analytics, m_clock};
    test::ScriptedHttpClient m_http;
    test::InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    DesktopUpdatePolicyClient m_policyClient{m_http, m_clock, u"http://127.0.0.1:1/policy"_s};
    DesktopUpdatePolicyCubit m_policy{m_policyClient,
                                      m_preferences,
                                      m_clock,
                                      [] { return test::readyTask(u"1.9.1"_s); },
                                      [] { return test::readyTask(u"install-1"_s); },
                                      [] { return std::nullopt; }};
    FakeLayer m_layer;
};

// Names the buttons in the order the card holds them, which the ElementsAre checks depend on.
// isVisibleTo() ignores whether the card itself is shown, so this also works on cards without a
// show().
QStringList visibleButtons(const QWidget &card)
{
    QStringList names;
    for (const auto *button : card.findChildren<QPushButton *>()) {
        if (button->isVisibleTo(&card))
            names.append(button->objectName());
    }
    return names;
}

// A missing label, a hidden one and an empty one all give an empty string, so comparing with
// QString() means that no text is to be seen.
QString visibleText(const QWidget &card, const QString &name)
{
    const auto *label = child<QLabel>(card, name);
    return label != nullptr && label->isVisibleTo(&card) ? label->text() : QString();
}

} // namespace

TEST_F(DesktopUpdatePromptsTest, RequiredHoldsOneForcedDialogUntilThePolicyLetsGo)
{
    startUpdates();
    DesktopUpdatePrompts prompts(m_updates, m_policy, m_layer, m_clock);
    prompts.start();
    EXPECT_EQ(m_layer.forceDialogsOpened, 0);

    setUrgency("required");
    prompts.start(); // the urgency held already counts as a change: still one dialog
    EXPECT_EQ(m_layer.forceDialogsOpened, 1);
    EXPECT_TRUE(prompts.isForceDialogOpen());

    setUrgency("none");
    // The fake layer runs the stored `ended` callback on removal, just as a dialog that really
    // closes would report it.
    EXPECT_EQ(m_layer.forceDialogsRemoved, 1);
    EXPECT_FALSE(prompts.isForceDialogOpen());

    // recommended checks at once
    m_host.script("check", FakeUpdaterHost::success());
    setUrgency("recommended");
    // The scripted reply names no version, so no download follows and there is nothing to ask a
    // restart for.
    EXPECT_EQ(callsOf("check"), 1u);
    EXPECT_EQ(m_layer.forceDialogsOpened, 1);
    EXPECT_EQ(m_layer.restartPromptsOpened, 0);
}

TEST_F(DesktopUpdatePromptsTest, AsksToRestartOncePerVersionInADay)
{
    startUpdates();
    DesktopUpdatePrompts prompts(m_updates, m_policy, m_layer, m_clock);
    prompts.start();
    // Both replies are needed before the urgency changes, because "recommended" checks at once and
    // a version found is downloaded straight after.
    m_host.script("check", FakeUpdaterHost::success(engine::ValueMap{{"version", "1.9.2"}}));
    m_host.script("download", FakeUpdaterHost::success());
    setUrgency("recommended");
    EXPECT_EQ(m_updates.state(), DesktopUpdateState(DesktopUpdateReadyToRestart{u"1.9.2"_s}));
    EXPECT_EQ(m_layer.restartPromptsOpened, 1);
    EXPECT_TRUE(prompts.isRestartPromptShowing());
    m_layer.later();

    downloadAgain("1.9.2");
    EXPECT_EQ(m_updates.state(), DesktopUpdateState(DesktopUpdateReadyToRestart{u"1.9.2"_s}));
    // Half an hour since the prompt for 1.9.2, well inside its 24 hours, so becoming ready again
    // stays silent.
    m_clock.advance(1800s);
    EXPECT_EQ(m_layer.restartPromptsOpened, 1) << "the same version within 24 hours";

    downloadAgain("1.9.3");
    EXPECT_EQ(m_layer.restartPromptsOpened, 2) << "another version at once";
    m_layer.later();
    // The day is counted from the prompt for 1.9.3. After 23 hours it is still running.
    m_clock.advance(23h);
    EXPECT_EQ(m_layer.restartPromptsOpened, 2);
    // Makes 24 hours and 30 minutes since that prompt: the day is over, and the extra half hour
    // gives the repeated check time to come round.
    m_clock.advance(1h + 1800s);
    EXPECT_EQ(m_layer.restartPromptsOpened, 3) << "the re-check a day later";
    EXPECT_EQ(m_layer.forceDialogsOpened, 0);
}

// On the root view's layer, as the app shows them: over the sign-in page as over any other.
TEST_F(DesktopUpdatePromptsTest, RootLayerBlocksThePageUnderTheForcedDialog)
{
    startUpdates();
    QWidget root;
    root.resize(900, 700);
    auto *signInEmail = new QLineEdit(&root);
    signInEmail->setGeometry(40, 40, 300, 32);
    // Created after the field and with the same parent, so it is stacked above the page.
    auto *layer = new OverlayLayer(&root);
    int websiteOpened = 0;
    RootUpdatePromptLayer rootLayer(*layer, m_updates, [&websiteOpened] { ++websiteOpened; });
    // start() isn't called here, so this test also relies on a later change of urgency reaching
    // the prompts without it.
    DesktopUpdatePrompts prompts(m_updates, m_policy, rootLayer, m_clock);
    root.show();
    signInEmail->setFocus();

    // the dialog's own check fails: Open website and Retry are offered
    m_host.script("check", FakeUpdaterHost::error("check_failed", "offline"));
    setUrgency("required");
    ASSERT_NE(layer->top(), nullptr);
    OverlayRoute *route = layer->top();
    EXPECT_EQ(route->name(), u"desktopForceUpdate"_s);
    EXPECT_TRUE(route->content()->isVisible());
    EXPECT_FALSE(signInEmail->hasFocus());
    // neither a click on the page below nor Escape closes it
    QTest::mouseClick(route, Qt::LeftButton, {}, signInEmail->geometry().center());
    QTest::keyClick(route, Qt::Key_Escape);
    // Lets a queued close take effect first; otherwise the route could still be on top merely
    // because its removal was pending.
    QCoreApplication::processEvents();
    EXPECT_EQ(layer->top(), route);
    EXPECT_TRUE(prompts.isForceDialogOpen());
    auto *website = child<QPushButton>(*route->content(), u"openWebsiteButton"_s);
    ASSERT_NE(website, nullptr);
    ASSERT_TRUE(website->isVisible());
    QTest::mouseClick(website, Qt::LeftButton);
    EXPECT_EQ(websiteOpened, 1);

    setUrgency("none");
    // No one closed the dialog by hand: the policy's new answer alone removes its route from the
    // layer.
    EXPECT_TRUE(layer->isEmpty());
    EXPECT_FALSE(prompts.isForceDialogOpen());

    // the restart prompt closes on Escape like Later, and may come again for a new version
    m_host.script("check", FakeUpdaterHost::success(engine::ValueMap{{"version", "1.9.2"}}));
    m_host.script("download", FakeUpdaterHost::success());
    setUrgency("recommended");
    ASSERT_NE(layer->top(), nullptr);
    EXPECT_EQ(layer->top()->name(), u"desktopRestartPrompt"_s);
    EXPECT_TRUE(prompts.isRestartPromptShowing());
    QTest::keyClick(layer->top(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(layer->isEmpty());
    EXPECT_FALSE(prompts.isRestartPromptShowing());
    // The clock hasn't moved since the prompt for 1.9.2, so that version would be held back for
    // the day. Another one is needed to bring the prompt again.
    downloadAgain("1.9.3");
    ASSERT_NE(layer->top(), nullptr);
    auto *later = child<QPushButton>(*layer->top()->content(), u"laterButton"_s);
    ASSERT_NE(later, nullptr);
    QTest::mouseClick(later, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(layer->isEmpty());
    EXPECT_FALSE(prompts.isRestartPromptShowing());
}

TEST_F(DesktopUpdatePromptsTest, NoRestartPromptUnderNoneOrRequired)
{
    // The host has 1.9.2 waiting from the start, so what holds the prompt back below is the policy
    // and not a missing update.
    startUpdates(FakeUpdaterHost::installed("1.9.2"));
    DesktopUpdatePrompts prompts(m_updates, m_policy, m_layer, m_clock);
    prompts.start();
    m_clock.advance(1800s);
    EXPECT_EQ(m_layer.restartPromptsOpened, 0);

    setUrgency("required");
    m_clock.advance(1800s);
    // Under "required" the forced dialog takes the prompt's place, even with a version ready.
    EXPECT_EQ(m_layer.restartPromptsOpened, 0);
    EXPECT_EQ(m_layer.forceDialogsOpened, 1);

    setUrgency("recommended");
    EXPECT_EQ(m_layer.forceDialogsRemoved, 1);
    // One change does both: the forced dialog goes and the prompt comes. The version was ready
    // already, so no check or download reply is scripted.
    EXPECT_EQ(m_layer.restartPromptsOpened, 1);
}

TEST_F(DesktopUpdatePromptsTest, ForcedDialogFollowsTheUpdateState)
{
    int websiteOpened = 0;
    DesktopForceUpdateDialog dialog(m_updates, [&websiteOpened] { ++websiteOpened; });
    // Opened before the cubit has started, so the dialog first has to cope with an app not known
    // to be installed.
    dialog.show();
    FakeUpdaterHost::settle();
    const auto manual = u"Download the latest version of DazzLoom from dazzloom.app."_s;

    // not installed: only the way by hand
    EXPECT_EQ(visibleText(dialog, u"forceUpdateTitle"_s), u"Update required"_s);
    EXPECT_EQ(visibleText(dialog, u"forceUpdateDetail"_s), manual);
    EXPECT_THAT(visibleButtons(dialog), ElementsAre(u"openWebsiteButton"_s));
    EXPECT_EQ(callsOf("check"), 0u);
    QTest::mouseClick(child<QPushButton>(dialog, u"openWebsiteButton"_s), Qt::LeftButton);
    EXPECT_EQ(websiteOpened, 1);

    // the check the dialog asked for on opening runs once the host says it is installed
    startUpdates();
    FakeUpdaterHost::settle();
    EXPECT_EQ(callsOf("check"), 1u);
    EXPECT_EQ(visibleText(dialog, u"forceUpdateProgressLabel"_s), u"Looking for the update…"_s);
    // The check had no scripted reply and was held, which is what let the test read the searching
    // text. This answer has no version, so the dialog falls back to the way by hand and adds
    // Retry.
    m_host.answerHeld("check", FakeUpdaterHost::success());
    EXPECT_EQ(visibleText(dialog, u"forceUpdateDetail"_s), manual);
    EXPECT_THAT(visibleButtons(dialog), ElementsAre(u"openWebsiteButton"_s, u"retryButton"_s));

    QTest::mouseClick(child<QPushButton>(dialog, u"retryButton"_s), Qt::LeftButton);
    FakeUpdaterHost::settle();
    EXPECT_EQ(visibleText(dialog, u"forceUpdateProgressLabel"_s), u"Looking for the update…"_s);
    // Qt draws a bar whose minimum and maximum are both 0 as busy, without a percentage, since a
    // check has no known length.
    EXPECT_EQ(child<QProgressBar>(dialog, u"forceUpdateProgressBar"_s)->maximum(), 0);
    // With no button on show, a second check can't be started by click while this one runs.
    EXPECT_THAT(visibleButtons(dialog), IsEmpty());
    EXPECT_EQ(visibleText(dialog, u"forceUpdateDetail"_s), QString());

    // The version found starts the download, which is held too, so progress can be sent while it
    // runs. The 40 has to reach both the label and the bar.
    m_host.answerHeld("check", FakeUpdaterHost::success(engine::ValueMap{{"version", "1.9.2"}}));
    m_host.sendProgress(40);
    EXPECT_EQ(visibleText(dialog, u"forceUpdateProgressLabel"_s), u"Downloading the update… 40%"_s);
    EXPECT_EQ(child<QProgressBar>(dialog, u"forceUpdateProgressBar"_s)->value(), 40);
    EXPECT_THAT(visibleButtons(dialog), IsEmpty());

    m_host.answerHeld("download", FakeUpdaterHost::success());
    // Once the update is there, restarting is the one way on; the website and Retry are gone.
    EXPECT_THAT(visibleButtons(dialog), ElementsAre(u"restartNowButton"_s));
    EXPECT_EQ(visibleText(dialog, u"forceUpdateDetail"_s), QString());
    EXPECT_EQ(visibleText(dialog, u"forceUpdateProgressLabel"_s), QString());

    m_host.script("restart", FakeUpdaterHost::error("restart_failed", "no helper"));
    QTest::mouseClick(child<QPushButton>(dialog, u"restartNowButton"_s), Qt::LeftButton);
    FakeUpdaterHost::settle();
    // Recorded although the restart failed, so it counts the attempt. The forced dialog reports
    // `forced` as true, the restart prompt further down as false.
    EXPECT_EQ(m_sink.only(u"desktop_update_restart"_s),
              (AnalyticsParameters{{u"version"_s, u"1.9.2"_s}, {u"forced"_s, true}}));
    EXPECT_EQ(visibleText(dialog, u"forceUpdateDetail"_s),
              u"The update could not be downloaded. Check your internet connection and try "
              u"again."_s);
    EXPECT_THAT(visibleButtons(dialog), ElementsAre(u"openWebsiteButton"_s, u"retryButton"_s));

    // Sent to the dialog itself, with no overlay route in between that could swallow the key.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DesktopUpdatePromptsTest, ForcedDialogChecksOnceWhenItOpens)
{
    startUpdates(FakeUpdaterHost::installed("1.9.2"));
    // The empty function stands in for opening the website, which this test doesn't do.
    DesktopForceUpdateDialog waiting(m_updates, {});
    FakeUpdaterHost::settle();
    EXPECT_THAT(visibleButtons(waiting), ElementsAre(u"restartNowButton"_s));
    EXPECT_EQ(callsOf("check"), 0u) << "nothing to look for while an update waits";

    // A second host and cubit, because m_updates already has a version waiting and the other case
    // needs one without.
    test::FakeClock clock;
    FakeUpdaterHost host;
    DesktopUpdater updater(host.moduleSide(), u"http://127.0.0.1:1/feed/"_s);
    DesktopUpdateCubit updates(
        updater, [] { return std::nullopt; }, m_analytics, clock);
    host.script("status", FakeUpdaterHost::success(FakeUpdaterHost::installed()));
    runTask(updates.start());
    DesktopForceUpdateDialog fresh(updates, {});
    FakeUpdaterHost::settle();
    // The exact list of calls: one "status" from start() and one "check" from the dialog, with no
    // repeat.
    EXPECT_EQ(host.methods(), (std::vector<std::string>{"status", "check"}));
    // Ends the held check before the cubit closes and the local host goes out of scope.
    host.answerHeld("check", FakeUpdaterHost::success());
    updates.close();
}

TEST_F(DesktopUpdatePromptsTest, RestartPromptAndSidebarEntry)
{
    startUpdates();
    QWidget sidebar;
    // Hidden until a version is ready. The sidebar is never shown here, hence isVisibleTo() and
    // not isVisible().
    auto *item = new RestartToUpdateItem(m_updates, &sidebar);
    EXPECT_FALSE(item->isVisibleTo(&sidebar));

    m_host.script("check", FakeUpdaterHost::success(engine::ValueMap{{"version", "1.9.2"}}));
    m_host.script("download", FakeUpdaterHost::success());
    runTask(m_updates.checkNow());
    EXPECT_TRUE(item->isVisibleTo(&sidebar));
    EXPECT_EQ(item->text(), u"Restart to update"_s);

    struct Case
    {
        const char *name;
        std::function<void(DesktopRestartPrompt &)> act;
        // The total number of restart calls once the case has run, not the number it adds. It
        // reads 0, 0, 0, 1 because "Restart now" is last; a case put after it would have to expect
        // at least 1.
        std::size_t restarts;
    };

    const std::vector<Case> cases{
        {"Later",
         [](DesktopRestartPrompt &p) {
             QTest::mouseClick(child<QPushButton>(p, u"laterButton"_s), Qt::LeftButton);
         },
         0},
        {"Escape", [](DesktopRestartPrompt &p) { QTest::keyClick(&p, Qt::Key_Escape); }, 0},
        {"a click outside", [](DesktopRestartPrompt &p) { p.dismiss(); }, 0},
        {"Restart now",
         [](DesktopRestartPrompt &p) {
             QTest::mouseClick(child<QPushButton>(p, u"restartNowButton"_s), Qt::LeftButton);
         },
         1},
    };
    m_host.script("restart", FakeUpdaterHost::error("restart_failed", "no helper"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new prompt for each case on the same cubit: the first three ways of closing leave the
        // version ready for the next.
        DesktopRestartPrompt prompt(m_updates);
        prompt.show();
        int closed = 0;
        QObject::connect(&prompt, &DesktopRestartPrompt::closed, &prompt, [&closed] { ++closed; });
        c.act(prompt);
        FakeUpdaterHost::settle();
        // Exactly one signal whichever way it closes, so a listener that clears its state on it
        // runs once.
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(callsOf("restart"), c.restarts);
    }
    EXPECT_EQ(m_sink.only(u"desktop_update_restart"_s),
              (AnalyticsParameters{{u"version"_s, u"1.9.2"_s}, {u"forced"_s, false}}));
    EXPECT_FALSE(item->isVisibleTo(&sidebar)) << "the failed restart";

    // After the failure the version has to be found and downloaded again before the entry can
    // start another restart, the second in the total below.
    m_host.script("check", FakeUpdaterHost::success(engine::ValueMap{{"version", "1.9.2"}}));
    m_host.script("download", FakeUpdaterHost::success());
    m_host.script("restart", FakeUpdaterHost::success());
    runTask(m_updates.checkNow());
    QTest::mouseClick(item, Qt::LeftButton);
    FakeUpdaterHost::settle();
    EXPECT_EQ(callsOf("restart"), 2u);
}

// The keyboard reaches the sidebar's entry with Tab, never with a click, and presses it with
// Enter as with Space.
TEST_F(DesktopUpdatePromptsTest, RestartEntryTakesTabEnterAndSpace)
{
    startUpdates();
    QWidget sidebar;
    auto *layout = new QVBoxLayout(&sidebar);
    auto *before = new QLineEdit(&sidebar);
    layout->addWidget(before);
    auto *item = new RestartToUpdateItem(m_updates, &sidebar);
    layout->addWidget(item);
    m_host.script("check", FakeUpdaterHost::success(engine::ValueMap{{"version", "1.9.2"}}));
    m_host.script("download", FakeUpdaterHost::success());
    m_host.script("restart", FakeUpdaterHost::success());
    runTask(m_updates.checkNow());
    sidebar.show();
    // hasFocus() is true only within the active window, so the focus checks below need this.
    QApplication::setActiveWindow(&sidebar);
    before->setFocus(Qt::OtherFocusReason);
    int presses = 0;
    QObject::connect(item, &QAbstractButton::clicked, item, [&presses] { ++presses; });

    // a click leaves the keyboard where it was
    QTest::mouseClick(item, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // Pressing the entry must not take the focus from the field, or a user who is typing would
    // lose their place.
    EXPECT_TRUE(before->hasFocus()) << QApplication::focusWidget();

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(item->hasFocus()) << QApplication::focusWidget();
    // Key_Return is the main key and Key_Enter the one on the keypad, so both are tried.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Enter, Qt::Key_Return}) {
        SCOPED_TRACE(int(key));
        QTest::keyClick(item, key);
        // The mouse click left the count at 1, so one press by key makes 2. It is set back to 1
        // for the next key, which would expose a key that presses twice or not at all.
        EXPECT_EQ(presses, 2);
        presses = 1;
    }
    FakeUpdaterHost::settle();
    // One click and three keys make four presses, yet the host is asked once.
    EXPECT_EQ(callsOf("restart"), 1u) << "one restart on its way at a time";
}

// Pictures of each state of the forced-update dialog and of the restart prompt for people to
// look at; they assert nothing about pixels.
TEST_F(DesktopUpdatePromptsTest, WritesScreenshots)
{
    const QDir dir(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
    // mkpath(".") creates the folder itself, with its parents, when it isn't there yet.
    ASSERT_TRUE(dir.mkpath(u"."_s));
    const auto save = [&dir](QWidget &card, const QString &name) {
        // The width is fixed first, so adjustSize() can change just the height to suit the text.
        card.setFixedWidth(480);
        card.show();
        // Layout changes are posted as events. Sending them now brings the layout up to date
        // before the card is measured and grabbed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        card.adjustSize();
        const QString path = dir.filePath(name + u".png"_s);
        EXPECT_TRUE(card.grab().save(path)) << path.toStdString();
    };
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        for (const bool dark : {false, true}) {
            // Leaves three rounds: English light, English dark and German light. With seven
            // pictures a round that makes 21 files, named like "force_update_ready_dark_en.png".
            if (language == u"de"_s && dark)
                continue;
            applyTheme(*qApp, dark ? appThemeDark() : appThemeLight());
            const QString suffix = u"_%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s, language);

            // A new host and cubit for each round, because the pictures walk through the states
            // once, from not installed to a failed restart.
            test::FakeClock clock;
            FakeUpdaterHost host;
            DesktopUpdater updater(host.moduleSide(), u"http://127.0.0.1:1/feed/"_s);
            DesktopUpdateCubit updates(
                updater, [] { return std::nullopt; }, m_analytics, clock);
            DesktopForceUpdateDialog dialog(updates, {});
            save(dialog, u"force_update_unavailable"_s + suffix);
            host.script("status", FakeUpdaterHost::success(FakeUpdaterHost::installed()));
            runTask(updates.start());
            save(dialog, u"force_update_up_to_date"_s + suffix);
            QTest::mouseClick(child<QPushButton>(dialog, u"retryButton"_s), Qt::LeftButton);
            FakeUpdaterHost::settle();
            save(dialog, u"force_update_checking"_s + suffix);
            // Held replies let the test stop in the middle of the check and of the download for a
            // picture of each.
            host.answerHeld("check", FakeUpdaterHost::success(engine::ValueMap{{"version", "2"}}));
            host.sendProgress(40);
            save(dialog, u"force_update_downloading"_s + suffix);
            host.answerHeld("download", FakeUpdaterHost::success());
            save(dialog, u"force_update_ready"_s + suffix);
            host.script("restart", FakeUpdaterHost::error("restart_failed", "no helper"));
            runTask(updates.restartToUpdate(true));
            save(dialog, u"force_update_failed"_s + suffix);

            DesktopRestartPrompt prompt(updates);
            save(prompt, u"restart_prompt"_s + suffix);
            updates.close();
        }
    }
    // Drops the language chosen in the loop, and the next line puts back the light theme, which
    // belongs to the application and would carry over to later tests.
    m_locale.setLocale(std::nullopt);
    applyTheme(*qApp, appThemeLight());
}
