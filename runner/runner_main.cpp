#include "runner_main.h"

#include <memory>

#include "crash_reporting.h"
#include "engine/engine_project.h"
#include "engine_window.h"
#include "update_start_hook.h"
#include "utils.h"

namespace dazz::runner {

int RunnerMain(const RunnerOptions &options)
{
    // may end the process when the framework started it to install, update or uninstall
    updates::runStartHook();

    InitCrashReporter();

    if (AttachConsole(ATTACH_PARENT_PROCESS) == FALSE && IsDebuggerPresent() != FALSE)
        CreateAndAttachConsole();

    // the result is ignored: the engine and plugins work without COM
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    engine::EngineProject project(options.dataFolder);
    project.setEntryArguments(GetCommandLineArguments());
    if (options.adjustProject)
        options.adjustProject(project);

    auto window = std::make_unique<EngineWindow>(
        project, options.updateManagers ? options.updateManagers : DefaultUpdateManagerFactory());
    const Win32Window::Point origin(10, 10);
    const Win32Window::Size size(1280, 720);
    if (!window->Create(TEXT("DazzLoom"), origin, size)) {
        window.reset();
        return 1;
    }
    window->SetQuitOnClose(true);
    if (options.windowCreated)
        options.windowCreated(*window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    ShutdownCrashReporter();
    CoUninitialize();
    window.reset();
    return 0;
}

} // namespace dazz::runner
