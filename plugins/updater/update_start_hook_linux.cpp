#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "update_start_hook.h"

namespace dazz::updates {
namespace {

// What the installer and the update helper pass when they start the program for a step of
// their own; the program has nothing more to do then.
constexpr const char *kHookArguments[] = {
    "--dazz-updater-installed",
    "--dazz-updater-updated",
    "--dazz-updater-obsolete",
    "--dazz-updater-uninstall",
};

std::vector<std::string> processArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

} // namespace

void runStartHook()
{
    const auto arguments = processArguments();
    if (arguments.size() < 2)
        return;
    for (const char *hook : kHookArguments) {
        if (arguments[1] == hook)
            std::exit(0);
    }
}

} // namespace dazz::updates
