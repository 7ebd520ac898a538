/*
 * Builds the status rows and the filter chips once, then keeps them in step with the bloc. A click
 * does not touch the widgets: it edits the selections through changeFilters(), and render()
 * redraws labels, counts and marks from the state that the bloc reports. Rows and chips are
 * matched to their values by position, so statusEntries(), kDrillTypes and kCoverages must keep
 * the same order between construction and drawing. Changes of language and feature flags lead to
 * the same render().
 */
#include "desktop/projects/projects_sidebar_filters.h"

#include <algorithm>
#include <array>
#include <set>

#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "blocs/kit_list_source.h"
#include "blocs/projects_bloc.h"
#include "desktop/projects/project_status_dot.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/drill_type_order.h"
#include "models/labels/abandoned_status.h"
#include "models/labels/filter_localizations.h"
#include "services/feature_flags.h"
#include "widgets/desktop_filter_row.h"
#include "widgets/desktop_section_heading.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

using S = ProjectStatusTypes;

// Gives the order of the coverage chips; m_coverageChips is filled and read by the same index.
constexpr std::array<FullOrPartialDrillType, 2> kCoverages{FullOrPartialDrillType::Full,
                                                           FullOrPartialDrillType::Partial};

// `entry` is a position in statusEntries(), so a line added or moved there needs the same change
// here. Position 5 and anything above it fall to the abandoned title.
QString entryTitle(int entry, const AppLocalizations &l10n)
{
    switch (entry) {
    case 0:
        return l10n.statusNotReceived();
    case 1:
        return l10n.statusReceivedNotStarted();
    case 2:
        return l10n.statusStarted();
    case 3:
        return l10n.statusOnHold();
    case 4:
        return l10n.finished();
    default:
        return l10n.statusAbandoned();
    }
}

// Collects one member from the options whose dynamic type is Option and skips the others. The
// result is a set, so duplicates collapse and two selections compare equal whatever order they
// were made in.
template <typename Option, typename Value, typename Member>
std::set<Value> valuesOf(const FilterOptionList &options, Member member)
{
    std::set<Value> values;
    for (const auto &option : options) {
        if (const auto *typed = dynamic_cast<const Option *>(option.get()))
            values.insert(typed->*member);
    }
    return values;
}

// Null selections give an empty set, the same as no status chosen, which render() counts towards
// "All projects".
std::set<S> selectedStatuses(const ProjectsFilterSelections *selections)
{
    if (!selections)
        return {};
    return valuesOf<ProjectStatusFilterOption, S>(selections->projectStatusTypes,
                                                  &ProjectStatusFilterOption::status);
}

