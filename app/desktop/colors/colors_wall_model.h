#pragma once

#include <QString>

#include "blocs/colors_tab_bloc.h"
#include "desktop/kit_colours/swatch_sections_model.h"

namespace dazz {

class AppLocalizations;

// The colours page's sections as a two-level model: sections at the top, their cells as
// children (none while a section is closed). A list with the same cells in the same order
// (and the same open sections) only reports the cells that changed, so scroll, hover and
// tooltip stay; anything else resets the model. UI thread.
class ColorsWallModel final : public SwatchSectionsModel
{
    Q_OBJECT
public:
    enum Role
    {
        SectionCountRole = Qt::UserRole + 100, // a section's number of cells, closed or open
        SectionExpandedRole,
    };

    // `l10n` makes the captions; it must outlive the model.
    explicit ColorsWallModel(const AppLocalizations &l10n, QObject *parent = nullptr);

    void setSections(const ColorSections &sections);
    // After a language change: every tile's texts are redrawn.
    void setLocalizations(const AppLocalizations &l10n);
    void setSelectedId(const QString &colorId);

    const ColorSections &sections() const { return m_sections; }

    const ColorCellData *cellAt(const QModelIndex &index) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The bags badge of a cell: the bags of its drill type when above 0, else empty.
    static QString badgeText(const ColorCellData &cell);

protected:
    int sectionCount() const override { return int(m_sections.size()); }

    int shownColorCount(int section) const override;

private:
    bool sameLayout(const ColorSections &next) const;
    void reportChanged(const ColorSections &before);

    ColorSections m_sections;
    QString m_selectedId;
    const AppLocalizations *m_l10n;
};

} // namespace dazz
