#pragma once

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QList>

#include "blocs/colors_picker_bloc.h"

namespace dazz {

class ColorSwatchTile;
class HoverToolTip;

// The picker's sections as a two-level model: the shown sections (those with colours that
// pass the filter), each holding its colours, none while collapsed. A tick changes one row;
// a new filter or a collapse resets the model. UI thread.
class ColorsPickerModel final : public QAbstractItemModel
{
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    void setState(const ProjectColorsPickerState &state);

    bool isCollapsed(int section) const;

    QString sectionName(int section) const { return m_sections[section].name; }

    // "DMC · 12", with " · 3 ✓" when some of them are ticked.
    QString headerText(int section) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    static constexpr quintptr kSectionId = ~quintptr(0);

    QList<ColorsPickerSectionData> m_sections; // the shown ones
    QStringList m_selected;
    QSet<QString> m_hidden;
};

// Shows the model's sections as headings over grids of tiles at most 104 wide and 78 high,
// 8 apart, painted by ColorSwatchTile; the heading of the section being scrolled stays pinned
// at the top. A click on a heading or a tile reports it. UI thread.
class ColorsPickerView final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 34;
    static constexpr int kGap = 8;

    explicit ColorsPickerView(ColorsPickerModel &model, QWidget *parent = nullptr);

    int columns() const;
    // Tile and heading rectangles in content coordinates (before scrolling).
    QRect tileRect(int section, int row) const;
    QRect headerRect(int section) const;
    // The colour index under a viewport point, or an invalid one.
    QModelIndex indexAt(const QPoint &point) const;
    // The heading under a viewport point, or -1.
    int headerAt(const QPoint &point) const;
    int contentHeight() const;

Q_SIGNALS:
    void headerClicked(int section);
    void tileClicked(const QString &colorId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void relayout();
    void paintHeader(QPainter &painter, int section, const QRect &rect) const;

    ColorsPickerModel &m_model;
    ColorSwatchTile *m_tile;
    HoverToolTip *m_toolTip;
    QList<int> m_sectionTops; // content y of each section's heading
    int m_height = 0;
};

} // namespace dazz
