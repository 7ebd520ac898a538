/*
 * Answers the module's update calls on the window thread and moves the slow ones, check and
 * download, to detached workers. A worker makes its own manager and posts a closure to the task
 * queue; DrainUiTasks runs that closure, which changes the shared state and answers the call. The
 * channel, the workers and their completion closures share the state by shared_ptr, so it outlives
 * a channel destroyed while a worker runs. A download needs an earlier check that found an update,
 * while restart asks a fresh manager for the pending one.
 */
#include "updater_channel.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

#include "runner/host_channels.h"
#include "ui_task_queue.h"

namespace dazz::runner {
namespace {

constexpr int kManagerTimeoutMs = 30000;
// a download may take long; the framework takes 0 as no total limit
constexpr int kDownloadTimeoutMs = 0;

using engine::MethodResult;
using engine::Value;
using engine::ValueMap;
using SharedResult = std::shared_ptr<MethodResult>;

} // namespace

struct UpdaterChannel::State
{
    explicit State(HWND windowHandle, UpdateManagerFactory managerFactory)
        : window(windowHandle)
        , tasks(windowHandle)
        , factory(std::move(managerFactory))
    {}

    HWND window;
    // Taken by the exchange in HandleMethodCall and cleared by the worker's completion task, so
    // one check or download runs at a time.
    std::atomic<bool> busy{false};
    UiTaskQueue tasks;
    const UpdateManagerFactory factory; // called from the workers; never changed

