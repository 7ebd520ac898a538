/*
 * Maps the request onto the WinHTTP wrapper and gathers the answer's body piece by piece.
 */
#include "test_http.h"
#include "win_http.h"

namespace dazz::test {

TestHttpAnswer sendTestHttp(int port, const TestHttpRequest &request)
{
    http::WinHttpRequest winRequest;
    // A method other than POST or DELETE goes out as GET, as on Linux.
    winRequest.method = request.method == "POST"     ? L"POST"
                        : request.method == "DELETE" ? L"DELETE"
                                                     : L"GET";
    winRequest.url = "http://127.0.0.1:" + std::to_string(port) + request.target;
    winRequest.headers = request.headers;
    if (!request.contentType.empty())
        winRequest.headers.emplace_back("Content-Type", request.contentType);
    winRequest.body = request.body;
    winRequest.timeoutMs = 30'000;
    TestHttpAnswer answer;
    const http::WinHttpAnswer sent =
        http::sendWinHttp(winRequest, http::kEveryStatus, [&](const char *data, std::size_t size) {
            answer.body.append(data, size);
            return true;
        });
    // The part of a body that came before the failure is dropped, so the caller sees status 0 and
    // nothing else.
    if (sent.failure != http::WinHttpAnswer::Failure::None)
        return {};
    answer.status = static_cast<int>(sent.status);
    return answer;
}

} // namespace dazz::test