QPushButton *makeChip(QWidget *parent)
{
    auto *chip = new QPushButton(parent);
    chip->setProperty("filterChip", true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

void setChipSelected(QPushButton *chip, bool selected)
{
    if (chip->property("selected").toBool() == selected)
        return;
    // A style sheet rule that tests a property is not evaluated again when the property changes,
    // so the chip is unpolished and polished to take the new look. The early return above spares
    // that work on redraws that leave the chip as it was; a property not set yet reads as false.
    chip->setProperty("selected", selected);
    chip->style()->unpolish(chip);
    chip->style()->polish(chip);
}

} // namespace

// Each entry needs at least one status, since the constructor takes the first for the dot and
// render() tests the first for Abandoned. The three completed statuses share one line, so that
// line shows the dot of CompletedKept.
const QList<ProjectsSidebarFilters::StatusEntry> &ProjectsSidebarFilters::statusEntries()
{
    static const QList<StatusEntry> entries{
        {{S::NotReceived}},
        {{S::ReceivedNotStarted}},
        {{S::Started}},
        {{S::OnHold}},
        {{S::CompletedKept, S::CompletedSold, S::CompletedGifted}},
        {{S::Abandoned}},
    };
    return entries;
}

ProjectsSidebarFilters::ProjectsSidebarFilters(ProjectsBloc &bloc,
                                               KitListSource &kits,
                                               const FeatureFlags *flags,
                                               LocaleService &locale,
                                               QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_kits(kits)
    , m_flags(flags)
    , m_locale(locale)
    , m_statusHeading(new DesktopSectionHeading(QMargins(10, 12, 10, 4), this))
    , m_drillHeading(new DesktopSectionHeading(QMargins(10, 16, 10, 6), this))
    , m_all(new DesktopFilterRow(nullptr, this))
    , m_tagsSlot(new QVBoxLayout)
{
    setObjectName(u"projectsSidebarFilters"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_statusHeading);
    m_all->setObjectName(u"filterAll"_s);
    layout->addWidget(m_all);
    connect(m_all, &DesktopFilterRow::clicked, this, [this] { selectAll(); });
    const auto &entries = statusEntries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto *row = new DesktopFilterRow(new ProjectStatusDot(entries[i].statuses.first()), this);
        row->setObjectName(u"filterStatus%1"_s.arg(i));
        layout->addWidget(row);
        m_statusRows.append(row);
        const auto statuses = entries[i].statuses;
        connect(
            row, &DesktopFilterRow::clicked, this, [this, statuses] { selectStatuses(statuses); });
    }
    // The slot sits between the status lines and the drill heading; it stays empty here and is
    // filled by whoever calls tagsSlot().
    m_tagsSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_tagsSlot);
    layout->addWidget(m_drillHeading);
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(6, 6, chips);
    flow->setContentsMargins(10, 0, 10, 8);
    for (const DrillType type : kDrillTypes) {
        auto *chip = makeChip(chips);
        chip->setObjectName(u"drillChip_"_s + rawStringValue(type));
        flow->addWidget(chip);
        m_drillChips.append(chip);
        connect(chip, &QPushButton::clicked, this, [this, type] { toggleDrillType(type); });
    }
    for (const FullOrPartialDrillType coverage : kCoverages) {
        auto *chip = makeChip(chips);
        chip->setObjectName(u"coverageChip_"_s + rawStringValue(coverage));
        flow->addWidget(chip);
        m_coverageChips.append(chip);
        connect(chip, &QPushButton::clicked, this, [this, coverage] { toggleCoverage(coverage); });
    }
    layout->addWidget(chips);
    layout->addStretch();

    // Connected only after all rows and chips exist, because render() indexes the three lists
    // without checking their length. The kit source is read but not listened to, so new counts
    // appear with the next bloc state, language change or flag change.
    m_subscription = m_bloc.listen([this](const ProjectsState &) { render(); });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    if (flags)
        connect(flags, &FeatureFlags::changed, this, [this] { render(); });
    render();
}

ProjectsSidebarFilters::~ProjectsSidebarFilters() = default;

void ProjectsSidebarFilters::render()
{
    const auto &l10n = m_locale.localizations();
    const QList<Project> kits = m_kits.projectItems();
    const auto selections = m_bloc.filtersApplied();
    const std::set<S> statuses = selectedStatuses(selections.get());
    // "All projects" is marked when neither a status nor a tag is chosen. Drill types and coverage
    // play no part, which matches selectAll(): it clears the same two lists and leaves the chips
    // alone.
    const bool noTags = !selections || selections->tagOptions.isEmpty();

    m_statusHeading->setHeading(l10n.status());
    m_all->setLabel(l10n.allProjects());
    m_all->setCount(int(kits.size()));
    m_all->setSelected(statuses.empty() && noTags);

    // Indexed by the numeric value of the enums, so statuses must stay within 0 to 8 and drill
    // types within 0 to 5; a larger enum needs a larger array. The kits are counted in one pass
    // before any filter is looked at.
    std::array<int, 9> perStatus{};
    std::array<int, 6> perDrill{};
    for (const auto &kit : kits) {
        ++perStatus[std::size_t(kit.status())];
        ++perDrill[std::size_t(kit.drillType())];
    }
    const auto &entries = statusEntries();
    const auto *flagSource = static_cast<const FeatureFlagSource *>(m_flags);
    const bool abandonedShown = abandonedFilterShown(flagSource, kits);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto *row = m_statusRows[i];
        // A line sums the statuses of its group: with 2 kits kept, 1 sold and none gifted the
        // finished line shows 3.
        int count = 0;
        for (const S status : entries[i].statuses)
            count += perStatus[std::size_t(status)];
        const std::set<S> wanted(entries[i].statuses.begin(), entries[i].statuses.end());
        row->setLabel(entryTitle(int(i), l10n));
        row->setCount(count);
        // The whole sets must be equal. If only CompletedKept is selected, the finished line stays
        // unmarked, and so does "All projects", because the selection is not empty.
        row->setSelected(statuses == wanted);
        row->setVisible(entries[i].statuses.first() != S::Abandoned || abandonedShown);
    }

    m_drillHeading->setHeading(l10n.drillType());
    const std::set<DrillType> drills =
        selections ? valuesOf<DrillTypeFilterOption, DrillType>(selections->drillTypeOptions,
                                                                &DrillTypeFilterOption::drillType)
                   : std::set<DrillType>();
    for (std::size_t i = 0; i < kDrillTypes.size(); ++i) {
        auto *chip = m_drillChips[qsizetype(i)];
        chip->setText(FilterLocalizations::drillTypeTitle(l10n, kDrillTypes[i]));
        chip->setVisible(perDrill[i] > 0);
        setChipSelected(chip, drills.count(kDrillTypes[i]) > 0);
    }
    const std::set<FullOrPartialDrillType> coverages =
        selections ? valuesOf<FullPartialFilterOption, FullOrPartialDrillType>(
            selections->fullPartialOptions, &FullPartialFilterOption::fullOrPartial)
                   : std::set<FullOrPartialDrillType>();
    for (std::size_t i = 0; i < kCoverages.size(); ++i) {
        auto *chip = m_coverageChips[qsizetype(i)];
        chip->setText(FilterLocalizations::coverageTitle(l10n, kCoverages[i]));
        setChipSelected(chip, coverages.count(kCoverages[i]) > 0);
    }
}

