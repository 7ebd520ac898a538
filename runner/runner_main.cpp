#include "runner_main.h"

#include <memory>

#include "crash_reporting.h"
#include "engine/engine_project.h"
#include "engine_window.h"
#include "instance_links.h"
#include "update_start_hook.h"
#include "utils.h"

namespace dazz::runner {

int RunnerMain(const RunnerOptions &options)
{
    // may end the process when the framework started it to install, update or uninstall
    updates::runStartHook();

    // a program of this user already runs: it takes the link, this one ends unseen
    const std::unique_ptr<InstanceLinks> links = InstanceLinks::claim(
        options.instanceName.empty() ? InstanceLinks::defaultName() : options.instanceName,
        GetCommandLineArguments());
    if (!links)
        return 0;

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
    EngineWindow *const shown = window.get();
    links->setRaiser([shown] { shown->BringToFront(); });
    if (options.windowCreated)
        options.windowCreated(*window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // the window and its engine go below: later starts reach nobody from here on
    links->setRaiser({});
    links->setReceiver({});

    ShutdownCrashReporter();
    CoUninitialize();
    window.reset();
    return 0;
}

} // namespace dazz::runner
