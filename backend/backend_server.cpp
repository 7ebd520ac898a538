#include "backend_server.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <thread>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "account_routes.h"
#include "auth_routes.h"
#include "backend_context.h"
#include "connection_pool.h"
#include "crash_routes.h"
#include "desktop_access_routes.h"
#include "desktop_update_routes.h"
#include "events_routes.h"
#include "feature_flags_routes.h"
#include "health_routes.h"
#include "kit_autofill_routes.h"
#include "kit_check_routes.h"
#include "legend_scan_routes.h"
#include "photo_routes.h"
#include "remote_config_routes.h"
#include "slow_head_guard.h"
#include "storage.h"
#include "sync_routes.h"

namespace dazz::backend {
namespace {

constexpr const char *kHost = "127.0.0.1";
// The ceiling of every route's own limit (see BackendContext::limitBody).
constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024 * 1024;
// Requests served at once: each long poll holds one for up to 25 s.
constexpr std::size_t kConnectionLimit = 512;
// Connections still sending their request head that get a worker too: each holds it at most
// kHeadDeadline, so a flood of slow heads leaves workers for the requests that came whole.
constexpr std::size_t kHeadReaders = 1536;
// A request head (line and headers) must come whole within this, however it trickles.
constexpr std::chrono::milliseconds kHeadDeadline{10000};
// Workers that answer connections over the limit with 503 instead of leaving them waiting.
constexpr std::size_t kOverLimitWorkers = 32;
// A client that sends nothing for this long loses its connection (and its worker).
constexpr time_t kReadTimeoutSeconds = 5;

// Connections the kernel holds for the accept loop; httplib listens with 5, and a burst of
// devices beyond that waits seconds in SYN retries.
constexpr int kListenBacklog = 1024;

// Small bodies only: sign-in, tokens and the desktop access request.
constexpr std::size_t kAuthBodyLimit = std::size_t{64} * 1024;

using RegisterRoutes = void (*)(BackendContext &);

// Every route module of the backend, one line each.
constexpr std::array kRouteModules = {
    RegisterRoutes{&registerHealthRoutes},
    RegisterRoutes{&registerSyncRoutes},
    RegisterRoutes{&registerAuthRoutes},
    RegisterRoutes{&registerDesktopAccessRoutes},
    RegisterRoutes{&registerAccountRoutes},
    RegisterRoutes{&registerFeatureFlagsRoutes},
    RegisterRoutes{&registerRemoteConfigRoutes},
    RegisterRoutes{&registerEventsRoutes},
    RegisterRoutes{&registerCrashRoutes},
    RegisterRoutes{&registerDesktopUpdateRoutes},
    RegisterRoutes{&registerPhotoRoutes},
    RegisterRoutes{&registerLegendScanRoutes},
    RegisterRoutes{&registerKitCheckRoutes},
    RegisterRoutes{&registerKitAutofillRoutes},
};

void answerFailure(const httplib::Request &request,
                   httplib::Response &response,
                   const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        sendError(response, failure.status(), failure.what());
    } catch (const Json::exception &) {
        // a field of the request had another type than the route reads
        sendError(response, 400, "INVALID_JSON_TYPE");
    } catch (const std::exception &e) {
        std::cerr << "backend: " << request.method << ' ' << request.path << " failed: " << e.what()
                  << std::endl;
        sendError(response, 500, "INTERNAL");
    } catch (...) {
        std::cerr << "backend: " << request.method << ' ' << request.path << " failed" << std::endl;
        sendError(response, 500, "INTERNAL");
    }
}

// Runs before a body is read: refuses what the server cannot take now or on this route.
httplib::Server::HandlerResponse checkRequest(const BackendContext &context,
                                              SlowHeadGuard &guard,
                                              const httplib::Request &request,
                                              httplib::Response &response)
{
    guard.beginRequest(request.remote_port);
    if (ConnectionPool::servingOverLimit() || guard.busyCount() > kConnectionLimit) {
        response.set_header("Retry-After", "1");
        sendError(response, 503, "TOO_MANY_CONNECTIONS");
        return httplib::Server::HandlerResponse::Handled;
    }
    const std::size_t limit = context.bodyLimit(request.path);
    if (request.has_header("Content-Length")) {
        const std::string text = request.get_header_value("Content-Length");
        std::uint64_t length = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (error != std::errc() || end != text.data() + text.size() || length > limit) {
            sendError(response, 413, "BODY_TOO_LARGE");
            return httplib::Server::HandlerResponse::Handled;
        }
    } else if (request.has_header("Transfer-Encoding") && limit < kMaxBodyBytes) {
        // a body of unknown length would be read before its size is known
        sendError(response, 411, "LENGTH_REQUIRED");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

// httplib gives no access to its listening socket; find it by its port and listen again with
// a longer queue (Linux takes a second listen() as a new backlog).
void widenListenBacklog(int port)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc())
            continue;
        int listening = 0;
        socklen_t length = sizeof(listening);
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
            continue;
        sockaddr_in address{};
        socklen_t addressLength = sizeof(address);
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &addressLength) == 0
            && address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
            listen(fd, kListenBacklog);
            return;
        }
    }
}

} // namespace