// Replaces the chosen statuses rather than adding to them, so one line is active at a time and a
// second click on it changes nothing. Tags, drill types and coverage are kept. The lambda holds
// `statuses` by reference, so it must run before changeFilters() returns.
void ProjectsSidebarFilters::selectStatuses(const QList<ProjectStatusTypes> &statuses)
{
    m_bloc.changeFilters([&statuses](ProjectsFilterSelections &selections) {
        selections.projectStatusTypes.clear();
        for (const S status : statuses)
            selections.projectStatusTypes.append(
                std::make_shared<ProjectStatusFilterOption>(status));
    });
}

void ProjectsSidebarFilters::selectAll()
{
    m_bloc.changeFilters([](ProjectsFilterSelections &selections) {
        selections.projectStatusTypes.clear();
        selections.tagOptions.clear();
    });
}

void ProjectsSidebarFilters::toggleDrillType(DrillType type)
{
    m_bloc.changeFilters([type](ProjectsFilterSelections &selections) {
        // the set read from the selections, so types whose chips are hidden stay in it
        auto types = valuesOf<DrillTypeFilterOption, DrillType>(selections.drillTypeOptions,
                                                                &DrillTypeFilterOption::drillType);
        // erase() returns 0 when the type was not chosen, and only then is it inserted, so one
        // click adds and the next removes.
        if (types.erase(type) == 0)
            types.insert(type);
        selections.drillTypeOptions.clear();
        // Rebuilt in the order of kDrillTypes, so the same choice gives the same list whichever
        // chip was clicked first.
        for (const DrillType each : kDrillTypes) {
            if (types.count(each) > 0)
                selections.drillTypeOptions.append(std::make_shared<DrillTypeFilterOption>(each));
        }
    });
}

// Unlike the drill types, at most one coverage remains after a click. With Full chosen, clicking
// Partial leaves only Partial, and clicking Partial again leaves none. The old choice is read
// before the list is cleared, since the test below depends on it.
void ProjectsSidebarFilters::toggleCoverage(FullOrPartialDrillType coverage)
{
    m_bloc.changeFilters([coverage](ProjectsFilterSelections &selections) {
        const auto chosen = valuesOf<FullPartialFilterOption, FullOrPartialDrillType>(
            selections.fullPartialOptions, &FullPartialFilterOption::fullOrPartial);
        selections.fullPartialOptions.clear();
        if (chosen.count(coverage) == 0)
            selections.fullPartialOptions.append(
                std::make_shared<FullPartialFilterOption>(coverage));
    });
}

} // namespace dazz
