/*
 * Gives the update manager its HTTP download, helper start and process details on Linux, with
 * cpp-httplib, posix_spawn and /proc. Downloads pass through to the caller's sink piece by piece,
 * so a package is not held in memory as a whole. Errors of the download are stored through fail().
 */
#include <chrono>

#include <httplib.h>
#include <spawn.h>
#include <unistd.h>

#include "update_manager_platform.h"

extern char **environ;

namespace dazz::updates {

const char *const kHelperFileName = "dazz_update_helper";

bool httpGet(const HttpUpdateSource &source, const std::string &url, const Sink &sink)
{
    const auto split = splitUrl(url);
    if (!split)
        return fail("The update address is not valid: " + url);
    httplib::Client client(split->origin);
    // per network step; 0 (downloads) means no limit worth speaking of
    const int timeoutMs = source.timeoutMs > 0 ? source.timeoutMs : 24 * 3600 * 1000;
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    client.set_connection_timeout(std::chrono::duration_cast<std::chrono::seconds>(timeout));
    client.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(timeout));
    client.set_follow_location(true);
    httplib::Headers headers;
    for (const auto &[name, value] : source.headers)
        headers.emplace(name, value);
    // Kept outside the result, because refusing an answer in the response handler cancels the
    // request and leaves only an error there.
    int status = 0;
    const auto result = client.Get(
        split->path,
        headers,
        [&status](const httplib::Response &response) {
            status = response.status;
            return response.status == 200;
        },
        [&sink](const char *data, std::size_t length) { return sink(data, length); });
    // Tested before the result: a 404 also makes the request fail and would otherwise be reported
    // as an unreachable server.
    if (status != 0 && status != 200)
        return fail("The update server answered " + std::to_string(status));
    if (!result)
        return fail("The update server cannot be reached: " + httplib::to_string(result.error()));
    return true;
}

bool startHelper(std::vector<std::string> arguments)
{
    // The pointers refer to the strings in arguments, which must not change until posix_spawn has
    // returned.
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    // a session of its own, so that closing the program's terminal does not end it
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    // Gives the error number as its result instead of setting errno; argv[0] is taken as a path,
    // without a search in PATH.
    const int failed = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return failed == 0;
}

std::filesystem::path runningProgramFolder()
{
    std::error_code error;
    // This link leads to the running executable wherever it was started from; if it cannot be
    // read, the folder is empty.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

long long currentProcessId()
{
    return static_cast<long long>(::getpid());
}

} // namespace dazz::updates
