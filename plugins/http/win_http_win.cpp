/*
 * Runs one blocking WinHTTP exchange per call: the address is split, the session, connection and
 * request handles are opened in that order, the request is sent, and then the status and, on
 * demand, the body are read. A stage that fails returns at once with its own failure value, so
 * callers check failure before they use status. post() builds such a request without a sink and
 * folds each failure into 0.
 */
#include <memory>

#include <windows.h>
// after windows.h, which it needs
#include <winhttp.h>

#include "http_post.h"
#include "win_http.h"
#include "windows_command_line.h"

namespace dazz::http {
namespace {

// Lets unique_ptr own a HINTERNET, which is a void pointer. unique_ptr skips the closer for null,
// so a failed open needs no cleanup.
struct InternetHandleCloser
{
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};

using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

using updates::wide;

} // namespace

WinHttpAnswer sendWinHttp(const WinHttpRequest &request,
                          unsigned long readStatus,
                          const std::function<bool(const char *, std::size_t)> &sink)
{
    using Failure = WinHttpAnswer::Failure;
    WinHttpAnswer answer;
    const std::wstring address = wide(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer makes WinHttpCrackUrl point into the address instead of
    // copying. The parts are not null-terminated, hence the copies by length below, and the
    // address must outlive them.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (address.empty() || !WinHttpCrackUrl(address.c_str(), 0, 0, &parts)) {
        answer.failure = Failure::BadAddress;
        return answer;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The query is reported apart from the path, so the two are joined again: "/a" and "?b=1"
    // request "/a?b=1".
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength)
                              + std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    const InternetHandle session(WinHttpOpen(L"DazzLoom",
                                             WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                             WINHTTP_NO_PROXY_NAME,
                                             WINHTTP_NO_PROXY_BYPASS,
                                             0));
    if (!session) {
        answer.failure = Failure::NoSession;
        return answer;
    }
    // The four limits cover name resolution, connecting, sending and receiving separately, so a
    // whole exchange can last longer than timeoutMs. They are set before the request is opened
    // because it inherits them from the session.
    if (request.timeoutMs > 0)
        WinHttpSetTimeouts(session.get(),
                           request.timeoutMs,
                           request.timeoutMs,
                           request.timeoutMs,
                           request.timeoutMs);
    const InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    // Declared after its session and connection, so it is closed before them on each return. A
    // failed connection passes on as null and is reported below together with a failed open.
    const InternetHandle handle(
        connection
            ? WinHttpOpenRequest(connection.get(),
                                 request.method,
                                 path.c_str(),
                                 nullptr,
                                 WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)
            : nullptr);
    if (!handle) {
        answer.failure = Failure::NoConnection;
        return answer;
    }
    std::wstring headers;
    for (const auto &[name, value] : request.headers)
        headers += wide(name) + L": " + wide(value) + L"\r\n";
    // WinHTTP reads the body from our buffer while sending; it outlives the call
    auto *body = const_cast<char *>(request.body.data());
    // The body goes out in one call, so the length sent now and the total length are equal. The &&
    // skips receiving after a failed send, which leaves that step's error for GetLastError.
    const bool sent =
        WinHttpSendRequest(handle.get(),
                           headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                           static_cast<DWORD>(headers.size()),
                           request.body.empty() ? WINHTTP_NO_REQUEST_DATA : body,
                           static_cast<DWORD>(request.body.size()),
                           static_cast<DWORD>(request.body.size()),
                           0)
        && WinHttpReceiveResponse(handle.get(), nullptr);
    if (!sent) {
        answer.failure = Failure::Exchange;
        answer.systemError = GetLastError();
        return answer;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    // The number flag makes WinHTTP store the status as a DWORD instead of text.
    WinHttpQueryHeaders(handle.get(),
                        WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX,
                        &status,
                        &size,
                        WINHTTP_NO_HEADER_INDEX);
    answer.status = status;
    // An unwanted status is not a failure: with readStatus 200, a 404 answer returns here with
    // failure None and status 404, and the sink never sees the error page.
    if (!sink || (readStatus != kEveryStatus && status != readStatus))
        return answer;
    char buffer[64 * 1024];
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(handle.get(), buffer, sizeof buffer, &read)) {
            answer.failure = Failure::Exchange;
            answer.systemError = GetLastError();
            return answer;
        }
        // A successful read of zero bytes is how WinHTTP marks the end of the body.
        if (read == 0)
            return answer;
        if (!sink(buffer, read)) {
            answer.failure = Failure::Stopped;
            return answer;
        }
    }
}

int post(const std::string &url,
         const std::vector<std::pair<std::string, std::string>> &headers,
         const std::string &contentType,
         const std::string &body,
         int timeoutMs)
{
    WinHttpRequest request;
    request.method = L"POST";
    request.url = url;
    request.headers = headers;
    request.headers.emplace_back("Content-Type", contentType);
    request.body = body;
    request.timeoutMs = timeoutMs;
    const WinHttpAnswer answer = sendWinHttp(request);
    // An HTTP error keeps its number here, so 503 is returned as 503.
    return answer.failure == WinHttpAnswer::Failure::None ? static_cast<int>(answer.status) : 0;
}

} // namespace dazz::http
