/*
 * Two sources of cover files behind one interface: one fails each file request, the other forwards
 * requests to the picture cache.
 */
#include "desktop/stats/recap_cover_files.h"

#include "services/photos/app_image_cache.h"
#include "services/photos/thumbnail_url.h"

using namespace Qt::StringLiterals;

namespace dazz {

QCoro::Task<QString> NoRecapCoverFiles::fileFor(QString url)
{
    static_cast<void>(url);
    throw Error(u"no picture files here"_s);
    // Never reached, but it makes this a coroutine, so the error surfaces when the task is
    // awaited, not at the call.
    co_return QString();
}

CachedRecapCoverFiles::CachedRecapCoverFiles(AppImageCacheManager &cache, QString photoHost)
    : m_cache(cache)
    , m_photoHost(std::move(photoHost))
{}

QString CachedRecapCoverFiles::thumbnailUrlFor(const QString &url) const
{
    return dazz::thumbnailUrlFor(url, m_photoHost);
}

QCoro::Task<QString> CachedRecapCoverFiles::fileFor(QString url)
{
    return m_cache.fileFor(std::move(url));
}

} // namespace dazz
