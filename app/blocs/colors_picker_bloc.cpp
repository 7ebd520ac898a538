/*
 * Runs a picker in which the user ticks colours for a kit, and saves the ticks into that kit. The
 * constructor collects the sections once into m_allSections; filtering derives the visible
 * sections from that full list each time, so clearing the text brings everything back. Ticks and
 * hidden sections live in the state beside the filtered sections and survive a filter change.
 * Nothing touches the kit until persistProjectColorsPresence() compares the ticks with the kit's
 * records as they are then.
 */
#include "blocs/colors_picker_bloc.h"

#include "blocs/project_colors_controller.h"
#include "repos/custom_colors_repository.h"
#include "repos/projects_repository.h"
#include "services/color_codes_service.h"
#include "services/local_kit_symbols_store.h"
#include "utils/error.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

ColorsPickerBloc::ColorsPickerBloc(CustomColorsRepository &customColors,
                                   QString projectId,
                                   ProjectsRepository &projects,
                                   const ColorCodesService &colorCodes,
                                   KitSymbolsStore *symbols,
                                   QStringList presentColorIds)
    : StateHolder(ProjectColorsPickerState{{}, presentColorIds, {}, {}})
    , m_customColors(customColors)
    , m_projectId(std::move(projectId))
    , m_projects(projects)
    , m_colorCodes(colorCodes)
    , m_symbols(symbols)
{
    // The user's own colours come first, and get no section when there are none.
    if (!m_customColors.customColors().isEmpty())
        m_allSections.append({u"Custom Colors"_s, m_customColors.customColors()});
    // If the catalogues are not loaded yet, this picker has no catalogue sections, as the list is
    // not built again.
    if (m_colorCodes.isLoaded()) {
        for (const ColorsCatalogue &catalogue : m_colorCodes.colorCatalogues())
            m_allSections.append({catalogue.name, catalogue.colors});
    }
    // Emits the first full set of sections, since the base was given an empty one.
    onFilterTextChanged(QString());
}

// The looked-up colour only decides the match; the section keeps the item as it was listed.
bool ColorsPickerBloc::matches(const ColorCodeItem &item, const QString &lowered) const
{
    // the colour as it is now; one deleted meanwhile is matched as it was listed
    const auto current = isColorIdForCustomColor(item.colorId)
                             ? m_customColors.colorById(item.colorId)
                             : m_colorCodes.colorById(item.colorId);
    const ColorCodeItem &colour = current ? *current : item;
    if (colour.colorName && colour.colorName->toLower().contains(lowered))
        return true;
    return colour.colorCode && colour.colorCode->toLower().contains(lowered);
}

void ColorsPickerBloc::onFilterTextChanged(const QString &text)
{
    const QString lowered = text.toLower();
    QList<ColorsPickerSectionData> sections;
    for (const ColorsPickerSectionData &section : m_allSections) {
        if (text.isEmpty()) {
            sections.append(section);
            continue;
        }
        // A section without a match is still added, with no colours, so the sections keep their
        // number and order.
        ColorsPickerSectionData kept{section.name, {}};
        for (const ColorCodeItem &item : section.colors) {
            if (matches(item, lowered))
                kept.colors.append(item);
        }
        sections.append(kept);
    }
    ProjectColorsPickerState next = state();
    next.sectionData = sections;
    next.filterText.clear();
    emit(std::move(next));
}

void ColorsPickerBloc::onToggleColorPresence(const QString &colorId)
{
    ProjectColorsPickerState next = state();
    // Ticking again puts the id at the end: from 310, 321, two toggles of 310 give 321, 310.
    if (!next.selectedColorIds.removeOne(colorId))
        next.selectedColorIds.append(colorId);
    emit(std::move(next));
}

void ColorsPickerBloc::onToggleSectionVisibility(const QString &sectionName)
{
    ProjectColorsPickerState next = state();
    // Hidden sections are kept by name, so sections sharing a name would hide together.
    if (!next.hiddenSections.remove(sectionName))
        next.hiddenSections.insert(sectionName);
    emit(std::move(next));
}

QCoro::Task<> ColorsPickerBloc::persistProjectColorsPresence()
{
    // The ticks, the kit id and later the symbols pointer are copied to locals so that nothing
    // after the first co_await uses a member; the picker may be gone by then.
    const QStringList selection = state().selectedColorIds;
    const QString projectId = m_projectId;
    const auto kit = m_projects.projectByDocumentId(projectId);
    if (!kit)
        throw Error(u"Project with this id is missing!"_s);
    QList<BagsRequiredRecord> records = kit->bagsRequired();
    QSet<QString> present;
    for (const BagsRequiredRecord &record : records)
        present.insert(record.colorId());
    // Besides naming the new colours for the symbol store, this set stops an id ticked twice from
    // getting two records. With records for 310 and 321 and ticks on 321 and 444, 444 is added
    // with 0 bags, 310 is dropped, and 321 and 444 remain.
    QSet<QString> added;
    for (const QString &id : selection) {
        if (!present.contains(id) && !added.contains(id)) {
            records.append(BagsRequiredRecord(kit->drillType(), id, 0));
            added.insert(id);
        }
    }
    records.removeIf(
        [&selection](const BagsRequiredRecord &r) { return !selection.contains(r.colorId()); });
    sortBagsRequired(records);
    QList<ColourIssue> issues;
    for (const ColourIssue &issue : kit->colourIssues()) {
        if (selection.contains(issue.colorId()))
            issues.append(issue);
    }
    const Project changed = kit->copyWith({.bagsRequired = records, .colourIssues = issues});
    KitSymbolsStore *symbols = m_symbols;
    // An error here leaves the coroutine, so symbols are cleared only for a kit that was saved.
    co_await m_projects.modifyProjectData(changed);
    if (!symbols || added.isEmpty())
        co_return;
    // The kit is already stored at this point, so an Error from the symbol store must not make the
    // save look failed to the caller.
    std::optional<QString> failure;
    try {
        co_await symbols->remove(projectId, added);
    } catch (const Error &e) {
        failure = e.message();
    }
    if (failure) {
        logger().warning(u"The symbols of kit "_s + projectId + u" were not cleared: "_s
                         + *failure);
    }
}

} // namespace dazz
