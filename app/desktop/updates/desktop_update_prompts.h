#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <QString>

#include "services/desktop_update_policy_client.h"
#include "utils/clock.h"
#include "utils/owner_guard.h"
#include "utils/subscription.h"

namespace dazz {

class DesktopUpdateCubit;
class DesktopUpdatePolicyCubit;

// What the shell's root layer does for the update prompts. UI thread.
class DesktopUpdatePromptLayer
{
public:
    virtual ~DesktopUpdatePromptLayer() = default;
    // Shows a DesktopForceUpdateDialog above everything, the sign-in pages included, behind a
    // barrier that ignores clicks; `ended` runs when it goes, for whatever reason.
    virtual void openForceDialog(std::function<void()> ended) = 0;
    // Takes it away directly: the dialog itself refuses to be closed.
    virtual void removeForceDialog() = 0;
    // Shows a DesktopRestartPrompt; a click outside it or Escape closes it like Later.
    // `closed` runs when it goes, however.
    virtual void openRestartPrompt(std::function<void()> closed) = 0;
};

// Turns the update policy and the update state into prompts: the forced-update dialog while
// the policy says "required", and for "recommended" a check at once and, once the update is
// downloaded, the restart prompt at most once per version in 24 hours of this run. Lives
// above the initial page as long as the application; the state holders, the layer and the
// clock must outlive it. UI thread.
class DesktopUpdatePrompts final
{
public:
    static constexpr std::chrono::seconds kRecheckInterval{1800};
    static constexpr std::chrono::hours kPromptGap{24};

    DesktopUpdatePrompts(DesktopUpdateCubit &updates,
                         DesktopUpdatePolicyCubit &policy,
                         DesktopUpdatePromptLayer &layer,
                         Clock &clock);
    ~DesktopUpdatePrompts();
    DesktopUpdatePrompts(const DesktopUpdatePrompts &) = delete;
    DesktopUpdatePrompts &operator=(const DesktopUpdatePrompts &) = delete;

    // After the first frame: the urgency held now (the stored one, say) counts as a change.
    void start();

    bool isForceDialogOpen() const { return m_forceDialog != 0; }

    bool isRestartPromptShowing() const { return m_restartPromptShowing; }

private:
    void onUrgency(DesktopUpdateUrgency urgency);
    void openForceDialog();
    void closeForceDialog();
    void maybeAskToRestart();
    void armRecheck();

    DesktopUpdateCubit &m_updates;
    DesktopUpdatePolicyCubit &m_policy;
    DesktopUpdatePromptLayer &m_layer;
    Clock &m_clock;
    std::uint64_t m_forceDialog = 0; // the dialog held, by its number; 0: none
    std::uint64_t m_dialogsOpened = 0;
    bool m_restartPromptShowing = false;
    std::map<QString, Instant> m_lastRestartPrompt; // per version, this run only
    std::unique_ptr<TimerHandle> m_recheck;
    Subscription m_urgencySubscription;
    Subscription m_stateSubscription;
    LifeToken m_lifeToken;
};

} // namespace dazz
