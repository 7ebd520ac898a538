/*
 * Serves pixmaps from memory and fills the memory by a coroutine. Each look-up becomes a `Request`
 * whose key is shared by the cache, the set of running loads and the set of failures. A miss
 * starts `load()`, which gets the file, decodes it on a worker, stores the pixmap and then
 * signals, so that a repainting view finds it on its next look-up.
 */
#include "widgets/photo_image_cache.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QImageReader>

#include "services/photos/app_image_cache.h"
#include "services/photos/thumbnail_url.h"
#include "utils/background_task.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

PhotoImageCache *g_instance = nullptr;

constexpr int kAllocationLimitMb = 512;

class PictureDecodeError : public Error
{
public:
    using Error::Error;

    QString typeName() const override { return u"PictureDecodeError"_s; }
};

// Runs on a worker, hence a QImage and not a QPixmap. When the format does not tell its size
// beforehand, the picture is read at full size. Throws when nothing can be read.
QImage decodeScaled(const QString &path, QSize target, ImageFit fit)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The limit is static in QImageReader, so it holds for the whole process.
    reader.setAllocationLimit(kAllocationLimitMb);
    QSize stored = reader.size();
    if (stored.isValid()) {
        // the scaled size applies before the EXIF turn
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        QSize shown = turned ? stored.transposed() : stored;
        QSize scaled = scaledPictureSize(shown, target, fit);
        // A picture stored as 4000×3000 and turned is shown as 3000×4000; to cover 300×300 it
        // becomes 300×400, which is handed to the reader as 400×300.
        if (scaled != shown)
            reader.setScaledSize(turned ? scaled.transposed() : scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        throw PictureDecodeError(reader.errorString());
    return image;
}

} // namespace

// Covering 200×200 with 4000×3000 takes the larger ratio, 200/3000, and gives 267×200; Contain
// takes 200/4000 and gives 200×150. The overflow of Cover is not cut here. An empty size on either
// side returns `source`, which also avoids dividing by zero.
QSize scaledPictureSize(QSize source, QSize target, ImageFit fit)
{
    if (source.isEmpty() || target.isEmpty())
        return source;
    const double sx = double(target.width()) / source.width();
    const double sy = double(target.height()) / source.height();
    const double scale =
        std::min(1.0, fit == ImageFit::Cover ? std::max(sx, sy) : std::min(sx, sy));
    return {std::max(1, int(std::lround(source.width() * scale))),
            std::max(1, int(std::lround(source.height() * scale)))};
}

// Size and fit are part of the key, so one photo shown at two sizes is loaded, stored and marked
// failed separately for each. The owner is left out.
QString PhotoImageCache::Request::key() const
{
    return u"%1|%2|%3x%4|%5"_s.arg(local ? u"f"_s : u"u"_s,
                                   source,
                                   QString::number(pixels.width()),
                                   QString::number(pixels.height()),
                                   fit == ImageFit::Cover ? u"c"_s : u"i"_s);
}

PhotoImageCache::PhotoImageCache(AppImageCacheManager &files,
                                 QString photoHost,
                                 qint64 budgetBytes,
                                 QObject *parent)
    : ImageSource(parent)
    , m_files(files)
    , m_photoHost(std::move(photoHost))
    , m_cache(qsizetype(std::max<qint64>(1, budgetBytes / 1024)))
{}

PhotoImageCache::~PhotoImageCache()
{
    *m_alive = false;
    if (g_instance == this)
        g_instance = nullptr;
}

PhotoImageCache *PhotoImageCache::instance()
{
    return g_instance;
}

void PhotoImageCache::setInstance(PhotoImageCache *cache)
{
    g_instance = cache;
}

QString PhotoImageCache::thumbnailUrl(const QString &url) const
{
    return thumbnailUrlFor(url, m_photoHost);
}

namespace {
// Rounds up so the picture is not short of pixels: 45 at a ratio of 1.5 gives 68.
QSize devicePixels(QSize size, qreal ratio)
{
    return {std::max(1, int(std::ceil(size.width() * ratio))),
            std::max(1, int(std::ceil(size.height() * ratio)))};
}
} // namespace

// Moves on to the photo only after the thumbnail's key is marked failed; until then the answer is
// the thumbnail's, even if that is none.
std::optional<QPixmap> PhotoImageCache::pixmap(const QString &url, QSize size, qreal ratio)
{
    const QString thumb = thumbnailUrl(url);
    const Request photoRequest{url, url, false, devicePixels(size, ratio), ImageFit::Cover};
    if (thumb == url)
        return lookup(photoRequest);
    const Request thumbRequest{thumb, url, false, devicePixels(size, ratio), ImageFit::Cover};
    if (state(thumbRequest) == LoadState::Failed)
        return lookup(photoRequest);
    return lookup(thumbRequest);
}

