#pragma once

#include <coroutine>
#include <functional>
#include <optional>
#include <vector>

#include "utils/http_client.h"

namespace dazz::test {

// An HttpClient that answers from a script and keeps every request it got. A handler that
// returns none leaves the reply pending until release() is called.
class ScriptedHttpClient final : public HttpClient
{
public:
    using Handler = std::function<std::optional<HttpResponse>(const HttpRequest &)>;

    explicit ScriptedHttpClient(Handler handler = {})
        : m_handler(std::move(handler))
    {}

    ~ScriptedHttpClient() override { release(HttpResponse{599, {}, {}, {}}); }

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    const std::vector<HttpRequest> &requests() const { return m_requests; }

    // Answers every pending request with `response`.
    void release(const HttpResponse &response)
    {
        auto waiting = std::exchange(m_pending, {});
        for (auto *pending : waiting) {
            pending->response = response;
            pending->handle.resume();
        }
    }

    std::size_t pendingCount() const { return m_pending.size(); }

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        m_requests.push_back(request);
        if (m_handler) {
            if (auto response = m_handler(request))
                co_return *response;
        }
        Pending pending;
        co_await Wait{this, &pending};
        co_return pending.response;
    }

private:
    struct Pending
    {
        std::coroutine_handle<> handle;
        HttpResponse response;
    };

    // Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
    struct Wait
    {
        ScriptedHttpClient *client;
        Pending *pending;

        bool await_ready() const noexcept { return false; }

        void await_suspend(std::coroutine_handle<> handle) const
        {
            pending->handle = handle;
            client->m_pending.push_back(pending);
        }

        void await_resume() const noexcept {}
    };

    Handler m_handler;
    std::vector<HttpRequest> m_requests;
    std::vector<Pending *> m_pending;
};

// A JSON answer with status 200 (or `status`).
inline HttpResponse jsonResponse(const QByteArray &body, int status = 200)
{
    return HttpResponse{status, {{"Content-Type", "application/json"}}, body, {}};
}

} // namespace dazz::test
