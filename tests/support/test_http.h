#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dazz::test {

// One blocking HTTP/1.1 request of a test to a server on 127.0.0.1, outside Qt's event loop:
// cpp-httplib on Linux, WinHTTP on Windows.
struct TestHttpRequest
{
    std::string method = "GET"; // GET, POST or DELETE
    std::string target;         // the path and query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType; // of a body
};

struct TestHttpAnswer
{
    int status = 0; // 0: no answer came
    std::string body;
};

// Gives up on a server that does not answer within 30 s.
TestHttpAnswer sendTestHttp(int port, const TestHttpRequest &request);

} // namespace dazz::test
