/*
 * Gives the update manager its HTTP download, helper start and process details on Windows. The
 * download goes through the WinHTTP wrapper, whose failure kinds are turned into error texts here.
 * The helper is first copied to the staging folder and started from there, because it has to move
 * the folder it was installed in.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <system_error>

#include <windows.h>

#include "update_manager_platform.h"
#include "utils/utf8_path.h"
#include "win_http.h"
#include "windows_command_line.h"

namespace fs = std::filesystem;

namespace dazz::updates {

const char *const kHelperFileName = "dazz_update_helper.exe";

bool httpGet(const HttpUpdateSource &source, const std::string &url, const Sink &sink)
{
    // Only the form is checked here; the request takes the whole address.
    if (!splitUrl(url))
        return fail("The update address is not valid: " + url);
    http::WinHttpRequest request;
    request.url = url;
    request.headers.assign(source.headers.begin(), source.headers.end());
    // per network step; 0 (downloads) leaves the system's own limits
    request.timeoutMs = source.timeoutMs;
    const http::WinHttpAnswer answer = http::sendWinHttp(request, 200, sink);
    using Failure = http::WinHttpAnswer::Failure;
    switch (answer.failure) {
    case Failure::BadAddress:
        return fail("The update address is not valid: " + url);
    case Failure::NoSession:
        return fail("The update server cannot be reached: no HTTP session");
    case Failure::NoConnection:
        return fail("The update server cannot be reached: " + url);
    case Failure::Exchange:
        return fail("The update server cannot be reached: error "
                    + std::to_string(answer.systemError));
    case Failure::Stopped:
        return false;
    case Failure::None:
        break;
    }
    // An exchange without a failure can still end in another status, such as 404.
    if (answer.status != 200)
        return fail("The update server answered " + std::to_string(answer.status));
    return true;
}

// The one DLL the helper does not link statically: the SDK builds libzip as a DLL.
constexpr const char *kHelperLibrary = "libzip.dll";

bool startHelper(std::vector<std::string> arguments)
{
    // Windows does not let a folder move while a program or DLL of it runs, and the helper
    // moves the installed folder: a copy of it runs from beside the package instead
    const auto package = std::find(arguments.begin(), arguments.end(), "--package");
    // The folder of the package is where the copy goes, so without this argument there is no place
    // to run the helper from.
    if (package == arguments.end() || std::next(package) == arguments.end())
        return false;
    const fs::path installed = pathFromUtf8(arguments.at(0)).parent_path();
    const fs::path staging = pathFromUtf8(*std::next(package)).parent_path();
    // Copies left by an earlier update are overwritten, so the helper that runs is the one of the
    // installed release. The DLL goes along because Windows looks for it beside the program.
    for (const char *file : {kHelperFileName, kHelperLibrary}) {
        std::error_code error;
        fs::copy_file(
            installed / file, staging / file, fs::copy_options::overwrite_existing, error);
        if (error)
            return fail("Cannot copy the update helper: " + error.message());
    }
    // From here on the first argument names the copy, while "--target" still names the installed
    // folder.
    arguments.at(0) = utf8Of(staging / kHelperFileName);
    std::wstring line;
    for (const auto &argument : arguments)
        appendArgument(line, wide(argument));
    const std::wstring program = wide(arguments.at(0));
    // Detached, the helper does not share the program's console and so does not end when that is
    // closed.
    return runProcess(program, line, DETACHED_PROCESS, false);
}

std::filesystem::path runningProgramFolder()
{
    // A path that does not fit is cut off and the returned length equals the buffer size, so only
    // a smaller length is complete. Otherwise the buffer doubles, from 260 to 520 characters and
    // so on, and the call is repeated.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            // The length leaves out the closing null, so this cuts the unused rest of the buffer
            // off the path.
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

long long currentProcessId()
{
    return static_cast<long long>(GetCurrentProcessId());
}

} // namespace dazz::updates
