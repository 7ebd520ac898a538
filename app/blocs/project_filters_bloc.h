#pragma once

#include "models/project.h"
#include "models/projects_filter_all_options.h"
#include "models/projects_filter_selections.h"
#include "utils/subject.h"

namespace dazz {

// The working state of one opening of the filters page: a private copy of the selections in
// force, a catalogue with kit counts and the shop and artist names of the kits. Every change
// is announced on selectedOptionsStream() with the working selections. UI thread only.
class ProjectFiltersBloc final
{
public:
    ProjectFiltersBloc(const QList<Project> &projects, const FilterSelectionsPtr &inForce);

    // The first announcement (of a fresh opening) waits here until the page listens.
    Subscription
    listenSelectedOptions(std::function<void(const ProjectsFilterSelections &)> listener);

    const ProjectsFilterSelections &selections() const { return *m_selections; }

    FilterSelectionsPtr selectionsPtr() const { return m_selections; }

    const ProjectsFilterAllOptions &allOptions() const { return m_allOptions; }

    const FilterOptionList &pricePresets() const { return m_pricePresets; }

    void updateProjectStatuses(const FilterOptionPtr &option, bool chosen);
    void updateSizeOption(const FilterOptionPtr &option, bool chosen);
    void updatePriceOption(const FilterOptionPtr &option, bool chosen);
    void updateNumberOfDrillsOption(const FilterOptionPtr &option, bool chosen);
    void updateDrillTypeOption(const FilterOptionPtr &option, bool chosen);
    void updateFullPartialOption(const FilterOptionPtr &option, bool chosen);
    void updateRatingOption(const FilterOptionPtr &option, bool chosen);
    void genericUpdateOption(const FilterOptionPtr &option,
                             bool chosen,
                             FilterOptionList &group,
                             const FilterOptionPtr &anyOption);
    void changeSizeMeasurement(SizeMeasureUnit unit);
    void updateDateOption(const FilterOptionPtr &option, bool chosen);
    void updateObtainedFromOption(const std::shared_ptr<ObtainedFromOption> &option, bool chosen);
    void updateArtistNameOption(const std::shared_ptr<ArtistNameOption> &option, bool chosen);
    void updateTags(const QStringList &tagIds);
    void updateUntaggedOnly(bool untaggedOnly);
    void unsetOption(const FilterOptionPtr &option);
    void resetAllFilters();

    FilterOptionPtr customPriceOptionIfPresent() const;
    FilterOptionPtr customSizeOptionIfPresent() const;
    FilterOptionPtr customNumberOfDrillsOptionIfPresent() const;
    void updateCustomPriceOptionValues(std::optional<double> min, std::optional<double> max);
    void updateCustomSizeOptionValues(std::optional<double> min, std::optional<double> max);
    void updateCustomNumberOfDrillsOptionValues(std::optional<double> min,
                                                std::optional<double> max);

private:
    void announce();
    void updateRangeOption(const FilterOptionPtr &option,
                           bool chosen,
                           BaseFilterOption::Kind kind,
                           FilterOptionList &group,
                           const FilterOptionPtr &anyOption);
    void updateCustomRange(const FilterOptionList &offered,
                           BaseFilterOption::Kind kind,
                           FilterOptionList &group,
                           const FilterOptionPtr &anyOption,
                           std::optional<double> min,
                           std::optional<double> max);
    const FilterOptionList &offeredSizes() const;

    ProjectsFilterAllOptions m_allOptions;
    FilterOptionList m_pricePresets;
    FilterSelectionsPtr m_selections;
    // Holds announcements made before the page listens; the page is the one listener.
    int m_pendingAnnouncements = 0;
    using Listener = std::function<void(const ProjectsFilterSelections &)>;
    // Shared with the page's subscription, which may outlive this state holder.
    std::shared_ptr<Listener> m_listener = std::make_shared<Listener>();
};

} // namespace dazz
