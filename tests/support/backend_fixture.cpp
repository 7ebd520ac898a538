/*
 * Runs a backend server on a thread of its own over a temporary data folder, from construction to
 * destruction, and hands tests its address and context.
 */
#include "backend_fixture.h"

#include <stdexcept>

#include "backend_server.h"

namespace dazz::test {

BackendFixture::BackendFixture(std::function<void(backend::BackendContext &)> extraRoutes)
{
    if (!m_dataDir.isValid())
        throw std::runtime_error("cannot make a temporary data folder");
    m_server = std::make_unique<backend::BackendServer>(backend::BackendOptions{
        0, std::filesystem::path(m_dataDir.path().toStdString()), false, std::move(extraRoutes)});
    m_thread = std::thread([server = m_server.get()] { server->run(); });
}

BackendFixture::~BackendFixture()
{
    // join() waits for run() to return, so the server must be told to stop first, and it is freed
    // only after the thread has ended.
    m_server->stop();
    m_thread.join();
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
