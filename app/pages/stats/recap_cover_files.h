#pragma once

#include <QCoroTask>
#include <QString>

namespace dazz {

class HttpClient;

// Where the recap picture gets its cover files: the app's picture cache in the real app,
// a fake in tests. UI thread; shared by the controllers and their running loads.
class RecapCoverFiles
{
public:
    virtual ~RecapCoverFiles() = default;
    // The address of the picture's small copy; the address itself when it has none.
    virtual QString thumbnailUrlFor(const QString &url) const = 0;
    // The local file of `url`, downloaded first when it is not kept yet. Throws dazz::Error.
    virtual QCoro::Task<QString> fileFor(QString url) = 0;
};

// Has no files: every cover fails, so the picture is made without covers.
class NoRecapCoverFiles final : public RecapCoverFiles
{
public:
    QString thumbnailUrlFor(const QString &url) const override { return url; }

    QCoro::Task<QString> fileFor(QString url) override;
};

// Downloads each picture once into `folder` (its file named by the address's SHA-256) and
// knows no thumbnails. Stands in until the shared picture cache takes over.
class DownloadingRecapCoverFiles final : public RecapCoverFiles
{
public:
    // `http` must outlive every load.
    DownloadingRecapCoverFiles(HttpClient &http, QString folder);

    QString thumbnailUrlFor(const QString &url) const override { return url; }

    QCoro::Task<QString> fileFor(QString url) override;

private:
    HttpClient &m_http;
    QString m_folder;
};

} // namespace dazz
