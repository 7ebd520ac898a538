// What the filters page shows of its state holder's working selections.
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/filters/chip_rows.h"
#include "mobile/filters/filter_page_parts.h"
#include "mobile/filters/projects_filters_page.h"
#include "mobile/filters/tags_sheet.h"
#include "models/currency.h"
#include "models/date_time.h"
#include "models/labels/abandoned_status.h"
#include "models/labels/formatting_helpers.h"
#include "services/person_tags_view.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/themed_icon.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

using Kind = BaseFilterOption::Kind;

// Any stands for no choice and is left out, so a group holding just Any gives 0 and its card shows
// no badge, while two chosen presets give 2.
int choiceCount(const FilterOptionList &group)
{
    return int(std::count_if(group.cbegin(), group.cend(), [](const FilterOptionPtr &entry) {
        return entry->kind() != Kind::Any;
    }));
}

// True only for a range the user can edit, which is shown as typed fields instead of a chip. Other
// option types fail the cast and give false.
bool isCustom(const FilterOptionPtr &option)
{
    const auto *range = dynamic_cast<const NumberRangeOption *>(option.get());
    return range && range->editable;
}

// Gives the day without the time. The wording for a missing date comes from l10n, while the date
// itself is formatted by the default QLocale.
QString shortDate(const std::optional<LocalDateTime> &date, const AppLocalizations &l10n)
{
    if (!date)
        return l10n.notSet();
    return QLocale().toString(date->toQDateTime().date(), QString::fromUtf16(kShortDatePattern));
}

// One option carries the whole list, and it is read from the last entry, as in openNamesSheet().
// An empty group or another type gives no names.
QStringList chosenNames(const FilterOptionList &group)
{
    if (group.isEmpty())
        return {};
    if (const auto *names = dynamic_cast<const ArtistNameOption *>(group.constLast().get()))
        return names->artistNames;
    if (const auto *shops = dynamic_cast<const ObtainedFromOption *>(group.constLast().get()))
        return shops->obtainSources;
    return {};
}

} // namespace

