#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace dazz::backend {
class BackendContext;
} // namespace dazz::backend

namespace dazz::test {

// The stand-in backend on a free 127.0.0.1 port, with a temporary data folder (or `dataDir`,
// which it keeps), for as long as the fixture lives: in this process on Linux, and the Linux
// program in a process of its own under wine (BackendProcess), where `extraRoutes` and
// context() are not to be had. `extraRoutes` adds test-only routes before it starts. A route
// that blocks must be released before the fixture is destroyed: stopping waits for the
// requests in flight.
class BackendFixture
{
public:
    explicit BackendFixture(std::function<void(backend::BackendContext &)> extraRoutes = {},
                            QString dataDir = {});
    BackendFixture(const BackendFixture &) = delete;
    BackendFixture &operator=(const BackendFixture &) = delete;
    ~BackendFixture();

    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    QUrl url(const QString &path) const { return QUrl(baseUrl() + path); }

    int port() const;

    QString dataDir() const { return m_dataDir; }

    // Linux only: the in-process server's routes and storage.
    backend::BackendContext &context();

    // Accounts made from now on hash their passwords in fewer rounds, where the server is in
    // this process; the program under wine keeps its own count.
    void useFastPasswordHashing();

    // Stops the server and starts a new one on the same data folder and port.
    void restart();

private:
    void start(int port); // 0: a free one

    struct Server;

    std::function<void(backend::BackendContext &)> m_extraRoutes;
    QTemporaryDir m_temporaryDir;
    QString m_dataDir;
    std::unique_ptr<Server> m_server;
};

} // namespace dazz::test
