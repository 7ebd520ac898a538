#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "services/desktop_update_policy_client.h"
#include "utils/clock.h"
#include "utils/state_holder.h"

namespace dazz {

class DazzSharedPreferences;

// The backend's update urgency for the running version, asked at start and every 30 minutes.
// The last answer is stored with its version, so a required update stays enforced offline;
// a stored answer for another version is ignored. One per process, made by the root view
// above sign-ins; its dependencies must outlive it. UI thread; never throws.
class DesktopUpdatePolicyCubit final : public StateHolder<DesktopUpdateUrgency>
{
public:
    // The running version without its build number.
    using VersionProvider = std::function<QCoro::Task<QString>()>;
    // The installation's id; may throw dazz::Error when it cannot be stored.
    using InstallIdProvider = std::function<QCoro::Task<QString>()>;
    using UserIdProvider = std::function<std::optional<QString>()>;

    static constexpr std::chrono::seconds kRefreshInterval{1800};

    DesktopUpdatePolicyCubit(DesktopUpdatePolicyClient &client,
                             DazzSharedPreferences &preferences,
                             Clock &clock,
                             VersionProvider version,
                             InstallIdProvider installId,
                             UserIdProvider userId);

    // Once: the stored urgency of this version, the refresh timer, a first refresh.
    QCoro::Task<> start();
    // One request; nothing before start has the version.
    QCoro::Task<> refresh();
    void close() override;

private:
    void armRefresh();

    DesktopUpdatePolicyClient &m_client;
    DazzSharedPreferences &m_preferences;
    Clock &m_clock;
    VersionProvider m_versionProvider;
    InstallIdProvider m_installId;
    UserIdProvider m_userId;
    std::unique_ptr<TimerHandle> m_refreshTimer;
    std::optional<QString> m_version;
};

} // namespace dazz
