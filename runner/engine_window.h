#pragma once

#include <memory>

#include "engine/engine_project.h"
#include "updater_channel.h"
#include "win32_window.h"

namespace dazz::engine {
class ViewController;
}

namespace dazz::runner {

class CrashReportingChannel;

// The main window: hosts the engine's view, registers the plugins, owns the updater and
// crash-reporting channels and passes window messages to the engine. Shown once the engine
// has drawn its first frame. Window thread only.
class EngineWindow : public Win32Window
{
public:
    explicit EngineWindow(const engine::EngineProject &project,
                          UpdateManagerFactory updateManagers = DefaultUpdateManagerFactory());
    ~EngineWindow() override;

    // Null until created and after destruction.
    engine::ViewController *viewController() { return m_viewController.get(); }

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    LRESULT MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    engine::EngineProject m_project;
    UpdateManagerFactory m_updateManagers;
    std::unique_ptr<engine::ViewController> m_viewController;
    std::unique_ptr<UpdaterChannel> m_updaterChannel;
    std::unique_ptr<CrashReportingChannel> m_crashReportingChannel;
};

} // namespace dazz::runner
