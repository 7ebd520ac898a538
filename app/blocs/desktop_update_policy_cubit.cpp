/*
 * Publishes how urgent an update is for the running version, first from the stored answer and then
 * from the backend. start() obtains the version, which refresh() needs, then arms a repeating
 * timer and makes the first request. A request without an answer leaves both the state and the
 * stored value as they were.
 */
#include "blocs/desktop_update_policy_cubit.h"

#include "utils/dazz_shared_preferences.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

DesktopUpdatePolicyCubit::DesktopUpdatePolicyCubit(DesktopUpdatePolicyClient &client,
                                                   DazzSharedPreferences &preferences,
                                                   Clock &clock,
                                                   VersionProvider version,
                                                   InstallIdProvider installId,
                                                   UserIdProvider userId)
    : StateHolder(DesktopUpdateUrgency::None)
    , m_client(client)
    , m_preferences(preferences)
    , m_clock(clock)
    , m_versionProvider(std::move(version))
    , m_installId(std::move(installId))
    , m_userId(std::move(userId))
{}

QCoro::Task<> DesktopUpdatePolicyCubit::start()
{
    const OwnerGuard alive(lifeToken());
    const QString version = co_await m_versionProvider();
    if (!alive || isClosed())
        co_return;
    m_version = version;
    // at once, so a required update holds while the backend cannot be reached
    if (const auto stored = m_preferences.desktopUpdateUrgencyForVersion(version)) {
        // A stored name that is not recognised is skipped, leaving the urgency at None until the
        // backend answers.
        if (const auto urgency = desktopUpdateUrgencyFromName(*stored))
            emit(*urgency);
    }
    armRefresh();
    co_await refresh();
}

void DesktopUpdatePolicyCubit::armRefresh()
{
    // Re-armed before the request, so a failed refresh does not end the series.
    m_refreshTimer = m_clock.startTimer(kRefreshInterval, [this] {
        armRefresh();
        fireAndForget(refresh(), u"desktop update policy refresh"_s);
    });
}

QCoro::Task<> DesktopUpdatePolicyCubit::refresh()
{
    if (!m_version || isClosed())
        co_return;
    const QString version = *m_version;
    const OwnerGuard alive(lifeToken());
    QString installId;
    try {
        installId = co_await m_installId();
    } catch (const Error &error) {
        // Without the id no request is made; the current urgency stands until the next refresh.
        logger().warning(u"Desktop update policy fetch failed: "_s + error.toString());
        co_return;
    }
    if (!alive || isClosed())
        co_return;
    const std::optional<DesktopUpdateUrgency> urgency =
        co_await m_client.fetch(installId, m_userId(), version);
    // The cubit may have gone or closed during the request, so this comes before any member is
    // used.
    if (!alive || !urgency || isClosed())
        co_return;
    // stored even when unchanged; the state holder skips an equal state
    fireAndForget(m_preferences.setDesktopUpdateUrgencyForVersion(version, wireName(*urgency)),
                  u"desktop update urgency store"_s);
    // Published without waiting for the store to finish.
    emit(*urgency);
}

void DesktopUpdatePolicyCubit::close()
{
    m_refreshTimer.reset();
    StateHolder::close();
}

} // namespace dazz
