#pragma once

#include <memory>

#include "services/kit_check/kit_check_cubit.h"
#include "services/kit_check/kit_cover_checker.h"

namespace dazz {

class FeatureFlags;

// The editor's cover check over the kit check request: the first strong match held locally,
// or none; every failure is none (counted in analytics). Keeps no state between calls; the
// pointers of `services` outlive it. UI thread.
class KitCoverCheck final : public KitCoverChecker
{
public:
    explicit KitCoverCheck(KitCheckServices services);
    ~KitCoverCheck() override;

    QCoro::Task<std::optional<KitMatch>>
    strongMatchFor(QString picturePath, std::optional<QString> excludeProjectId) override;
    void logAction(const QString &action, const std::optional<KitMatch> &match) override;
    void logFeedback(const KitMatch &match, bool same) override;

private:
    KitCheckServices m_services;
};

// True when the account's flags are known and "dazzloom-kit-check" is on; false without flags.
bool kitCheckEnabled(const FeatureFlags *flags);

} // namespace dazz
