#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/method_channel.h"
#include "update_framework.h"
#include "win32_api.h"

namespace dazz::runner {

// The feed settings of one updater call.
struct FeedConfig
{
    std::string feedUrl;
    // Sorted by name, byte-wise.
    std::vector<std::pair<std::string, std::string>> headers;

    friend bool operator==(const FeedConfig &, const FeedConfig &) = default;
};

// "feedUrl" when it is a string, and the string entries of the "headers" map; anything else
// gives an empty FeedConfig.
FeedConfig ParseFeedConfig(const engine::Value &arguments);

// Makes a fresh update manager for one operation; throws std::runtime_error with the
// framework's last error text when it cannot (the program was not installed by it).
using UpdateManagerFactory =
    std::function<std::unique_ptr<updates::UpdateManager>(const FeedConfig &config, int timeoutMs)>;

// The framework's own manager over its HTTP update source, for the installation in
// `installFolder` (empty: the running program's folder).
UpdateManagerFactory DefaultUpdateManagerFactory(std::filesystem::path installFolder = {});

// The host side of the updater channel: "status", "check", "download", "restart" from the
// module, "downloadProgress" back to it. Check and download run on detached worker threads;
// their results come back through the UI task queue and the run-tasks message. Every call is
// answered once, on the window thread. Owned by EngineWindow.
class UpdaterChannel
{
public:
    UpdaterChannel(engine::BinaryMessenger &messenger,
                   HWND window,
                   UpdateManagerFactory factory = DefaultUpdateManagerFactory());
    ~UpdaterChannel();
    UpdaterChannel(const UpdaterChannel &) = delete;
    UpdaterChannel &operator=(const UpdaterChannel &) = delete;

    // Window thread, for the run-tasks message.
    void DrainUiTasks();
    // Window thread, while the window is destroyed: hands an update downloaded in this run to
    // the framework to install silently after exit. Failures are swallowed.
    void ApplyPendingOnExit();

    struct State;

private:
    void HandleMethodCall(const engine::MethodCall &call,
                          std::unique_ptr<engine::MethodResult> result);
    void SendProgress(int percent);

    std::shared_ptr<State> m_state;
    std::unique_ptr<engine::MethodChannel> m_channel;
};

} // namespace dazz::runner
