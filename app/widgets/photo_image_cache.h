#pragma once

#include <optional>

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>

#include "widgets/image_source.h"

namespace dazz {

class AppImageCacheManager;

// How a picture fills its box.
enum class ImageFit
{
    Cover,   // fills the box, the overflow cut off
    Contain, // whole picture inside the box
};

// Pictures decoded and scaled to the size they are shown at (× the device pixel ratio) on
// workers, kept in memory up to a byte budget (least recently used out first). Photos come
// through the file cache, local files (an outbox copy) straight from disk. A look-up that has
// nothing yet starts the load and answers none; ready() or failed() follows with the URL.
// pixmap() is the thumbnail rule of every list: the "_t" thumbnail, falling back to the photo
// when it cannot be loaded. UI thread; the file cache must outlive it.
class PhotoImageCache final : public ImageSource
{
    Q_OBJECT
public:
    enum class LoadState
    {
        Loading,
        Ready,
        Failed,
    };

    static constexpr qint64 kDefaultBudgetBytes = qint64{96} << 20;

    PhotoImageCache(AppImageCacheManager &files,
                    QString photoHost,
                    qint64 budgetBytes = kDefaultBudgetBytes,
                    QObject *parent = nullptr);
    ~PhotoImageCache() override;

    // The cache the entry point installed, or null.
    static PhotoImageCache *instance();
    static void setInstance(PhotoImageCache *cache);

    // The thumbnail of `url` covering `size`, or the photo when the thumbnail fails.
    std::optional<QPixmap> pixmap(const QString &url, QSize size, qreal ratio) override;
    // Whether pixmap() of these arguments is loading, ready or failed for good (both failed).
    LoadState thumbnailState(const QString &url, QSize size, qreal ratio);
    // The photo itself.
    std::optional<QPixmap> photo(const QString &url, QSize size, qreal ratio, ImageFit fit);
    LoadState photoState(const QString &url, QSize size, qreal ratio, ImageFit fit);
    // A picture file on this machine.
    std::optional<QPixmap> localPicture(const QString &path, QSize size, qreal ratio);
    LoadState localState(const QString &path, QSize size, qreal ratio);

    const QString &photoHost() const { return m_photoHost; }

    QString thumbnailUrl(const QString &url) const;

    qint64 budgetBytes() const { return m_cache.maxCost() * 1024; }

    qint64 usedBytes() const { return qint64(m_cache.totalCost()) * 1024; }

Q_SIGNALS:
    void failed(const QString &url);

private:
    struct Request
    {
        QString source; // URL or local path
        QString owner;  // what the caller asked for: the signals name it
        bool local = false;
        QSize pixels; // target size in device pixels
        ImageFit fit = ImageFit::Cover;
        QString key() const;
    };

    std::optional<QPixmap> lookup(const Request &request);
    LoadState state(const Request &request) const;
    QCoro::Task<> load(Request request);

    AppImageCacheManager &m_files;
    QString m_photoHost;
    QCache<QString, QPixmap> m_cache; // cost in KiB
    QSet<QString> m_loading;
    QSet<QString> m_failed;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The scaled size of a `source`-sized picture shown at `target` with `fit` (never enlarged).
QSize scaledPictureSize(QSize source, QSize target, ImageFit fit);

} // namespace dazz
