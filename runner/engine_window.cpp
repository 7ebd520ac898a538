#include "engine_window.h"

#include "crash_reporting.h"
#include "engine/view_controller.h"
#include "plugin_registrant.h"

namespace dazz::runner {

EngineWindow::EngineWindow(const engine::EngineProject &project,
                           UpdateManagerFactory updateManagers)
    : m_project(project)
    , m_updateManagers(std::move(updateManagers))
{}

// The members go in reverse order; the base destructor's Destroy() reaches only the base
// OnDestroy.
EngineWindow::~EngineWindow() = default;

bool EngineWindow::OnCreate()
{
    if (!Win32Window::OnCreate())
        return false;

    const RECT frame = GetClientArea();
    // the earlier controller goes before the new one starts its module
    m_viewController.reset();
    m_viewController = std::make_unique<engine::ViewController>(
        frame.right - frame.left, frame.bottom - frame.top, m_project);
    if (m_viewController->engine() == nullptr || m_viewController->view() == nullptr)
        return false;

    engine::Engine &engine = *m_viewController->engine();
    RegisterPlugins(engine);
    m_updaterChannel =
        std::make_unique<UpdaterChannel>(engine.messenger(), GetHandle(), m_updateManagers);
    m_crashReportingChannel = std::make_unique<CrashReportingChannel>(engine.messenger());
    SetChildContent(static_cast<HWND>(m_viewController->view()->nativeWindow()));

    engine.setNextFrameCallback([this] { Show(); });
    // a frame is pending even when the first one was drawn before the callback was set
    engine.forceRedraw();
    return true;
}

void EngineWindow::OnDestroy()
{
    if (m_updaterChannel) {
        m_updaterChannel->ApplyPendingOnExit();
        m_updaterChannel.reset();
    }
    m_crashReportingChannel.reset();
    m_viewController.reset();
    Win32Window::OnDestroy();
}

LRESULT EngineWindow::MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kRunUiTasksMessage) {
        if (m_updaterChannel)
            m_updaterChannel->DrainUiTasks();
        return 0;
    }

    if (m_viewController) {
        if (const auto result = m_viewController->engine()->handleTopLevelWindowMessage(
                window, message, wparam, lparam))
            return static_cast<LRESULT>(*result);
    }

    if (message == WM_FONTCHANGE && m_viewController)
        m_viewController->engine()->reloadSystemFonts();

    return Win32Window::MessageHandler(window, message, wparam, lparam);
}

} // namespace dazz::runner
