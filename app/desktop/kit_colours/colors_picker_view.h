#pragma once

#include <QList>

#include "blocs/colors_picker_bloc.h"
#include "desktop/kit_colours/swatch_sections_model.h"
#include "desktop/kit_colours/swatch_sections_view.h"

namespace dazz {

// The picker's sections as a two-level model: the shown sections (those with colours that
// pass the filter), each holding its colours, none while collapsed. A tick changes one row;
// a new filter or a collapse resets the model. UI thread.
class ColorsPickerModel final : public SwatchSectionsModel
{
    Q_OBJECT
public:
    using SwatchSectionsModel::SwatchSectionsModel;

    void setState(const ProjectColorsPickerState &state);

    bool isCollapsed(int section) const;

    QString sectionName(int section) const { return m_sections[section].name; }

    // "DMC · 12", with " · 3 ✓" when some of them are ticked.
    QString headerText(int section) const;

    QVariant data(const QModelIndex &index, int role) const override;

protected:
    int sectionCount() const override { return int(m_sections.size()); }

    int shownColorCount(int section) const override;

private:
    QList<ColorsPickerSectionData> m_sections; // the shown ones
    QStringList m_selected;
    QSet<QString> m_hidden;
};

// Shows the model's sections as headings over grids of tiles at most 104 wide and 78 high,
// 8 apart; a heading reads the section's name and counts. UI thread.
class ColorsPickerView final : public SwatchSectionsView
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 34;
    static constexpr int kGap = 8;

    explicit ColorsPickerView(ColorsPickerModel &model, QWidget *parent = nullptr);

protected:
    void paintHeader(QPainter &painter, int section, const QRect &rect) const override;

private:
    ColorsPickerModel &m_model;
};

} // namespace dazz
