#pragma once

#include <QCoroTask>
#include <QString>

namespace dazz {

class AppImageCacheManager;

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

// The app's picture cache: thumbnails on the photo host, files downloaded once and kept.
class CachedRecapCoverFiles final : public RecapCoverFiles
{
public:
    // `cache` must outlive every load.
    CachedRecapCoverFiles(AppImageCacheManager &cache, QString photoHost);

    QString thumbnailUrlFor(const QString &url) const override;
    QCoro::Task<QString> fileFor(QString url) override;

private:
    AppImageCacheManager &m_cache;
    QString m_photoHost;
};

} // namespace dazz
