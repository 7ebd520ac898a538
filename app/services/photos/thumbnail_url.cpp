/*
 * Derives a thumbnail's address from a photo's address by text and URL rules alone, returning the
 * input whenever a check fails.
 */
#include "services/photos/thumbnail_url.h"

#include <QHostAddress>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace dazz {

bool isLoopbackHost(const QString &host)
{
    // Parsing as a URL strips the port: "localhost:8080" gives "localhost", and "[::1]:8080" gives
    // "::1".
    const QUrl parsed(u"http://"_s + host);
    const QString name = parsed.host();
    if (name.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

QString thumbnailUrlFor(const QString &url, const QString &photoHost)
{
    if (photoHost.isEmpty())
        return url;
    // compared as text: another scheme or a host in other letters is left alone
    const bool onHost =
        url.startsWith(u"https://"_s + photoHost + u'/')
        || (isLoopbackHost(photoHost) && url.startsWith(u"http://"_s + photoHost + u'/'));
    if (!onHost)
        return url;
    QUrl parsed(url);
    if (!parsed.isValid())
        return url;
    const QString path = parsed.path(QUrl::FullyEncoded);
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    // A dot before the last slash, as in "/v1.2/photo", belongs to a folder and is no extension.
    if (dot < 0 || slash >= dot)
        return url;
    // "/p/cat.jpg" becomes "/p/cat_t.jpg". The path is still percent-encoded, so it is set in
    // strict mode.
    parsed.setPath(path.left(dot) + u"_t"_s + path.mid(dot), QUrl::StrictMode);
    return parsed.toString(QUrl::FullyEncoded);
}

} // namespace dazz
