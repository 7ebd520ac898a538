/*
 * Two subscriptions and a repeating timer drive the prompts: an urgency change goes to
 * onUrgency(), while a finished download and the timer go straight to maybeAskToRestart(). Dialogs
 * open through the layer, and the callbacks handed to it clear the state that blocks a second one.
 * The owner calls start() to act on the urgency already held.
 */
#include "desktop/updates/desktop_update_prompts.h"

#include "blocs/desktop_update_cubit.h"
#include "blocs/desktop_update_policy_cubit.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

DesktopUpdatePrompts::DesktopUpdatePrompts(DesktopUpdateCubit &updates,
                                           DesktopUpdatePolicyCubit &policy,
                                           DesktopUpdatePromptLayer &layer,
                                           Clock &clock)
    : m_updates(updates)
    , m_policy(policy)
    , m_layer(layer)
    , m_clock(clock)
{
    armRecheck();
    m_urgencySubscription =
        m_policy.listen([this](const DesktopUpdateUrgency &urgency) { onUrgency(urgency); });
    m_stateSubscription = m_updates.listen([this](const DesktopUpdateState &state) {
        if (std::holds_alternative<DesktopUpdateReadyToRestart>(state))
            maybeAskToRestart();
    });
}

DesktopUpdatePrompts::~DesktopUpdatePrompts() = default;

void DesktopUpdatePrompts::start()
{
    onUrgency(m_policy.state());
}

void DesktopUpdatePrompts::armRecheck()
{
    // The callback arms the next wait itself, so the check repeats; it brings the prompt back
    // after kPromptGap even when no state changes.
    m_recheck = m_clock.startTimer(kRecheckInterval, [this] {
        armRecheck();
        maybeAskToRestart();
    });
}

void DesktopUpdatePrompts::onUrgency(DesktopUpdateUrgency urgency)
{
    if (urgency == DesktopUpdateUrgency::Required) {
        openForceDialog();
        return;
    }
    closeForceDialog();
    if (urgency == DesktopUpdateUrgency::Recommended) {
        fireAndForget(m_updates.checkNow(), u"recommended update check"_s);
        maybeAskToRestart();
    }
}

void DesktopUpdatePrompts::openForceDialog()
{
    if (m_forceDialog != 0)
        return;
    const std::uint64_t number = ++m_dialogsOpened;
    m_forceDialog = number;
    m_layer.openForceDialog([this, alive = OwnerGuard(m_lifeToken), number] {
        // a dialog that ends after a newer one was opened must not forget the newer one
        if (alive && m_forceDialog == number)
            m_forceDialog = 0;
    });
}

void DesktopUpdatePrompts::closeForceDialog()
{
    if (m_forceDialog == 0)
        return;
    // Cleared before the layer acts, so the ending dialog's callback no longer finds its number
    // and changes nothing.
    m_forceDialog = 0;
    m_layer.removeForceDialog();
}

void DesktopUpdatePrompts::maybeAskToRestart()
{
    const auto *ready = std::get_if<DesktopUpdateReadyToRestart>(&m_updates.state());
    if (m_restartPromptShowing || m_policy.state() != DesktopUpdateUrgency::Recommended
        || ready == nullptr)
        return;
    // A version shown at 10:00 stays quiet until 10:00 the next day; another version has its own
    // entry and may be asked about at once.
    const Instant now = m_clock.now();
    const auto last = m_lastRestartPrompt.find(ready->version);
    if (last != m_lastRestartPrompt.end() && now - last->second < kPromptGap)
        return;
    // The gap counts from showing the prompt, not from the user's answer to it.
    m_lastRestartPrompt[ready->version] = now;
    m_restartPromptShowing = true;
    m_layer.openRestartPrompt([this, alive = OwnerGuard(m_lifeToken)] {
        if (alive)
            m_restartPromptShowing = false;
    });
}

} // namespace dazz
