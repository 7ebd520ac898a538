#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QUrl>

#include "utils/http_client.h"

namespace dazz::test {

// A shop's web server over TLS on 127.0.0.1 with a certificate made for the run (for
// 127.0.0.1 and the name shop.test, which no resolver knows), trusted by the process's
// default TLS configuration while the server lives. It answers each path with the page set
// for it and keeps every request. UI thread.
class ShopServer final : public QObject
{
public:
    struct Page
    {
        int status = 200;
        HttpHeaders headers{};
        QByteArray body{};
        // sends the head and the body so far, then keeps the connection open without an end
        bool stalls = false;
    };

    struct Seen
    {
        QByteArray path;
        HttpHeaders headers;

        QByteArray header(const QByteArray &name) const;
    };

    ShopServer();
    ~ShopServer() override;

    void route(const QByteArray &path, Page page) { m_pages.insert(path, std::move(page)); }

    QUrl url(const QByteArray &path) const;

    quint16 port() const { return m_server.serverPort(); }

    const QList<Seen> &requests() const { return m_requests; }

    bool wasAsked(const QByteArray &path) const;

private:
    void serve(QSslSocket *socket);

    QSslServer m_server;
    QSslConfiguration m_previousDefault;
    QHash<QByteArray, Page> m_pages;
    QList<Seen> m_requests;
};

} // namespace dazz::test
