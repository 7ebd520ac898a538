#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace httplib {
class Server;
} // namespace httplib

namespace dazz::backend {

class BackendContext;
class SlowHeadGuard;
class Storage;

// A failure to start: the data folder, the database or the port.
class BackendError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct BackendOptions
{
    int port = 0; // 0 picks a free port
    std::filesystem::path dataDir;
    bool logRequests = false; // one stderr line per request: method, path, status
    // Registers more routes before the server starts (tests add theirs here).
    std::function<void(BackendContext &)> extraRoutes;
};

// The stand-in backend: every route module on one HTTP server bound to 127.0.0.1 only, with
// its SQLite storage in the data folder. The constructor binds the port (throws BackendError);
// run() serves until stop(), which any thread may call.
class BackendServer
{
public:
    explicit BackendServer(const BackendOptions &options);
    BackendServer(const BackendServer &) = delete;
    BackendServer &operator=(const BackendServer &) = delete;
    ~BackendServer();

    int port() const { return m_port; }

    std::string baseUrl() const;

    BackendContext &context() { return *m_context; }

    // Serves on the calling thread until stop(); requests in flight finish first.
    // False when the listening socket failed.
    bool run();
    void stop();

private:
    // first: the server's workers report to it until they end
    std::unique_ptr<SlowHeadGuard> m_headGuard;
    std::unique_ptr<httplib::Server> m_server;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<BackendContext> m_context;
    int m_port = 0;
    std::atomic<bool> m_runStarted = false;
    std::atomic<bool> m_stopRequested = false;
    std::atomic<bool> m_runEnded = false;
};

} // namespace dazz::backend
