/*
 * Ties start-up steps to the loading of the bundle information. The waiting is done in free
 * coroutines that take their arguments by value, so their frames keep the repository alive even if
 * the lambda that started them is destroyed meanwhile.
 */
#include "blocs/start_up_bundle_info.h"

#include "repos/bundle_info_repository.h"

namespace dazz {
namespace {

QCoro::Task<> waitForDataAndBundle(std::function<QCoro::Task<>()> data,
                                   std::shared_ptr<BundleInfoRepository> bundle)
{
    if (data)
        co_await data();
    // true or false: a failed read starts with the fallback record
    co_await bundle->loaded();
}

QCoro::Task<QString> versionOnceLoaded(std::shared_ptr<BundleInfoRepository> bundle)
{
    co_await bundle->loaded();
    co_return bundle->packageInfo().version;
}

} // namespace

void readBundleInfoAtStartUp(InitialCubitDependencies &dependencies,
                             std::shared_ptr<BundleInfoRepository> bundle)
{
    // The earlier wait moves into the new closure before the assignment replaces it; an empty one
    // is skipped by the helper.
    dependencies.waitForStartUpData = [data = std::move(dependencies.waitForStartUpData), bundle] {
        return waitForDataAndBundle(data, bundle);
    };
    dependencies.appVersion = [bundle] { return appVersionText(bundle->packageInfo()); };
}

std::function<QCoro::Task<QString>()>
loadedBundleVersion(std::shared_ptr<BundleInfoRepository> bundle)
{
    return [bundle = std::move(bundle)] { return versionOnceLoaded(bundle); };
}

} // namespace dazz
