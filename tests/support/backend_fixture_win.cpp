#include <stdexcept>

#include "backend_fixture.h"
#include "backend_process.h"

// Under wine the stand-in is the Linux program in a process of its own: its routes are the
// program's, and its storage is not this process's to reach.

namespace dazz::test {

struct BackendFixture::Server
{
    Server(const QString &dataDir, int port)
        : process(dataDir, {}, port)
    {}

    BackendProcess process;
};

BackendFixture::BackendFixture(std::function<void(backend::BackendContext &)> extraRoutes,
                               QString dataDir)
    : m_extraRoutes(std::move(extraRoutes))
    , m_dataDir(dataDir.isEmpty() ? m_temporaryDir.path() : std::move(dataDir))
{
    if (m_extraRoutes)
        throw std::logic_error("test routes need the stand-in in this process (Linux)");
    if (!m_temporaryDir.isValid())
        throw std::runtime_error("cannot make a temporary data folder");
    start(0);
}

BackendFixture::~BackendFixture() = default;

void BackendFixture::start(int port)
{
    m_server = std::make_unique<Server>(m_dataDir, port);
}

void BackendFixture::restart()
{
    const int port = m_server->process.port();
    m_server.reset();
    start(port);
}

void BackendFixture::useFastPasswordHashing() {}

QString BackendFixture::baseUrl() const
{
    return m_server->process.baseUrl();
}

int BackendFixture::port() const
{
    return m_server->process.port();
}

} // namespace dazz::test
