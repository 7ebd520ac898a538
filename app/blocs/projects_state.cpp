/*
 * Names a section for display and writes a state out as one line of text, with counts in place of
 * the kits and filters themselves. The display name is localized, while the state text takes the
 * raw status value.
 */
#include "blocs/projects_state.h"

#include "models/labels/status_localizations.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString getSectionName(const SectionWithProjects &section)
{
    // The status wins over the title; a section with neither gets an empty name.
    if (section.status)
        return LocalizedProjectStatus::getLocalizedTitle(*section.status);
    return section.title.value_or(QString());
}

QString toString(const ProjectsState &state)
{
    if (std::holds_alternative<ProjectsLoading>(state))
        return u"ProjectsState.loading()"_s;
    if (std::holds_alternative<ProjectsEmpty>(state))
        return u"ProjectsState.empty()"_s;
    // The other two alternatives have returned above; std::get would throw for one not handled
    // there.
    const auto &available = std::get<ProjectsAvailable>(state);
    QStringList sections;
    for (const auto &section : available.sectionsWithProjects) {
        const auto name =
            section->status ? rawStringValue(*section->status) : section->title.value_or(QString());
        // A section of 12 kits reads as its name followed by " (12)".
        sections.append(name + u" ("_s + QString::number(section->projects.size()) + u')');
    }
    return u"ProjectsState.projectsAvailable(sectionsWithProjects: ["_s + sections.join(u", "_s)
           + u"], isLoading: "_s + (available.isLoading ? u"true"_s : u"false"_s)
           + u", filtersApplied: "_s
           + (available.filtersApplied
                  ? QString::number(available.filtersApplied->numberOfAppliedFilters())
                        + u" applied"_s
                  : u"null"_s)
           + u')';
}

} // namespace dazz
