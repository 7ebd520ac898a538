#pragma once

#include <string>

#include <QString>

#include "engine/module.h"

namespace dazz::engine::detail {

struct LoadedModule
{
    ModuleEntryPoint entryPoint = nullptr; // null when loading failed
    std::string errorMessage;
};

// A path of the project as an absolute path; relative ones start at the program's folder.
QString resolveProjectPath(const std::string &path);

// Loads the module and finds its entry point. The module stays loaded for the rest of the
// process: its Qt types and static objects may be referenced until Qt itself shuts down.
LoadedModule loadModule(const QString &path);

} // namespace dazz::engine::detail
