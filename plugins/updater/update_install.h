#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "update_helper.h"

namespace dazz::updates {

// Replaces the installed folder `target` with the contents of `package` (a ZIP archive that
// holds the install marker): unpacked beside it, then the two swapped by renames on the same
// file system, so that a failure at any step leaves a complete program in place. False with
// `error` set when the installed program was kept; `warning` is set when the old folder could
// not be removed after the swap. For the update helper, after the program has exited.
bool replaceInstalledFolder(const std::filesystem::path &package,
                            const std::filesystem::path &target,
                            std::string &error,
                            std::string &warning);

// The helper's work once the program has exited: checks the package against its SHA-256 again,
// replaces the installed folder with it and removes the staged package and its record. Tells
// `report` what went wrong; kHelperInstalled or kHelperFailed.
int installStagedPackage(const HelperOptions &options,
                         const std::function<void(const std::string &)> &report);

} // namespace dazz::updates
