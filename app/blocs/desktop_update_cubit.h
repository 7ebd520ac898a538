#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "blocs/desktop_update_state.h"
#include "utils/clock.h"
#include "utils/state_holder.h"

namespace dazz {

class AnalyticsManager;
class DesktopUpdater;

// The update of the running program, through the host: asks its status at start, checks 20 s
// later and every 30 minutes, downloads what a check finds and restarts into it on request.
// A timed check that fails before the download is retried once, 60 s later, without a failure
// event. One per process, made by the root view above sign-ins; its dependencies must outlive
// it. UI thread. Only channel errors are handled; other failures pass on to the caller.
class DesktopUpdateCubit final : public StateHolder<DesktopUpdateState>
{
public:
    using UserIdProvider = std::function<std::optional<QString>()>;

    static constexpr std::chrono::seconds kFirstCheckDelay{20};
    static constexpr std::chrono::seconds kCheckInterval{1800};
    static constexpr std::chrono::seconds kRetryDelay{60};

    DesktopUpdateCubit(DesktopUpdater &updater,
                       UserIdProvider userId,
                       AnalyticsManager &analytics,
                       Clock &clock);

    // Once: the host's status, then the timers.
    QCoro::Task<> start();
    // Ignored while a check or download runs, when unavailable and while an update waits;
    // asked before the host's status arrived, it runs once an installed status does.
    QCoro::Task<> checkNow();
    // Only while an update waits; `forced` from the forced-update dialog.
    QCoro::Task<> restartToUpdate(bool forced);
    // Cancels the timers; later results change nothing.
    void close() override;

    bool isBusy() const { return m_busy; }

private:
    QCoro::Task<> check(bool fromTimer);
    void runTimedCheck();
    void armPeriodicCheck();
    void emitIfOpen(DesktopUpdateState state);

    DesktopUpdater &m_updater;
    UserIdProvider m_userId;
    AnalyticsManager &m_analytics;
    Clock &m_clock;
    std::unique_ptr<TimerHandle> m_firstCheck;
    std::unique_ptr<TimerHandle> m_periodicCheck;
    std::unique_ptr<TimerHandle> m_retry;
    bool m_busy = false;
    bool m_restarting = false;
    bool m_statusKnown = false;
    bool m_checkAsked = false;
};

} // namespace dazz
