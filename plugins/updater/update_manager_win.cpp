#include <memory>
#include <string>

#include <windows.h>
// after windows.h, which it needs
#include <winhttp.h>

#include "update_manager_platform.h"
#include "windows_command_line.h"

namespace dazz::updates {
namespace {

struct InternetHandleCloser
{
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};

using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

} // namespace

const char *const kHelperFileName = "dazz_update_helper.exe";

bool httpGet(const HttpUpdateSource &source, const std::string &url, const Sink &sink)
{
    if (!splitUrl(url))
        return fail("The update address is not valid: " + url);
    std::wstring address = wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts))
        return fail("The update address is not valid: " + url);
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength)
                              + std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    const InternetHandle session(WinHttpOpen(L"DazzLoom",
                                             WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                             WINHTTP_NO_PROXY_NAME,
                                             WINHTTP_NO_PROXY_BYPASS,
                                             0));
    if (!session)
        return fail("The update server cannot be reached: no HTTP session");
    // per network step; 0 (downloads) leaves the system's own limits
    if (source.timeoutMs > 0)
        WinHttpSetTimeouts(
            session.get(), source.timeoutMs, source.timeoutMs, source.timeoutMs, source.timeoutMs);
    const InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    const InternetHandle request(
        connection
            ? WinHttpOpenRequest(connection.get(),
                                 L"GET",
                                 path.c_str(),
                                 nullptr,
                                 WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)
            : nullptr);
    if (!request)
        return fail("The update server cannot be reached: " + url);
    std::wstring headers;
    for (const auto &[name, value] : source.headers)
        headers += wide(name) + L": " + wide(value) + L"\r\n";
    const bool sent =
        WinHttpSendRequest(request.get(),
                           headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                           static_cast<DWORD>(headers.size()),
                           WINHTTP_NO_REQUEST_DATA,
                           0,
                           0,
                           0)
        && WinHttpReceiveResponse(request.get(), nullptr);
    if (!sent)
        return fail("The update server cannot be reached: error " + std::to_string(GetLastError()));
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(request.get(),
                        WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX,
                        &status,
                        &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (status != 200)
        return fail("The update server answered " + std::to_string(status));
    char buffer[64 * 1024];
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), buffer, sizeof buffer, &read))
            return fail("The update server cannot be reached: error "
                        + std::to_string(GetLastError()));
        if (read == 0)
            return true;
        if (!sink(buffer, read))
            return false;
    }
}

bool startHelper(std::vector<std::string> arguments)
{
    std::wstring line;
    for (const auto &argument : arguments)
        appendArgument(line, wide(argument));
    const std::wstring program = wide(arguments.at(0));
    return runProcess(program, line, DETACHED_PROCESS, false);
}

std::filesystem::path runningProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

long currentProcessId()
{
    return static_cast<long>(GetCurrentProcessId());
}

} // namespace dazz::updates
