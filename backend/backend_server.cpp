#include "backend_server.h"

#include <array>
#include <iostream>
#include <thread>

#include <httplib.h>
#include <sys/socket.h>

#include "account_routes.h"
#include "auth_routes.h"
#include "backend_context.h"
#include "crash_routes.h"
#include "desktop_access_routes.h"
#include "desktop_update_routes.h"
#include "events_routes.h"
#include "feature_flags_routes.h"
#include "health_routes.h"
#include "photo_routes.h"
#include "remote_config_routes.h"
#include "storage.h"
#include "sync_routes.h"

namespace dazz::backend {
namespace {

constexpr const char *kHost = "127.0.0.1";
constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024 * 1024;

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
};

void answerFailure(const httplib::Request &request,
                   httplib::Response &response,
                   const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        sendError(response, failure.status(), failure.what());
    } catch (const std::exception &e) {
        std::cerr << "backend: " << request.method << ' ' << request.path << " failed: " << e.what()
                  << std::endl;
        sendError(response, 500, "INTERNAL");
    } catch (...) {
        std::cerr << "backend: " << request.method << ' ' << request.path << " failed" << std::endl;
        sendError(response, 500, "INTERNAL");
    }
}

} // namespace

BackendServer::BackendServer(const BackendOptions &options)
    : m_server(std::make_unique<httplib::Server>())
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
    m_server->set_payload_max_length(kMaxBodyBytes);
    m_server->set_exception_handler(answerFailure);
    if (options.logRequests) {
        // the path only: queries may carry signed addresses, headers carry tokens
        m_server->set_logger(
            [](const httplib::Request &request, const httplib::Response &response) {
                std::cerr << "backend: " << request.method << ' ' << request.path << ' '
                          << response.status << std::endl;
            });
    }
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
