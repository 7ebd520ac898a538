#pragma once

#include <functional>
#include <string>

#include "updater_channel.h"

namespace dazz::engine {
class EngineProject;
}

namespace dazz::runner {

class EngineWindow;

// What the program's entry point leaves at its defaults and tests replace.
struct RunnerOptions
{
    // Relative paths are taken from the program's folder.
    std::string dataFolder = "data";
    std::function<void(engine::EngineProject &)> adjustProject;
    // Empty: the update framework's own.
    UpdateManagerFactory updateManagers;
    // The local socket that finds a program already running; empty: the user's own.
    std::string instanceName;
    // Called once the window exists, before the message loop runs.
    std::function<void(EngineWindow &)> windowCreated;
};

// The program: start hook, one program per user (a later start hands its link over and
// returns 0), crash reporting, console, COM, the main window and its message
// loop. Returns the process's exit code: 0 after the window closed, 1 when it could not be
// created.
int RunnerMain(const RunnerOptions &options = {});

} // namespace dazz::runner
