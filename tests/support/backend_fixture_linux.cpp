#include "backend_fixture.h"

#include <stdexcept>

#include "backend_server.h"

namespace dazz::test {

BackendFixture::BackendFixture(std::function<void(backend::BackendContext &)> extraRoutes,
                               QString dataDir)
    : m_extraRoutes(std::move(extraRoutes))
    , m_dataDir(dataDir.isEmpty() ? m_temporaryDir.path() : std::move(dataDir))
{
    if (!m_temporaryDir.isValid())
        throw std::runtime_error("cannot make a temporary data folder");
    start(0);
}

BackendFixture::~BackendFixture()
{
    m_server->stop();
    m_thread.join();
}

void BackendFixture::start(int port)
{
    m_server = std::make_unique<backend::BackendServer>(backend::BackendOptions{
        port, std::filesystem::path(m_dataDir.toStdString()), false, m_extraRoutes});
    m_thread = std::thread([server = m_server.get()] { server->run(); });
}

void BackendFixture::restart()
{
    const int port = m_server->port();
    m_server->stop();
    m_thread.join();
    m_server.reset();
    start(port);
}

QString BackendFixture::baseUrl() const
{
    return QString::fromStdString(m_server->baseUrl());
}

int BackendFixture::port() const
{
    return m_server->port();
}

backend::BackendContext &BackendFixture::context()
{
    return m_server->context();
}

} // namespace dazz::test
