#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QList>
#include <QString>

#include "models/project.h"
#include "models/projects_filter_selections.h"

namespace dazz {

// One section of the kit list: a status for the status-grouped orders, else a fixed title.
struct SectionWithProjects
{
    std::optional<ProjectStatusTypes> status;
    std::optional<QString> title;
    QList<Project> projects;
};

using SectionPtr = std::shared_ptr<const SectionWithProjects>;

// The localised status title when the section has a status, else its title, else empty.
QString getSectionName(const SectionWithProjects &section);

struct ProjectsLoading
{
    bool operator==(const ProjectsLoading &) const = default;
};

struct ProjectsEmpty
{
    bool operator==(const ProjectsEmpty &) const = default;
};

// Sections and selections compare by identity: new sections make a new state.
struct ProjectsAvailable
{
    QList<SectionPtr> sectionsWithProjects;
    bool isLoading = false;
    FilterSelectionsPtr filtersApplied;

    bool operator==(const ProjectsAvailable &other) const
    {
        return sectionsWithProjects == other.sectionsWithProjects
               && filtersApplied == other.filtersApplied;
    }
};

using ProjectsState = std::variant<ProjectsLoading, ProjectsEmpty, ProjectsAvailable>;

// "ProjectsState.loading()", "ProjectsState.projectsAvailable(sectionsWithProjects: …)".
QString toString(const ProjectsState &state);

} // namespace dazz
