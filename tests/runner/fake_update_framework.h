/*
 * Stands in for the update framework with answers the test sets beforehand. The factory makes
 * managers that share one framework object, so a setting, or the package staged by one manager's
 * download, is seen by the next manager too. A single mutex guards the script and the records,
 * because the test and the workers use them from different threads. To look at a download in
 * progress, a test holds downloads, starts one, waits for downloadStarted() and then releases it.
 */
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "updater_channel.h"

namespace dazz::test {

// A scripted update framework shared by the managers it makes; workers call it from their
// own threads. A held download waits until the test releases it.
class FakeUpdateFramework : public std::enable_shared_from_this<FakeUpdateFramework>
{
public:
    // What one hand-over was asked to do, with the feed configuration of the manager that received
    // it.
    struct Handover
    {
        updates::UpdateAsset asset;
        bool silent;
        bool restart;
        runner::FeedConfig config;
    };

    // The returned function keeps the framework alive through `self`. The framework must already
    // be owned by a shared_ptr, since shared_from_this() throws otherwise. The timeout is ignored.
    runner::UpdateManagerFactory factory()
    {
        return [self = shared_from_this()](const runner::FeedConfig &config, int) {
            return self->make(config);
        };
    }

    // Looked at only when a manager is made: false makes the factory throw from then on, while
    // existing managers keep working.
    void setInstalled(bool installed)
    {
        locked([&] { m_installed = installed; });
    }

    void setNextCheck(updates::CheckResult result)
    {
        locked([&] { m_nextCheck = std::move(result); });
    }

    // A download reads these after its hold ends, so values set while it is held still count.
    void setProgress(std::vector<int> percents)
    {
        locked([&] { m_progress = std::move(percents); });
    }

    void setPending(std::optional<updates::UpdateAsset> asset)
    {
        locked([&] { m_pending = std::move(asset); });
    }

    void holdDownloads()
    {
        locked([&] { m_hold = true; });
    }

    void releaseDownloads()
    {
        // The flag changes under the mutex before the wake-up, so a worker about to wait cannot
        // miss it. notify_all frees each held download, not just one.
        locked([&] { m_hold = false; });
        m_wake.notify_all();
    }

    // Counts checks and downloads. Asking for the pending update or handing over is not counted.
    int networkCalls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_networkCalls;
    }

    std::vector<Handover> handovers() const
    {
        const std::lock_guard lock(m_mutex);
        return m_handovers;
    }

    // True from a download's start, before any hold, until it has staged its package, so it tells
    // a test that the worker has reached the hold.
    bool downloadStarted() const
    {
        const std::lock_guard lock(m_mutex);
        return m_downloadStarted;
    }

private:
    class Manager;

    // The mutex is not recursive, so `f` must not call another method that takes it.
    template <typename F>
    void locked(F &&f)
    {
        const std::lock_guard lock(m_mutex);
        f();
    }

    std::unique_ptr<updates::UpdateManager> make(const runner::FeedConfig &config);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_installed = true;
    // Unless a test says otherwise, a check finds nothing and a download reports 0 and then 100.
    updates::CheckResult m_nextCheck{updates::CheckOutcome::NoUpdate, std::nullopt};
    std::vector<int> m_progress{0, 100};
    std::optional<updates::UpdateAsset> m_pending;
    bool m_hold = false;
    bool m_downloadStarted = false;
    int m_networkCalls = 0;
    std::vector<Handover> m_handovers;
};

class FakeUpdateFramework::Manager final : public updates::UpdateManager
{
public:
    Manager(std::shared_ptr<FakeUpdateFramework> framework, runner::FeedConfig config)
        : m_framework(std::move(framework))
        , m_config(std::move(config))
    {}

    std::string currentVersion() override { return "1.9.1+125"; }

    updates::CheckResult checkForUpdates() override
    {
        const std::lock_guard lock(m_framework->m_mutex);
        ++m_framework->m_networkCalls;
        return m_framework->m_nextCheck;
    }

    bool downloadUpdates(const updates::UpdateInfo &update,
                         const updates::ProgressCallback &progress) override
    {
        std::vector<int> percents;
        {
            std::unique_lock lock(m_framework->m_mutex);
            ++m_framework->m_networkCalls;
            m_framework->m_downloadStarted = true;
            // Waiting gives up the mutex, which is what lets releaseDownloads() take it and clear
            // the flag.
            m_framework->m_wake.wait(lock, [this] { return !m_framework->m_hold; });
            // Copied so that the callbacks below run without the mutex; one that calls back into
            // the framework would otherwise deadlock.
            percents = m_framework->m_progress;
        }
        for (const int percent : percents)
            progress(percent);
        const std::lock_guard lock(m_framework->m_mutex);
        m_framework->m_downloadStarted = false;
        // The finished download becomes the pending update, for version 1.9.2+130 with the path
        // "/staged/1.9.2+130". Its checksum is carried over from the update without any check.
        m_framework->m_pending =
            updates::UpdateAsset{update.version, "/staged/" + update.version, update.sha256};
        return true;
    }

    std::optional<updates::UpdateAsset> pendingUpdate() override
    {
        const std::lock_guard lock(m_framework->m_mutex);
        return m_framework->m_pending;
    }

    bool waitExitThenApplyUpdate(const updates::UpdateAsset &asset,
                                 bool silent,
                                 bool restart,
                                 const std::vector<std::string> &) override
    {
        const std::lock_guard lock(m_framework->m_mutex);
        m_framework->m_handovers.push_back(Handover{asset, silent, restart, m_config});
        return true;
    }

    std::string lastError() const override { return "scripted failure"; }

private:
    std::shared_ptr<FakeUpdateFramework> m_framework;
    runner::FeedConfig m_config;
};

// Defined here because it needs the complete Manager, and inline because several source files may
// include the header.
inline std::unique_ptr<updates::UpdateManager>
FakeUpdateFramework::make(const runner::FeedConfig &config)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_installed)
            throw std::runtime_error("The program was not installed by the update framework");
    }
    return std::make_unique<Manager>(shared_from_this(), config);
}

} // namespace dazz::test
