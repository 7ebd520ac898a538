#pragma once

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "models/tag.h"

namespace dazz {

// One row of the tags popover's list: a matching tag, or the row that creates `tag.label`.
struct TagRowEntry
{
    Tag tag;
    bool isCreate = false;
    bool checked = false;     // the tag is on the kit
    bool highlighted = false; // by the keyboard or the pointer, or its edit card is open
    bool open = false;        // its edit card is open
    bool draggable = false;
    bool editable = false;
    bool operator==(const TagRowEntry &) const = default;
};

// The popover's rows. A new list with the same rows gives dataChanged; other rows reset it.
class TagRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<TagRowEntry> rows);

    const TagRowEntry &entryAt(int row) const { return m_rows[std::size_t(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<TagRowEntry> m_rows;
};

// Where the parts of a 30-high row stand, for painting and for hit tests alike.
namespace TagRowGeometry {
inline constexpr int kRowHeight = 30;
inline constexpr int kSidePadding = 4;
QRect rowRect(const QRect &item);
QRect handleRect(const QRect &item);
QRect editRect(const QRect &item);
QRect colourButtonRect(const QRect &item);
} // namespace TagRowGeometry

// Paints a row: highlight, drag handle, chip, check and edit button; or "Create", the new
// chip and its colour button.
class TagRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setCreateWord(QString word) { m_createWord = std::move(word); }

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static void paintEntry(QPainter &painter,
                           const QRect &item,
                           const TagRowEntry &entry,
                           const QString &createWord,
                           bool editHovered);

    void setHoveredEdit(int row) { m_hoveredEdit = row; }

private:
    QString m_createWord;
    int m_hoveredEdit = -1;
};

// The list under the query: hovering highlights, a click picks or creates, the edit button
// opens the edit card, and the highlighted row's handle drags it to a new place (a plain
// mouse drag within the list). Never takes the focus from the query field. UI thread.
class TagRowsView final : public QListView
{
    Q_OBJECT
public:
    explicit TagRowsView(QWidget *parent = nullptr);

    TagRowsModel *rowsModel() const { return m_model; }

    TagRowDelegate *rowDelegate() const { return m_delegate; }

    // Scrolls as little as needed to show the row whole, without animation.
    void revealRow(int row);

    // The row being dragged, or none.
    std::optional<int> draggedRow() const { return m_dragFrom; }

    QSize sizeHint() const override;
    // as high as its rows: a scroll area's own minimum would leave a gap under one row
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void hovered(int row);
    void tapped(int row);
    // `button` in this view's coordinates.
    void editRequested(int row, QRect button);
    void colourRequested(QRect button);
    // `to` is the row's index once moved.
    void reordered(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int dropIndex() const;
    int draggableCount() const;

    TagRowsModel *m_model;
    TagRowDelegate *m_delegate;
    std::optional<int> m_dragFrom;
    int m_dragGrab = 0; // pointer's distance below the row's top
    int m_dragY = 0;    // pointer, in content coordinates
};

} // namespace dazz