    // window thread only
    FeedConfig lastConfig;
    // What the last completed check found: finding nothing clears it, a failed check leaves it.
    std::optional<updates::UpdateInfo> availableUpdate;
    // Set when a download completes and not reset afterwards; ApplyPendingOnExit does nothing
    // without it.
    bool downloaded = false;
    // The framework has accepted the package, so the exit path must not hand it over a second
    // time.
    bool restartRequested = false;
    // a download is running; "restart" must not hand a half-written package to the installer
    bool downloading = false;
};

namespace {

struct ProgressRecord
{
    std::shared_ptr<UpdaterChannel::State> state;
    std::function<void(int)> send; // runs on the window thread
    int lastPercent = -1;
};

// Posts changes only: reports of 0, 0, 1, 1 become two tasks. The first 0 passes because
// lastPercent starts at -1.
void OnDownloadProgress(ProgressRecord &record, int percent)
{
    if (percent == record.lastPercent)
        return;
    record.lastPercent = percent;
    record.state->tasks.Post([send = record.send, percent] { send(percent); });
}

// Runs off the window thread, so the result is used only inside the posted tasks. An exception
// that left a thread function would end the process; a std::exception becomes a "check_failed"
// answer instead.
void CheckWorker(std::shared_ptr<UpdaterChannel::State> state,
                 FeedConfig config,
                 SharedResult result)
{
    try {
        const auto manager = state->factory(config, kManagerTimeoutMs);
        const updates::CheckResult checked = manager->checkForUpdates();
        if (checked.outcome == updates::CheckOutcome::Error)
            throw std::runtime_error(manager->lastError());
        // Stays empty when there is no update, and the module then gets a success without a value.
        std::optional<updates::UpdateInfo> found;
        if (checked.outcome == updates::CheckOutcome::UpdateAvailable)
            found = checked.update;
        state->tasks.Post([state, found, result] {
            // CompleteCheck
            state->busy = false;
            state->availableUpdate = found;
            if (found)
                result->success(ValueMap{{"version", found->version}});
            else
                result->success();
        });
    } catch (const std::exception &e) {
        state->tasks.Post([state, result, message = std::string(e.what())] {
            state->busy = false;
            result->error("check_failed", message);
        });
    }
}

void DownloadWorker(std::function<void(int)> sendProgress,
                    std::shared_ptr<UpdaterChannel::State> state,
                    FeedConfig config,
                    updates::UpdateInfo update,
                    SharedResult result)
{
    ProgressRecord record{state, std::move(sendProgress)};
    try {
        const auto manager = state->factory(config, kDownloadTimeoutMs);
        const bool ok = manager->downloadUpdates(
            update, [&record](int percent) { OnDownloadProgress(record, percent); });
        if (!ok)
            throw std::runtime_error(manager->lastError());
        state->tasks.Post([state, result] {
            // CompleteDownload
            state->busy = false;
            state->downloading = false;
            state->downloaded = true;
            result->success();
        });
    } catch (const std::exception &e) {
        // availableUpdate is left alone, so the module can ask for the download again without a
        // new check.
        state->tasks.Post([state, result, message = std::string(e.what())] {
            state->busy = false;
            state->downloading = false;
            result->error("download_failed", message);
        });
    }
}

} // namespace

FeedConfig ParseFeedConfig(const Value &arguments)
{
    FeedConfig config;
    const auto *map = arguments.getIf<ValueMap>();
    if (map == nullptr)
        return config;
    if (const Value *url = arguments.find("feedUrl")) {
        if (const auto *text = url->getIf<std::string>())
            config.feedUrl = *text;
    }
    if (const Value *headers = arguments.find("headers")) {
        if (const auto *entries = headers->getIf<ValueMap>()) {
            for (const auto &[key, value] : *entries) {
                const auto *name = key.getIf<std::string>();
                const auto *text = value.getIf<std::string>();
                if (name != nullptr && text != nullptr)
                    config.headers.emplace_back(*name, *text);
            }
            // The order no longer depends on how the map iterates, so equal sets of headers
            // compare equal.
            std::sort(config.headers.begin(),
                      config.headers.end(),
                      [](const auto &a, const auto &b) { return a.first < b.first; });
        }
    }
    return config;
}

UpdaterChannel::UpdaterChannel(engine::BinaryMessenger &messenger,
                               HWND window,
                               UpdateManagerFactory factory)
    : m_state(std::make_shared<State>(window, std::move(factory)))
    , m_channel(std::make_unique<engine::MethodChannel>(messenger, kUpdaterChannelName))
{
    m_channel->setMethodCallHandler(
        [this](const engine::MethodCall &call, std::unique_ptr<MethodResult> result) {
            HandleMethodCall(call, std::move(result));
        });
}

UpdaterChannel::~UpdaterChannel()
{
    // The handler captures this, so it must be gone before the members are destroyed.
    m_channel->setMethodCallHandler({});
}

void UpdaterChannel::HandleMethodCall(const engine::MethodCall &call,
                                      std::unique_ptr<MethodResult> result)
{
    // Each call replaces the stored settings, whatever its method, and ApplyPendingOnExit uses the
    // last ones.
    m_state->lastConfig = ParseFeedConfig(call.arguments);
    const FeedConfig &config = m_state->lastConfig;

    // Answered here on the window thread, even while a worker is busy. A factory that throws
    // leaves just "installed" as false.
    if (call.method == "status") {
        ValueMap status{{"installed", false}};
        try {
            const auto manager = m_state->factory(config, kManagerTimeoutMs);
            status[Value("installed")] = true;
            status[Value("currentVersion")] = manager->currentVersion();
            if (const auto pending = manager->pendingUpdate())
                status[Value("downloadedVersion")] = pending->version;
        } catch (const std::exception &) {
            // the map tells what was known before the failure
        }
        result->success(std::move(status));
        return;
    }

    if (call.method == "restart") {
        // Only a download blocks a restart; a running check does not.
        if (m_state->downloading) {
            result->error("busy", "Another update operation is running");
            return;
        }
        try {
            const auto manager = m_state->factory(config, kManagerTimeoutMs);
            const auto pending = manager->pendingUpdate();
            if (!pending) {
                result->error("no_update", "No downloaded update to install");
                return;
            }
            // The order counts: the framework accepts the update first, then the module gets its
            // answer, and the close is posted, not sent, so this handler returns before the window
            // goes.
            if (!manager->waitExitThenApplyUpdate(*pending, false, true, {}))
                throw std::runtime_error(manager->lastError());
            m_state->restartRequested = true;
            result->success();
            PostMessageW(m_state->window, WM_CLOSE, 0, 0);
        } catch (const std::exception &e) {
            result->error("restart_failed", e.what());
        }
        return;
    }

    if (call.method != "check" && call.method != "download") {
        result->notImplemented();
        return;
    }
    if (call.method == "download" && !m_state->availableUpdate) {
        result->error("no_update", "Check for an update first");
        return;
    }
    // Each path after this must end in a posted completion task, or later checks and downloads
    // would all be told "busy"; that is why the tests above come first.
    if (m_state->busy.exchange(true)) {
        result->error("busy", "Another update operation is running");
        return;
    }

    // The posted tasks become std::function, which needs a copyable closure; a unique_ptr could
    // not be captured.
    SharedResult shared(std::move(result));
    if (call.method == "check") {
        std::thread(CheckWorker, m_state, config, shared).detach();
        return;
    }
    m_state->downloading = true;
    // only the live channel runs the tasks, so the task may reach it
    auto sendProgress = [this](int percent) { SendProgress(percent); };
    // std::thread copies its arguments, so the worker keeps its settings and update when the next
    // call overwrites lastConfig.
    std::thread(DownloadWorker, sendProgress, m_state, config, *m_state->availableUpdate, shared)
        .detach();
}

void UpdaterChannel::SendProgress(int percent)
{
    m_channel->invokeMethod("downloadProgress", Value(static_cast<std::int32_t>(percent)));
}

void UpdaterChannel::DrainUiTasks()
{
    m_state->tasks.Drain();
}

// Success sets restartRequested, so a second call does nothing.
void UpdaterChannel::ApplyPendingOnExit()
{
    if (!m_state->downloaded || m_state->restartRequested)
        return;
    try {
        const auto manager = m_state->factory(m_state->lastConfig, kManagerTimeoutMs);
        if (const auto pending = manager->pendingUpdate()) {
            if (manager->waitExitThenApplyUpdate(*pending, true, false, {}))
                m_state->restartRequested = true;
        }
    } catch (const std::exception &) {
        // the program exits normally whatever happened here
    }
}

} // namespace dazz::runner
