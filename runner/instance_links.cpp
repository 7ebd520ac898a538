#include "instance_links.h"

#include <deque>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include "runner/link_argument.h"

namespace dazz::runner {
namespace {

constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 2000;
constexpr int kSilentPeerMs = 5000;

InstanceLinks *g_current = nullptr;

// Reads one line per connection, at most kMaxLinkBytes; a peer that sends more is cut off.
class LocalInstanceLinks final : public InstanceLinks
{
public:
    explicit LocalInstanceLinks(std::unique_ptr<QLocalServer> server)
        : m_server(std::move(server))
    {
        QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection())
                watch(socket);
        });
        g_current = this;
    }

    ~LocalInstanceLinks() override
    {
        if (g_current == this)
            g_current = nullptr;
        m_server->close();
    }

    void setReceiver(std::function<void(const std::string &)> receiver) override
    {
        m_receiver = std::move(receiver);
        while (m_receiver && !m_waiting.empty()) {
            const std::string link = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_receiver(link);
        }
    }

    void setRaiser(std::function<void()> raiser) override { m_raiser = std::move(raiser); }

private:
    void watch(QLocalSocket *socket)
    {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            const QByteArray line = socket->peek(static_cast<qint64>(kMaxLinkBytes) + 1);
            const qsizetype end = line.indexOf('\n');
            if (end < 0) {
                if (static_cast<std::size_t>(line.size()) > kMaxLinkBytes)
                    socket->abort();
                return;
            }
            QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
            socket->disconnectFromServer();
            deliver(line.left(end).toStdString());
        });
        // a peer that connects and says nothing is not kept
        QTimer::singleShot(kSilentPeerMs, socket, [socket] { socket->abort(); });
    }

    void deliver(const std::string &link)
    {
        if (m_raiser)
            m_raiser();
        if (m_receiver)
            m_receiver(link);
        else
            m_waiting.push_back(link);
    }

    std::unique_ptr<QLocalServer> m_server;
    std::function<void(const std::string &)> m_receiver;
    std::function<void()> m_raiser;
    std::deque<std::string> m_waiting;
};

enum class HandOver
{
    Delivered,
    Nobody, // no socket, or one left behind that refuses connections
    Busy,   // a program is there but does not take the link in time
};

HandOver handOver(const QString &name, const std::string &link)
{
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kConnectMs)) {
        return socket.error() == QLocalSocket::SocketTimeoutError ? HandOver::Busy
                                                                  : HandOver::Nobody;
    }
    socket.write(QByteArray::fromStdString(link) + '\n');
    const bool written = socket.waitForBytesWritten(kWriteMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteMs);
    return written ? HandOver::Delivered : HandOver::Busy;
}

std::unique_ptr<QLocalServer> listenOn(const QString &name)
{
    auto server = std::make_unique<QLocalServer>();
    // the socket (or pipe) is open to this system user only
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (server->listen(name))
        return server;
    if (server->serverError() != QAbstractSocket::AddressInUseError)
        return nullptr;
    // left by a program that ended without closing it: nobody answered on it
    QLocalServer::removeServer(name);
    if (server->listen(name))
        return server;
    return nullptr;
}

} // namespace

std::string InstanceLinks::defaultName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/DazzLoom");
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256);
    return "dazzloom-" + hash.toHex().left(16).toStdString();
}

std::string InstanceLinks::linkOf(const std::vector<std::string> &arguments)
{
    QStringList texts;
    for (const std::string &argument : arguments)
        texts.append(QString::fromStdString(argument));
    const auto link = linkArgument(texts);
    return link ? link->toStdString() : std::string();
}

std::unique_ptr<InstanceLinks> InstanceLinks::claim(const std::string &name,
                                                    const std::vector<std::string> &arguments)
{
    const QString serverName = QString::fromStdString(name);
    std::string link = linkOf(arguments);
    if (link.size() > kMaxLinkBytes)
        link.clear(); // the running program still comes to the front
    // a busy program is still the running one: a second would share its database
    if (handOver(serverName, link) != HandOver::Nobody)
        return nullptr;
    auto server = listenOn(serverName);
    if (!server) {
        // no way to hear later starts; this program still runs
        return std::make_unique<LocalInstanceLinks>(std::make_unique<QLocalServer>());
    }
    return std::make_unique<LocalInstanceLinks>(std::move(server));
}

InstanceLinks *InstanceLinks::current()
{
    return g_current;
}

} // namespace dazz::runner
