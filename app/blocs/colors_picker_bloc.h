#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "models/color_code_item.h"
#include "utils/state_holder.h"

namespace dazz {

class AnalyticsManager;
class ColorCodesService;
class CustomColorsRepository;
class KitSymbolsStore;
class ProjectsRepository;

// One section of the picker: a catalogue, or the user's own colours.
struct ColorsPickerSectionData
{
    QString name;
    QList<ColorCodeItem> colors;

    bool operator==(const ColorsPickerSectionData &) const = default;
};

struct ProjectColorsPickerState
{
    // Every section in order, each with the colours that pass the filter (maybe none).
    QList<ColorsPickerSectionData> sectionData;
    QStringList selectedColorIds; // ticked, in the order ticked
    QString filterText;           // always empty: the typed text lives in the field
    QSet<QString> hiddenSections;

    bool isSelected(const QString &colorId) const { return selectedColorIds.contains(colorId); }

    bool operator==(const ProjectColorsPickerState &) const = default;
};

// The ticks of one open colours picker over all custom and catalogue colours, and their save
// into the kit. Sections are built once, at creation. UI thread; persistProjectColorsPresence
// throws Error when the kit is gone or the write fails.
class ColorsPickerBloc final : public StateHolder<ProjectColorsPickerState>
{
public:
    // `symbols` may be null; every reference outlives the bloc.
    ColorsPickerBloc(CustomColorsRepository &customColors,
                     QString projectId,
                     ProjectsRepository &projects,
                     const ColorCodesService &colorCodes,
                     KitSymbolsStore *symbols,
                     QStringList presentColorIds);

    // Matches name, then code, lower-cased, as a plain substring; the text is not trimmed.
    void onFilterTextChanged(const QString &text);
    void onToggleColorPresence(const QString &colorId);
    void onToggleSectionVisibility(const QString &sectionName);

    // Adds the ticked colours the kit lacks (0 bags, the kit's drill type), drops every record
    // and issue of the unticked ones, sorts by colour id, then clears the legend symbols of the
    // added colours (a failure there is only logged).
    QCoro::Task<> persistProjectColorsPresence();

private:
    bool matches(const ColorCodeItem &item, const QString &lowered) const;

    CustomColorsRepository &m_customColors;
    QString m_projectId;
    ProjectsRepository &m_projects;
    const ColorCodesService &m_colorCodes;
    KitSymbolsStore *m_symbols;
    QList<ColorsPickerSectionData> m_allSections;
};

} // namespace dazz
