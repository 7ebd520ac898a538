#pragma once

#include <QList>

#include "models/project_enums.h"

namespace dazz {

class FeatureFlagSource;
class Project;

// Whether users may pick the abandoned status: only with its flag on (no flags: never).
bool abandonedStatusOffered(const FeatureFlagSource *flags);
// The statuses an editor offers, in declaration order; abandoned only when offered or when
// the edited kit is or was abandoned.
QList<ProjectStatusTypes> pickableStatuses(const FeatureFlagSource *flags, bool includeAbandoned);
// A list holding an abandoned kit always offers its filter.
bool abandonedFilterShown(const FeatureFlagSource *flags, const QList<Project> &projects);

} // namespace dazz
