#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "models/project_enums.h"

namespace dazz {

class AppLocalizations;
class Project;

// The orders of the kit collection, in the order menus list them. Stored by name.
enum class ProjectSortType
{
    activeFirst,
    defaultOrder,
    completedFirst,
    recentlyStarted,
    recentlyOrdered,
    recentlyFinished,
    nameAZ,
    nameZA,
    highestRating,
    mostTimeSpent,
};

namespace ProjectSortTypeExtension {

const QList<ProjectSortType> &values();
QString name(ProjectSortType type);
// Exact name match (case matters); anything else, or nothing, gives activeFirst.
ProjectSortType fromStorageString(const std::optional<QString> &stored);
// The three orders that group kits into one section per status.
bool usesSections(ProjectSortType type);
// The nine statuses in the order their sections follow each other.
const QList<ProjectStatusTypes> &statusOrder(ProjectSortType type);
// Negative when a goes first, 0 when equal under this order.
int compare(ProjectSortType type, const Project &a, const Project &b);
// Sorts in this order, working out each kit's key once (not per comparison).
void sortProjects(ProjectSortType type, QList<Project> &projects);
// The fixed title of the single section of an order without status sections (the same
// text in every language); empty for the grouped ones.
QString sectionTitle(ProjectSortType type);

QString localizedTitle(ProjectSortType type, const AppLocalizations &l10n);
QString localizedSubtitle(ProjectSortType type, const AppLocalizations &l10n);
QString localizedCategory(ProjectSortType type, const AppLocalizations &l10n);

} // namespace ProjectSortTypeExtension

// Whether any of the kit's tag ids is in `ids`.
bool hasTagAmong(const Project &project, const QSet<QString> &ids);

} // namespace dazz
