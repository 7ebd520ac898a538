#pragma once

// WinHTTP requests for the host's Qt-free code, on Windows only.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dazz::http {

struct WinHttpRequest
{
    const wchar_t *method = L"GET";
    std::string url; // http:// or https://, UTF-8
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // per network step; 0 leaves the system's own limits
    int timeoutMs = 0;
};

struct WinHttpAnswer
{
    enum class Failure
    {
        None,
        BadAddress,
        NoSession,
        NoConnection, // the request could not be opened
        Exchange,     // sending or receiving failed: systemError says why
        Stopped,      // the sink asked to stop
    };
    Failure failure = Failure::None;
    unsigned long systemError = 0;
    unsigned long status = 0; // of the answer, when one came
};

// `readStatus` for the body of an answer of any status
inline constexpr unsigned long kEveryStatus = ~0ul;

// Sends the request; when the answer's status is `readStatus` (or that is kEveryStatus), hands
// its body to `sink` in pieces until it returns false.
WinHttpAnswer sendWinHttp(const WinHttpRequest &request,
                          unsigned long readStatus = 0,
                          const std::function<bool(const char *, std::size_t)> &sink = {});

} // namespace dazz::http
