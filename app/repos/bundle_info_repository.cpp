/*
 * Reads the application's version data once and keeps it in an optional held by a shared pointer.
 * retrieveAppBundleInfo() and loaded() go through the same AsyncOnce, so whichever comes first
 * starts the reader. packageInfo() does not wait: it answers from the optional, or with the
 * fallback while that is empty.
 */
#include "repos/bundle_info_repository.h"

#include "sync/client_identity.h"
#include "utils/error.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Both arguments are taken by value so that the coroutine frame owns them if the repository goes
// first. The record is stored before true is returned, so code that awaited loaded() finds it in
// packageInfo().
QCoro::Task<bool> readBundleInfoInto(AppBundleInfoReader reader,
                                     std::shared_ptr<std::optional<AppBundleInfo>> info)
{
    // not an error: the fallback record stands in
    try {
        std::optional<AppBundleInfo> read = co_await reader();
        if (!read) {
            logger().warning(u"bundle information unavailable: using the fallback"_s);
            co_return false;
        }
        *info = std::move(*read);
        co_return true;
    } catch (const std::exception &e) {
        logger().warning(u"bundle information read failed: "_s + describeException(e));
        co_return false;
    }
}

QCoro::Task<> awaitBundleLoaded(QCoro::Task<bool> loaded)
{
    co_await std::move(loaded);
}

} // namespace

QCoro::Task<std::optional<AppBundleInfo>> readPlatformBundleInfo()
{
    const PackageInfo package = platformPackageInfo();
    // Only version and build come from the package; the name, the identifier and the empty
    // signature stay those of the fallback.
    AppBundleInfo info = BundleInfoRepository::fallbackBundleInfo();
    info.version = package.version;
    info.buildNumber = package.buildNumber;
    co_return info;
}

QString appVersionText(const AppBundleInfo &info)
{
    return info.version + u"+"_s + info.buildNumber;
}

BundleInfoRepository::BundleInfoRepository(AppBundleInfoReader reader)
    : m_reader(std::move(reader))
{}

AppBundleInfo BundleInfoRepository::fallbackBundleInfo()
{
    return AppBundleInfo{u"DazzLoom"_s, u"app.dazzloom.desktop"_s, u"0.0.0"_s, u"0"_s, QString()};
}

void BundleInfoRepository::retrieveAppBundleInfo()
{
    fireAndForget(awaitBundleLoaded(loaded()), u"reading the bundle information"_s);
}

QCoro::Task<bool> BundleInfoRepository::loaded()
{
    auto read = [reader = m_reader, info = m_info] { return readBundleInfoInto(reader, info); };
    co_return co_await m_loaded.get(std::move(read));
}

AppBundleInfo BundleInfoRepository::packageInfo() const
{
    return m_info->value_or(fallbackBundleInfo());
}

} // namespace dazz