// Follows the same choice as `pixmap()` but starts no load, so it must be asked with the same size
// and ratio to speak of the same keys.
PhotoImageCache::LoadState
PhotoImageCache::thumbnailState(const QString &url, QSize size, qreal ratio)
{
    const QString thumb = thumbnailUrl(url);
    const Request photoRequest{url, url, false, devicePixels(size, ratio), ImageFit::Cover};
    const Request thumbRequest{thumb, url, false, devicePixels(size, ratio), ImageFit::Cover};
    if (thumb != url && state(thumbRequest) != LoadState::Failed)
        return state(thumbRequest);
    return state(photoRequest);
}

std::optional<QPixmap>
PhotoImageCache::photo(const QString &url, QSize size, qreal ratio, ImageFit fit)
{
    return lookup(Request{url, url, false, devicePixels(size, ratio), fit});
}

PhotoImageCache::LoadState
PhotoImageCache::photoState(const QString &url, QSize size, qreal ratio, ImageFit fit)
{
    return state(Request{url, url, false, devicePixels(size, ratio), fit});
}

std::optional<QPixmap> PhotoImageCache::localPicture(const QString &path, QSize size, qreal ratio)
{
    return lookup(Request{path, path, true, devicePixels(size, ratio), ImageFit::Cover});
}

PhotoImageCache::LoadState PhotoImageCache::localState(const QString &path, QSize size, qreal ratio)
{
    return state(Request{path, path, true, devicePixels(size, ratio), ImageFit::Cover});
}

// Loading is also the answer for a key that was never looked up or has been pushed out of the
// cache.
PhotoImageCache::LoadState PhotoImageCache::state(const Request &request) const
{
    const QString key = request.key();
    if (m_failed.contains(key))
        return LoadState::Failed;
    if (m_cache.contains(key))
        return LoadState::Ready;
    return LoadState::Loading;
}

std::optional<QPixmap> PhotoImageCache::lookup(const Request &request)
{
    const QString key = request.key();
    if (QPixmap *found = m_cache.object(key))
        return *found;
    // Repeated paints during a load do not start a second one, and a failed key is not tried
    // again.
    if (!m_failed.contains(key) && !m_loading.contains(key)) {
        m_loading.insert(key);
        fireAndForget(load(request), u"photo image load"_s);
    }
    return std::nullopt;
}

// Takes the request by value, since the coroutine outlives the caller's reference.
QCoro::Task<> PhotoImageCache::load(Request request)
{
    // The cache may be destroyed while this waits. The flag is held weakly in the coroutine's own
    // frame, so it can be tested without touching `this`; it must be tested after a wait before
    // any member is used.
    const std::weak_ptr<bool> alive = m_alive;
    const auto gone = [&alive] { return alive.expired() || !*alive.lock(); };
    const QString key = request.key();
    QImage image;
    bool ok = true;
    try {
        QString path = request.source;
        if (!request.local)
            path = co_await m_files.fileFor(request.source);
        if (gone())
            co_return;
        auto work = [path, pixels = request.pixels, fit = request.fit] {
            return decodeScaled(path, pixels, fit);
        };
        image = co_await runInBackground<QImage>(std::move(work));
    } catch (const std::exception &) {
        // a missing thumbnail or an unreachable photo: the views show their fallback
        ok = false;
    }
    if (gone())
        co_return;
    // Taken off before the signals, so a slot that looks the key up again does not find it still
    // loading.
    m_loading.remove(key);
    if (!ok) {
        m_failed.insert(key);
        // Source and owner differ only for a thumbnail. The second request has them equal, so if
        // it fails too, it ends in `failed()` and not in another retry.
        const bool wasThumbnail = !request.local && request.source != request.owner;
        if (wasThumbnail) {
            // the photo itself stands in for its missing thumbnail
            Request photoRequest = request;
            photoRequest.source = request.owner;
            lookup(photoRequest);
        } else {
            Q_EMIT failed(request.owner);
        }
        co_return;
    }
    auto *pixmap = new QPixmap(QPixmap::fromImage(std::move(image)));
    // A 267×200 pixmap of 32 bits takes 213600 bytes and costs 208 KiB; anything under 1 KiB
    // counts as 1.
    const qint64 bytes = qint64(pixmap->width()) * pixmap->height() * (pixmap->depth() / 8);
    // The cache owns the pixmap from here on and may delete it, so the pointer must not be used
    // afterwards.
    m_cache.insert(key, pixmap, qsizetype(std::max<qint64>(1, bytes / 1024)));
    Q_EMIT ready(request.owner);
}

} // namespace dazz