BackendServer::BackendServer(const BackendOptions &options)
    : m_headGuard(std::make_unique<SlowHeadGuard>(kHeadDeadline))
    , m_server(std::make_unique<httplib::Server>())
{
    if (options.dataDir.empty())
        throw BackendError("no data folder given");
    std::error_code error;
    std::filesystem::create_directories(options.dataDir, error);
    if (error)
        throw BackendError("cannot create " + options.dataDir.string() + ": " + error.message());
    try {
        m_storage = std::make_unique<Storage>(options.dataDir / "backend.sqlite3");
    } catch (const StorageError &e) {
        throw BackendError(e.what());
    }
    m_context = std::make_unique<BackendContext>(*m_server, options.dataDir, *m_storage);

    // httplib's default also sets SO_REUSEPORT, which lets a second server share a taken port
    m_server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    m_server->new_task_queue = [] {
        return new ConnectionPool(kConnectionLimit + kHeadReaders, kOverLimitWorkers);
    };
    m_server->set_read_timeout(kReadTimeoutSeconds, 0);
    m_server->set_write_timeout(kReadTimeoutSeconds, 0);
    m_server->set_keep_alive_timeout(kReadTimeoutSeconds);
    m_server->set_payload_max_length(kMaxBodyBytes);
    m_server->set_exception_handler(answerFailure);
    m_context->limitBody("/identitytoolkit", kAuthBodyLimit);
    m_context->limitBody("/securetoken", kAuthBodyLimit);
    m_context->limitBody("/api/desktop-access", kAuthBodyLimit);
    BackendContext *context = m_context.get();
    SlowHeadGuard *guard = m_headGuard.get();
    m_server->set_pre_routing_handler(
        [context, guard](const httplib::Request &request, httplib::Response &response) {
            return checkRequest(*context, *guard, request, response);
        });
    // called once each answer is sent
    m_server->set_logger([guard, log = options.logRequests](const httplib::Request &request,
                                                            const httplib::Response &response) {
        guard->endRequest(request.remote_port);
        // the path only: queries may carry signed addresses, headers carry tokens
        if (log) {
            std::cerr << "backend: " << request.method << ' ' << request.path << ' '
                      << response.status << std::endl;
        }
    });
    try {
        for (const RegisterRoutes registerRoutes : kRouteModules)
            registerRoutes(*m_context);
    } catch (const std::runtime_error &e) {
        throw BackendError(e.what());
    }
    if (options.extraRoutes)
        options.extraRoutes(*m_context);

    if (options.port < 0 || options.port > 65535)
        throw BackendError("port out of range: " + std::to_string(options.port));
    if (options.port == 0) {
        m_port = m_server->bind_to_any_port(kHost);
        if (m_port <= 0)
            throw BackendError("cannot bind a free port on 127.0.0.1");
    } else {
        if (!m_server->bind_to_port(kHost, options.port))
            throw BackendError("cannot bind 127.0.0.1:" + std::to_string(options.port));
        m_port = options.port;
    }
    widenListenBacklog(m_port);
    m_headGuard->watch(m_port);
}

BackendServer::~BackendServer()
{
    stop();
}

std::string BackendServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

bool BackendServer::run()
{
    m_runStarted = true;
    bool served = true;
    if (!m_stopRequested)
        served = m_server->listen_after_bind();
    m_runEnded = true;
    return served;
}

void BackendServer::stop()
{
    m_stopRequested = true;
    // httplib ignores stop() until its accept loop has started; a stop that comes just after
    // run() began waits for that moment instead of being lost (run() itself checks the flag)
    if (m_runStarted) {
        while (!m_runEnded && !m_server->is_running())
            std::this_thread::yield();
    }
    m_server->stop();
}

} // namespace dazz::backend
