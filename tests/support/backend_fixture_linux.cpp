/*
 * Runs the backend inside the test process. A Server pairs the backend with the thread that runs
 * it, and the fixture owns one Server at a time. The constructor and restart() both go through
 * start(), which passes on the data folder and the stored extra routes, so a restarted server has
 * the same routes.
 */
#include <stdexcept>
#include <thread>

#include "backend_context.h"
#include "backend_fixture.h"
#include "backend_server.h"

namespace dazz::test {

// the stand-in in this process, serving on a thread of its own
struct BackendFixture::Server
{
    // Declared before the thread, so it is fully built when run() starts there.
    backend::BackendServer server;
    std::thread thread;

    explicit Server(const backend::BackendOptions &options)
        : server(options)
        , thread([this] { server.run(); })
    {}

    ~Server()
    {
        server.stop();
        thread.join();
    }
};

BackendFixture::BackendFixture(std::function<void(backend::BackendContext &)> extraRoutes,
                               QString dataDir)
    : m_extraRoutes(std::move(extraRoutes))
    , m_dataDir(dataDir.isEmpty() ? m_temporaryDir.path() : std::move(dataDir))
{
    if (!m_temporaryDir.isValid())
        throw std::runtime_error("cannot make a temporary data folder");
    start(0);
}

BackendFixture::~BackendFixture() = default;

void BackendFixture::start(int port)
{
    m_server = std::make_unique<Server>(backend::BackendOptions{
        port, std::filesystem::path(m_dataDir.toStdString()), false, m_extraRoutes});
}

void BackendFixture::restart()
{
    // Read before reset(), which destroys the old server before the new one asks for the same
    // port.
    const int port = m_server->server.port();
    m_server.reset();
    start(port);
}

QString BackendFixture::baseUrl() const
{
    return QString::fromStdString(m_server->server.baseUrl());
}

int BackendFixture::port() const
{
    return m_server->server.port();
}

backend::BackendContext &BackendFixture::context()
{
    return m_server->server.context();
}

void BackendFixture::useFastPasswordHashing()
{
    auto options = context().accountOptions();
    options.passwordIterations = 1000;
    context().setAccountOptions(options);
}

} // namespace dazz::test
