/*
 * Sends one request through cpp-httplib's blocking client and returns the result as a plain status
 * and body.
 */
#include <httplib.h>

#include "test_http.h"

namespace dazz::test {

TestHttpAnswer sendTestHttp(int port, const TestHttpRequest &request)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    const httplib::Headers headers(request.headers.begin(), request.headers.end());
    const char *target = request.target.c_str();
    httplib::Result result = request.method == "POST"
                                 ? client.Post(target, headers, request.body, request.contentType)
                             : request.method == "DELETE" ? client.Delete(target, headers)
                                                          : client.Get(target, headers);
    // An empty result means no HTTP answer came, reported as status 0. A 404 or 500 is still an
    // answer and passes through.
    if (!result)
        return {};
    return {result->status, result->body};
}

} // namespace dazz::test
