/*
 * Decides where the abandoned status appears, both in the status picker and among the filters. One
 * feature flag opens both places, and each has its own exception, so a kit that already carries
 * the status stays editable and findable with the flag off.
 */
#include "models/labels/abandoned_status.h"

#include <algorithm>

#include "models/project.h"
#include "utils/feature_flag_source.h"

using namespace Qt::StringLiterals;

namespace dazz {

bool abandonedStatusOffered(const FeatureFlagSource *flags)
{
    return flags != nullptr && flags->isOn(u"dazzloom-abandoned-status"_s);
}

QList<ProjectStatusTypes> pickableStatuses(const FeatureFlagSource *flags, bool includeAbandoned)
{
    QList<ProjectStatusTypes> statuses{
        ProjectStatusTypes::WishList,
        ProjectStatusTypes::NotReceived,
        ProjectStatusTypes::ReceivedNotStarted,
        ProjectStatusTypes::Started,
        ProjectStatusTypes::OnHold,
        ProjectStatusTypes::CompletedKept,
        ProjectStatusTypes::CompletedSold,
        ProjectStatusTypes::CompletedGifted,
    };
    // Appended last to keep declaration order: eight statuses without it, nine with it.
    if (includeAbandoned || abandonedStatusOffered(flags))
        statuses.append(ProjectStatusTypes::Abandoned);
    return statuses;
}

bool abandonedFilterShown(const FeatureFlagSource *flags, const QList<Project> &projects)
{
    // The projects are scanned only when the flag is off; an empty list then gives false.
    return abandonedStatusOffered(flags)
           || std::any_of(projects.begin(), projects.end(), [](const Project &project) {
                  return project.status() == ProjectStatusTypes::Abandoned;
              });
}

} // namespace dazz
