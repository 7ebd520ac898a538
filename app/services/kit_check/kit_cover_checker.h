#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "models/project.h"
#include "services/kit_check/kit_check_api.h"

namespace dazz {

// A kit of the user's collection that a cover picture matched: the kit, the match level, the
// score and the id of the check that found it.
struct KitMatch
{
    Project project;
    KitCheckLevel level = KitCheckLevel::Weak;
    double score = 0;
    std::optional<QString> checkId;

    bool operator==(const KitMatch &) const = default;
};

// A strong match of a new cover picture: the picture file checked and the kit it matched.
struct KitCoverMatch
{
    QString cover;
    KitMatch match;

    bool operator==(const KitCoverMatch &) const = default;
};

// Checks a new cover picture against the user's kits (kit check, source "editor"). The
// editor owns none of it; UI thread.
class KitCoverChecker
{
public:
    virtual ~KitCoverChecker() = default;
    // A strong match among the user's kits other than `excludeProjectId`, known locally; none
    // also on any failure (logged and counted by the checker).
    virtual QCoro::Task<std::optional<KitMatch>>
    strongMatchFor(QString picturePath, std::optional<QString> excludeProjectId) = 0;
    // Analytics only.
    virtual void logAction(const QString &action, const std::optional<KitMatch> &match) = 0;
    virtual void logFeedback(const KitMatch &match, bool same) = 0;
};

} // namespace dazz