// Draws the whole page anew on each call and keeps no record of what changed. It must not change
// the bloc, whose listener would call it again; the setChecked() calls below do not, because the
// handlers are connected to `clicked`.
void ProjectsFiltersPage::render()
{
    const AppLocalizations &l10n = m_services.locale.localizations();
    const ProjectsFilterSelections &selections = m_bloc.selections();
    m_title->setText(l10n.filters());
    m_reset->setText(l10n.reset());
    m_cancel->setText(l10n.cancel());
    m_apply->setText(l10n.applyFilters());
    // The button shows just an icon, so screen readers need this name.
    m_closeButton->setAccessibleName(l10n.cancel());

    // active filters
    FilterTextContext context{l10n, {}};
    if (m_services.personTags)
        context.personTags = m_services.personTags->tagsInOrder();
    const FilterOptionList active = selections.activeOptions();
    m_active->setVisible(!active.isEmpty());
    m_activeTitle->setText(l10n.activeFilters());
    m_clearAll->setText(l10n.clearAll());
    QList<RemovableChipRow::Entry> activeEntries;
    for (const FilterOptionPtr &option : active) {
        // An option without a title still gets a chip, with an empty text. The handler holds the
        // option's shared pointer, so it does not depend on the list `active`, which ends with
        // this call.
        activeEntries.append({option->getLocalizedTitleForChip(context).value_or(QString()),
                              [this, option] { m_bloc.unsetOption(option); }});
    }
    m_activeChips->setEntries(std::move(activeEntries));

    const ProjectsFilterAllOptions &all = m_bloc.allOptions();
    // build() makes these cards unconditionally, so card() is used without a null test here; tags,
    // shops and artists are tested further down. The date count takes in the whole group, while
    // the others skip Any.
    card(u"status"_s)->setHeader(l10n.projectStatus(), choiceCount(selections.projectStatusTypes));
    card(u"dates"_s)->setHeader(l10n.dates(), int(selections.dateFilterOptions.size()));
    card(u"size"_s)->setHeader(l10n.size(), choiceCount(selections.sizeOptions));
    card(u"price"_s)->setHeader(l10n.price(), choiceCount(selections.priceOptions));
    card(u"drills"_s)
        ->setHeader(l10n.numberOfDrills(), choiceCount(selections.numberOfDrillsOptions));
    card(u"drillType"_s)->setHeader(l10n.drillType(), choiceCount(selections.drillTypeOptions));
    card(u"coverage"_s)->setHeader(l10n.coverage(), choiceCount(selections.fullPartialOptions));
    card(u"rating"_s)->setHeader(l10n.rating(), choiceCount(selections.ratingOptions));
    renderChips();

    // dates
    for (int i = 0; i < m_dates.size() && i < all.dateOptions.size(); ++i) {
        // min and max are read from the offered option, the object pickBound() writes to, so the
        // bounds are shown even when the filter is not chosen.
        const auto &date = static_cast<const DatesFilterOption &>(*all.dateOptions.at(i));
        const bool inForce = groupHolds(selections.dateFilterOptions, all.dateOptions.at(i));
        setThemedIcon(m_dates[i].header,
                      inForce ? u"check_circle"_s : u"radio_button_unchecked"_s,
                      Tone::Primary,
                      20);
        m_dates[i].header->setText(date.getLocalizedTitle(l10n));
        // two lines, so that long labels fit side by side on a phone
        m_dates[i].after->setText(l10n.after() + u'\n' + shortDate(date.min, l10n));
        m_dates[i].before->setText(l10n.before() + u'\n' + shortDate(date.max, l10n));
    }

    // size unit and the ranges' units
    m_unitLabel->setText(l10n.unitLabel());
    m_unitCm->setText(l10n.unitCm());
    m_unitInch->setText(l10n.unitInch());
    // A tap flips the tapped toggle by itself, so both are set here from the selections.
    m_unitCm->setChecked(selections.sizeMeasureUnit == SizeMeasureUnit::Cm);
    m_unitInch->setChecked(selections.sizeMeasureUnit == SizeMeasureUnit::Inch);
    for (RangeFields *range : {m_sizeRange, m_priceRange, m_drillsRange})
        range->setTexts(l10n.customRange(), l10n.min(), l10n.max());
    m_sizeRange->setUnit(
        selections.sizeMeasureUnit == SizeMeasureUnit::Cm ? l10n.unitCm() : l10n.unitInch(), false);
    m_priceRange->setUnit(defaultCurrency().symbol(), true);

    // coverage: the chosen one filled, every count under its title
    for (int i = 0; i < m_coverage.size() && i < all.fullPartialOptions.size(); ++i) {
        const FilterOptionPtr &option = all.fullPartialOptions.at(i);
        QString text = option->getLocalizedTitle(l10n);
        // With 12 results this adds (12) on a second line; Any gets no count.
        if (option->kind() != Kind::Any)
            text += u"\n(%1)"_s.arg(option->numberOfResults);
        m_coverage.at(i)->setText(text);
        const bool chosen = groupHolds(selections.fullPartialOptions, option);
        m_coverage.at(i)->setChecked(chosen);
        setButtonVariant(m_coverage.at(i),
                         chosen ? ButtonVariant::Primary : ButtonVariant::Outlined);
    }

    // tags
    if (FilterCard *tags = card(u"tags"_s)) {
        // in the person's order; ids of deleted tags drop out
        const QStringList chosenIds = selections.tagIds();
        QList<Tag> chosen;
        // The card exists only if m_services.personTags was set, so it is used unchecked. With the
        // person's tags A, B, C and the chosen ids C, A and a deleted X, the result is A, C and
        // the count is 2.
        for (const Tag &tag : m_services.personTags->coloredTags()) {
            if (chosenIds.contains(tag.id))
                chosen.append(tag);
        }
        showChosenTags(chosen);
        m_addTag->setText(l10n.add());
        m_addTag->setAccessibleName(l10n.add());
        const qsizetype shownCount = chosen.size();
        const bool untaggedOnly = selections.isUntaggedOnly();
        // The untagged choice counts as one, whatever number of tags is shown.
        tags->setHeader(l10n.tags(), untaggedOnly ? 1 : int(shownCount));
        m_tagsIntro->setText(l10n.tagsFilterShowKitsWith());
        // An open sheet would otherwise keep its title in the former language.
        if (m_tagsSheet)
            m_tagsSheet->setTitle(l10n.tagsFilterShowKitsWith());
        m_untagged->setText(l10n.tagsFilterOnlyUntagged());
        m_untagged->setChecked(untaggedOnly);
    }
    renderNames(false);
    renderNames(true);
}

