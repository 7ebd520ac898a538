/*
 * Gets local files for cover pictures by address, either refusing outright or downloading into a
 * folder. A file already there is returned without a request; otherwise the path is returned once
 * the body is on disk. Failures found here are thrown as Error.
 */
#include "pages/stats/recap_cover_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "utils/http_client.h"

using namespace Qt::StringLiterals;

namespace dazz {

QCoro::Task<QString> NoRecapCoverFiles::fileFor(QString url)
{
    static_cast<void>(url);
    throw Error(u"no picture files here"_s);
    // Not reached, but a co_return makes this a coroutine: the error then arrives when the task is
    // awaited, not at the call.
    co_return QString();
}

DownloadingRecapCoverFiles::DownloadingRecapCoverFiles(HttpClient &http, QString folder)
    : m_http(http)
    , m_folder(std::move(folder))
{}

QCoro::Task<QString> DownloadingRecapCoverFiles::fileFor(QString url)
{
    const QUrl address(url);
    if (!address.isValid() || (address.scheme() != u"https"_s && address.scheme() != u"http"_s))
        throw Error(u"not a picture address"_s);
    // the name comes from a hash, never from the address itself
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString path = QDir(m_folder).filePath(name);
    if (QFileInfo(path).isFile())
        co_return path;
    const HttpResponse response = co_await m_http.send(HttpRequest::get(address));
    if (!response.isSuccess()) {
        throw Error(
            u"picture download failed: %1 http=%2"_s.arg(describeRequest(HttpMethod::Get, address))
                .arg(response.status));
    }
    // The folder is read again after the wait, so this object has to live until the load ends.
    if (!QDir().mkpath(m_folder))
        throw Error(u"the picture folder could not be made"_s);
    // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves no
    // partial file for the isFile check above to accept.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size()
        || !file.commit()) {
        throw Error(u"the picture could not be kept: "_s + file.errorString());
    }
    co_return path;
}

} // namespace dazz
