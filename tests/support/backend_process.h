#pragma once

#include <memory>

#include <QString>
#include <QStringList>

namespace dazz::test {

// The stand-in backend program (dazz_backend) as a child process on 127.0.0.1, its data in
// `dataDir`, on `port` (0: a free one) with more `arguments`, until the object goes. On Linux a
// child through QProcess that ends with this process; under wine the Linux program, which a
// Windows process can start but not see or stop (tests/support/wine_backend.sh). Throws
// std::runtime_error when it does not start. UI thread.
class BackendProcess
{
public:
    explicit BackendProcess(const QString &dataDir,
                            const QStringList &arguments = {},
                            int port = 0);
    BackendProcess(const BackendProcess &) = delete;
    BackendProcess &operator=(const BackendProcess &) = delete;
    // Stops the backend and waits for it to end.
    ~BackendProcess();

    // "http://127.0.0.1:<port>"
    const QString &baseUrl() const { return m_baseUrl; }

    int port() const { return m_port; }

private:
    struct Child;
    std::unique_ptr<Child> m_child;
    QString m_baseUrl;
    int m_port = 0;
};

} // namespace dazz::test
