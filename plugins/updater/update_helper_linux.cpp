// dazz_update_helper on Linux: waits for the program to exit, then replaces its installed
// folder with the contents of the staged package (a ZIP archive), and starts it again when
// asked. The old folder stays in place unless the new one is complete.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "update_helper.h"
#include "update_install.h"

using namespace dazz::updates;

namespace {

void report(const std::string &text)
{
    std::fprintf(stderr, "dazz_update_helper: %s\n", text.c_str());
}

void waitForExit(long long pid)
{
    if (pid <= 0)
        return;
    // by system call: glibc 2.36 declares pidfd_open without C linkage for C++
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (descriptor >= 0) {
        pollfd watch{descriptor, POLLIN, 0};
        while (::poll(&watch, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(descriptor);
        return;
    }
    if (errno == ESRCH)
        return;
    // kernels before 5.3 have no process descriptors
    while (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
        ::usleep(100 * 1000);
}

[[noreturn]] void restart(const HelperOptions &options)
{
    std::string program = (options.target / "dazz_loom").string();
    std::vector<std::string> arguments{program};
    arguments.insert(
        arguments.end(), options.restartArguments.begin(), options.restartArguments.end());
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    report("cannot start " + program + ": " + std::strerror(errno));
    std::_Exit(kHelperInstalled);
}

int run(const HelperOptions &options)
{
    waitForExit(options.waitPid);
    const int result = installStagedPackage(options, report);
    if (result == kHelperInstalled && options.restart)
        restart(options);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    const auto options = parseHelperArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(
            stderr,
            "usage: dazz_update_helper --wait-pid <pid> --package <file> --sha256 <hex>\n"
            "       --target <folder> [--silent] [--restart] [--restart-argument <text>]...\n");
        return kHelperUsage;
    }
    return run(*options);
}
