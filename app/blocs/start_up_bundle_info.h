#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QString>

#include "blocs/initial_cubit.h"

namespace dazz {

class BundleInfoRepository;

// Makes the start-up wait for the root's bundle information too (after what it waited for
// already) and take its app version text from it; `bundle` lives as long as the lookups.
void readBundleInfoAtStartUp(InitialCubitDependencies &dependencies,
                             std::shared_ptr<BundleInfoRepository> bundle);

// The update policy's version lookup: waits for the bundle's loaded signal, then gives its
// version without the build number.
std::function<QCoro::Task<QString>()>
loadedBundleVersion(std::shared_ptr<BundleInfoRepository> bundle);

} // namespace dazz
