/*
 * Drives the update from the host's status through check and download to restart, publishing each
 * step as the state. start() must settle the status first, because check() merely notes a request
 * until then. Timed, manual and retried checks all run through check(), where m_busy and the
 * current state keep a second one from starting. After each wait the coroutines test whether the
 * cubit still exists before touching members, and whether it is closed before publishing.
 */
#include "blocs/desktop_update_cubit.h"

#include <utility>

#include "services/analytics_manager.h"
#include "services/desktop_updater.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

DesktopUpdateCubit::DesktopUpdateCubit(DesktopUpdater &updater,
                                       UserIdProvider userId,
                                       AnalyticsManager &analytics,
                                       Clock &clock)
    : StateHolder(DesktopUpdateUnavailable{})
    , m_updater(updater)
    , m_userId(std::move(userId))
    , m_analytics(analytics)
    , m_clock(clock)
{}

QCoro::Task<> DesktopUpdateCubit::start()
{
    const OwnerGuard alive(lifeToken());
    DesktopUpdaterStatus status;
    try {
        status = co_await m_updater.status(m_userId());
    } catch (const ChannelError &error) {
        // The status counts as known even on failure; the state stays Unavailable, so later checks
        // end at once instead of being noted.
        if (alive)
            m_statusKnown = true;
        logger().error(u"Desktop updater status failed: "_s + error.toString());
        co_return;
    }
    if (!alive)
        co_return;
    m_statusKnown = true;
    // not installed by the installer: no check can ever work in this process
    if (!status.installed || isClosed())
        co_return;
    // An update that is already downloaded needs no timers, since check() refuses to run in this
    // state.
    if (status.downloadedVersion) {
        emitIfOpen(DesktopUpdateReadyToRestart{*status.downloadedVersion});
        co_return;
    }
    // Leaving Unavailable is what lets check() pass, so this comes before the timers and the noted
    // request.
    emitIfOpen(DesktopUpdateUpToDate{});
    m_firstCheck = m_clock.startTimer(kFirstCheckDelay, [this] { runTimedCheck(); });
    armPeriodicCheck();
    // the forced-update dialog may have asked before the host answered
    if (std::exchange(m_checkAsked, false))
        fireAndForget(check(false), u"desktop update check"_s);
}

QCoro::Task<> DesktopUpdateCubit::checkNow()
{
    return check(false);
}

void DesktopUpdateCubit::runTimedCheck()
{
    fireAndForget(check(true), u"desktop update check"_s);
}

void DesktopUpdateCubit::armPeriodicCheck()
{
    // Each tick starts the next timer before its check, so a slow or failed check neither delays
    // nor ends the series.
    m_periodicCheck = m_clock.startTimer(kCheckInterval, [this] {
        armPeriodicCheck();
        runTimedCheck();
    });
}

QCoro::Task<> DesktopUpdateCubit::check(bool fromTimer)
{
    // A flag rather than a count: several early requests become one check.
    if (!m_statusKnown) {
        m_checkAsked = true;
        co_return;
    }
    if (m_busy || isClosed() || std::holds_alternative<DesktopUpdateUnavailable>(state())
        || std::holds_alternative<DesktopUpdateReadyToRestart>(state()))
        co_return;
    const OwnerGuard alive(lifeToken());
    // No wait lies between the test above and this line, so two calls on the UI thread cannot both
    // pass.
    m_busy = true;
    // Tells the handler below which step failed; it decides on the retry and names the failure in
    // the event and the state.
    QString stage = u"check"_s;
    try {
        emitIfOpen(DesktopUpdateChecking{});
        const std::optional<QString> userId = m_userId();
        const std::optional<QString> version = co_await m_updater.check(userId);
        // closed meanwhile: no download is started for a holder nobody listens to
        if (!alive || isClosed())
            co_return;
        if (!version) {
            emitIfOpen(DesktopUpdateUpToDate{});
            m_busy = false;
            co_return;
        }
        if (!isClosed())
            m_analytics.desktopUpdateFound(*version);
        stage = u"download"_s;
        emitIfOpen(DesktopUpdateDownloading{*version, 0});
        // The callback holds its own guard and version, so a late progress report depends neither
        // on this coroutine's locals nor on a living cubit.
        auto onProgress = [this, alive, downloading = *version](int percent) {
            if (alive)
                emitIfOpen(DesktopUpdateDownloading{downloading, percent});
        };
        co_await m_updater.download(std::move(onProgress), userId);
        if (!alive)
            co_return;
        if (!isClosed())
            m_analytics.desktopUpdateDownloaded(*version);
        emitIfOpen(DesktopUpdateReadyToRestart{*version});
        m_busy = false;
    } catch (const ChannelError &error) {
        if (!alive)
            co_return;
        logger().warning(
            u"Desktop update %1 failed: %2 %3"_s.arg(stage, error.code(), error.channelMessage()));
        // The retry goes through checkNow(), so fromTimer is false the second time: if it fails
        // too, the failure event is sent and no further retry is set. A timed check that fails
        // while downloading is reported at once.
        if (fromTimer && stage == u"check"_s) {
            // a timed check may meet a passing network failure: one quiet retry
            m_retry = m_clock.startTimer(
                kRetryDelay, [this] { fireAndForget(checkNow(), u"desktop update retry"_s); });
        } else if (!isClosed()) {
            m_analytics.desktopUpdateFailed(stage, error.description());
        }
        // Failed is not among the states check() refuses, so the retry and the next periodic check
        // can run.
        emitIfOpen(DesktopUpdateFailed{stage});
        m_busy = false;
    } catch (const std::exception &) {
        // Releases the flag before passing the error on; otherwise every later check would be
        // refused.
        if (alive)
            m_busy = false;
        throw;
    }
}

QCoro::Task<> DesktopUpdateCubit::restartToUpdate(bool forced)
{
    const auto *ready = std::get_if<DesktopUpdateReadyToRestart>(&state());
    if (ready == nullptr || m_restarting || isClosed())
        co_return;
    // Copied because the state may be replaced during the waits below, which would leave the ready
    // pointer invalid.
    const QString version = ready->version;
    const OwnerGuard alive(lifeToken());
    // a second click while the first restart is on its way must not hand the update over twice
    m_restarting = true;
    m_analytics.desktopUpdateRestart(version, forced);
    // the restart event must leave before the process ends
    co_await m_analytics.flushCollector();
    if (!alive)
        co_return;
    try {
        co_await m_updater.restart(m_userId());
    } catch (const ChannelError &error) {
        if (!alive)
            co_return;
        // Reset on failure only; after a successful call the flag stays set and further restart
        // requests are ignored. The Failed state below also means that a new check must reach
        // ReadyToRestart before another restart is accepted.
        m_restarting = false;
        logger().error(u"Desktop update restart failed: "_s + error.toString());
        if (!isClosed())
            m_analytics.desktopUpdateFailed(u"restart"_s, error.description());
        emitIfOpen(DesktopUpdateFailed{u"restart"_s});
        co_return;
    } catch (const std::exception &) {
        if (alive)
            m_restarting = false;
        throw;
    }
}

void DesktopUpdateCubit::close()
{
    // Stops the timers before the holder closes, so no tick starts new work; a check already
    // running sees isClosed() after its wait.
    m_firstCheck.reset();
    m_periodicCheck.reset();
    m_retry.reset();
    StateHolder::close();
}

void DesktopUpdateCubit::emitIfOpen(DesktopUpdateState state)
{
    if (!isClosed())
        emit(std::move(state));
}

} // namespace dazz
