/*
 * Runs a small HTTPS server inside the test process. The constructor makes the default TLS
 * configuration trust a generated certificate, starts listening, and has each accepted socket
 * passed to serve(), which gathers a request head, records it in m_requests and answers from
 * m_pages, or with 404 for a path without a page. All of this happens in signal handlers, so the
 * server's thread must run an event loop while a client waits. The destructor puts the earlier
 * default configuration back.
 */
#include "shop_server.h"

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

struct Identity
{
    QSslCertificate certificate;
    QSslKey key;
};

// One key and self-signed certificate for 127.0.0.1 and the name shop.test per test run, made
// by the openssl tool.
const Identity &identity()
{
    // Built on first use and shared by later servers. If the lambda throws, the static stays unset
    // and the next call tries again.
    static const Identity made = [] {
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start(u"openssl"_s,
                      {u"req"_s,
                       u"-x509"_s,
                       u"-newkey"_s,
                       u"ec"_s,
                       u"-pkeyopt"_s,
                       u"ec_paramgen_curve:prime256v1"_s,
                       u"-nodes"_s,
                       u"-days"_s,
                       u"2"_s,
                       u"-subj"_s,
                       u"/CN=127.0.0.1"_s,
                       u"-addext"_s,
                       u"subjectAltName=IP:127.0.0.1,DNS:shop.test"_s,
                       u"-keyout"_s,
                       dir.filePath(u"key.pem"_s),
                       u"-out"_s,
                       dir.filePath(u"cert.pem"_s)});
        // waitForFinished also returns false when the program could not be started, so a missing
        // openssl ends here too.
        if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate");
        QFile cert(dir.filePath(u"cert.pem"_s));
        QFile key(dir.filePath(u"key.pem"_s));
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            throw std::runtime_error("the test certificate cannot be read");
        // Both files are read into memory here, because the temporary directory is deleted when
        // the lambda returns.
        return Identity{QSslCertificate(cert.readAll(), QSsl::Pem),
                        QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem)};
    }();
    return made;
}

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

QByteArray ShopServer::Seen::header(const QByteArray &name) const
{
    // Borrows HttpResponse's lookup so that names match by the same rules as in a reply; the
    // status 0 plays no part.
    return HttpResponse{0, headers, {}, {}}.header(name);
}

ShopServer::ShopServer()
    : m_previousDefault(QSslConfiguration::defaultConfiguration())
{
    // Extends a copy of the current default, so authorities trusted before stay trusted.
    QSslConfiguration trusting = m_previousDefault;
    trusting.addCaCertificate(identity().certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);

    QSslConfiguration own = QSslConfiguration::defaultConfiguration();
    own.setLocalCertificate(identity().certificate);
    own.setPrivateKey(identity().key);
    own.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(own);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several queued connections, so the queue is drained.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(static_cast<QSslSocket *>(socket));
    });
    // Port 0 lets the system pick a free port, which port() and url() then report.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the test shop cannot listen");
}

ShopServer::~ShopServer()
{
    QSslConfiguration::setDefaultConfiguration(m_previousDefault);
}

QUrl ShopServer::url(const QByteArray &path) const
{
    return QUrl(u"https://127.0.0.1:%1"_s.arg(port()) + QString::fromLatin1(path));
}

bool ShopServer::wasAsked(const QByteArray &path) const
{
    return std::any_of(m_requests.begin(), m_requests.end(), [&path](const Seen &seen) {
        return seen.path == path;
    });
}

void ShopServer::serve(QSslSocket *socket)
{
    socket->setParent(this);
    // Each connection has its own buffer, kept alive by the handler that captures it.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        // A head can arrive in pieces; they stay in the buffer until the blank line is there.
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        buffer->clear();
        Seen seen;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // "GET /item HTTP/1.1" gives "/item". value() yields an empty path for a malformed line,
        // where an index would be out of range.
        seen.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                seen.headers.append(
                    {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        m_requests.append(seen);
        const Page page = m_pages.value(seen.path, Page{404, {}, "no such page"});
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(page.status) + ' ' + reason(page.status) + "\r\n";
        for (const auto &[name, value] : page.headers)
            head += name + ": " + value + "\r\n";
        // A stalling page with a 500-byte body announces 100,500 bytes, so the client goes on
        // waiting for the rest.
        const qsizetype announced = page.stalls ? page.body.size() + 100'000 : page.body.size();
        head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
        head += page.stalls ? "\r\n" : "Connection: close\r\n\r\n";
        socket->write(head + page.body);
        if (!page.stalls)
            socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace dazz::test
