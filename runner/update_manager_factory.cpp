/*
 * Supplies the manager factory used when a caller names none: each call builds an HTTP source and
 * a manager from it, and turns a missing manager into an exception.
 */
#include "update_manager_factory.h"

#include <stdexcept>

#include "updater_channel.h"

namespace dazz::runner {

UpdateManagerFactory DefaultUpdateManagerFactory(std::filesystem::path installFolder)
{
    return [installFolder](const FeedConfig &config, int timeoutMs) {
        updates::HttpUpdateSource source{config.feedUrl, config.headers, timeoutMs};
        auto manager = updates::createUpdateManager(source, {installFolder});
        if (!manager)
            throw std::runtime_error(updates::lastErrorText());
        return manager;
    };
}

} // namespace dazz::runner
