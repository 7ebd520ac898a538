#pragma once

#include <chrono>
#include <coroutine>
#include <vector>

#include "services/collection_export/export_http_client.h"
#include "utils/clock.h"
#include "utils/http_client.h"

namespace dazz::test {

// A client with no network at all: every request fails at once, or waits until closed.
class FakeStreamingClient final : public StreamingHttpClient
{
public:
    FakeStreamingClient(bool hang, std::vector<std::chrono::nanoseconds> *requests, Clock &clock)
        : m_hang(hang)
        , m_requests(requests)
        , m_clock(clock)
    {}

    QCoro::Task<StreamedHead> get(QUrl url, HeadHandler) override
    {
        m_requests->push_back(m_clock.elapsed());
        if (m_hang && !m_closed)
            co_await Closed{this};
        throw NetworkError(QStringLiteral("GET ") + url.host() + QStringLiteral(" failed"),
                           QNetworkReply::HostNotFoundError);
    }

    void close() override
    {
        m_closed = true;
        if (auto handle = std::exchange(m_waiter, {}))
            handle.resume();
    }

private:
    // Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
    struct Closed
    {
        FakeStreamingClient *client;

        bool await_ready() const noexcept { return false; }

        void await_suspend(std::coroutine_handle<> handle) { client->m_waiter = handle; }

        void await_resume() const noexcept {}
    };

    bool m_hang;
    std::vector<std::chrono::nanoseconds> *m_requests;
    Clock &m_clock;
    bool m_closed = false;
    std::coroutine_handle<> m_waiter;
};

} // namespace dazz::test
