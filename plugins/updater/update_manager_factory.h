#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "update_framework.h"

namespace dazz::updates {

struct ManagerOptions
{
    // The installed program's folder; empty takes the running program's folder.
    std::filesystem::path installFolder;
};

// The framework's manager for the installation in `options.installFolder`, reading releases
// from `source`; null when the program there was not installed by the framework (see
// lastErrorText()).
std::unique_ptr<UpdateManager> createUpdateManager(const HttpUpdateSource &source,
                                                   const ManagerOptions &options = {});

// The text of this thread's most recent framework failure.
std::string lastErrorText();

// The file the installer leaves in the program's folder: {"version": "..."}.
inline constexpr const char *kInstallMarkerFileName = "dazz-install.json";

} // namespace dazz::updates