// Replaces the entries of the six chip rows; the coverage buttons and the tag chips are handled in
// render().
void ProjectsFiltersPage::renderChips()
{
    const AppLocalizations &l10n = m_services.locale.localizations();
    const ProjectsFilterSelections &selections = m_bloc.selections();
    const ProjectsFilterAllOptions &all = m_bloc.allOptions();
    // One builder serves the rows: `apply` is the bloc method a tap calls, and `shown` is an
    // optional filter, where an empty function lets each option through. Capturing by reference
    // works because the builder is used only during this call.
    const auto entriesOf = [&](const FilterOptionList &offered,
                               const FilterOptionList &group,
                               void (ProjectFiltersBloc::*apply)(const FilterOptionPtr &, bool),
                               const std::function<bool(const FilterOptionPtr &)> &shown) {
        QList<ChipRow::Entry> entries;
        for (const FilterOptionPtr &option : offered) {
            if (shown && !shown(option))
                continue;
            const bool chosen = groupHolds(group, option);
            std::optional<int> count;
            if (option->kind() != Kind::Any)
                count = option->numberOfResults;
            // The tap handler outlives this call, so it copies what it needs. It sends the
            // opposite of the state drawn, which stays right because a change of selections
            // redraws the row.
            entries.append({option->optionId,
                            option->getLocalizedTitle(l10n),
                            count,
                            chosen,
                            [this, option, chosen, apply] { (m_bloc.*apply)(option, !chosen); }});
        }
        return entries;
    };
    // the abandoned status only where the flag offers it or a kit is abandoned
    const bool abandoned = abandonedFilterShown(m_services.flags, m_kits);
    m_chipRows.value(u"status"_s)
        ->setEntries(entriesOf(
            all.statusOptions,
            selections.projectStatusTypes,
            &ProjectFiltersBloc::updateProjectStatuses,
            [abandoned](const FilterOptionPtr &option) {
                // Hides just one case: with `abandoned` false, an option whose status is
                // Abandoned. Another status, or an option that is not a status and so gives a null
                // cast, stays.
                const auto *status = dynamic_cast<const ProjectStatusFilterOption *>(option.get());
                return abandoned || !status || status->status != ProjectStatusTypes::Abandoned;
            }));
    // The editable range has its own fields under the chips, so it gets no chip.
    const auto noCustom = [](const FilterOptionPtr &option) { return !isCustom(option); };
    // The unit picks which list of presets is offered; the group of chosen sizes is the same for
    // both.
    m_chipRows.value(u"size"_s)->setEntries(entriesOf(
        selections.sizeMeasureUnit == SizeMeasureUnit::Cm ? all.sizeOptionsCm : all.sizeOptionsInch,
        selections.sizeOptions,
        &ProjectFiltersBloc::updateSizeOption,
        noCustom));
    m_chipRows.value(u"price"_s)
        ->setEntries(entriesOf(m_bloc.pricePresets(),
                               selections.priceOptions,
                               &ProjectFiltersBloc::updatePriceOption,
                               noCustom));
    m_chipRows.value(u"drills"_s)
        ->setEntries(entriesOf(all.numberOfDrillsOptions,
                               selections.numberOfDrillsOptions,
                               &ProjectFiltersBloc::updateNumberOfDrillsOption,
                               noCustom));
    m_chipRows.value(u"drillType"_s)
        ->setEntries(entriesOf(all.drillTypeOptions,
                               selections.drillTypeOptions,
                               &ProjectFiltersBloc::updateDrillTypeOption,
                               {}));
    m_chipRows.value(u"rating"_s)
        ->setEntries(entriesOf(all.ratingOptions,
                               selections.ratingOptions,
                               &ProjectFiltersBloc::updateRatingOption,
                               {}));
}

// The card is missing when its list of known names was empty at build time. Its field and chip row
// are then null too, so nothing below the check may run.
void ProjectsFiltersPage::renderNames(bool artists)
{
    FilterCard *namesCard = card(artists ? u"artists"_s : u"shops"_s);
    if (!namesCard)
        return;
    const AppLocalizations &l10n = m_services.locale.localizations();
    const ProjectsFilterSelections &selections = m_bloc.selections();
    const QStringList chosen =
        chosenNames(artists ? selections.artistNameOptions : selections.obtainedFromOptions);
    namesCard->setHeader(artists ? l10n.artist() : l10n.obtainedFrom(), int(chosen.size()));
    QPushButton *field = artists ? m_artistsField : m_shopsField;
    field->setText(artists ? l10n.tapToSelectArtists() : l10n.tapToSelectShops());
    QList<RemovableChipRow::Entry> entries;
    for (const QString &name : chosen) {
        // Each chip carries the names that remain without it: from A, B and C, deleting B sends A
        // and C. The list is captured by value, as the handler runs after this call has ended.
        QStringList others = chosen;
        others.removeAll(name);
        entries.append({name, [this, others, artists] {
                            // deleting the last name ends the filter
                            if (artists)
                                m_bloc.updateArtistNameOption(
                                    std::make_shared<ArtistNameOption>(others), true);
                            else
                                m_bloc.updateObtainedFromOption(
                                    std::make_shared<ObtainedFromOption>(others), true);
                        }});
    }
    RemovableChipRow *row = artists ? m_artistChips : m_shopChips;
    row->setEntries(std::move(entries));
    row->setVisible(!chosen.isEmpty());
}

} // namespace dazz
