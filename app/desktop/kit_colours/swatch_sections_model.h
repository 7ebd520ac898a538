#pragma once

#include <QAbstractItemModel>

namespace dazz {

// The shape of a wall of colour tiles as a model: sections at the top, their colours as
// children, none while a section is collapsed. Subclasses say how many of each there are and
// give the data. UI thread.
class SwatchSectionsModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;

protected:
    virtual int sectionCount() const = 0;
    // The colours shown under the section: 0 while it is collapsed.
    virtual int shownColorCount(int section) const = 0;

    static bool isSection(const QModelIndex &index) { return index.internalId() == kSectionId; }

    // The section a colour index belongs to.
    static int sectionOf(const QModelIndex &colorIndex) { return int(colorIndex.internalId()); }

private:
    static constexpr quintptr kSectionId = ~quintptr(0);
};

} // namespace dazz
