#pragma once

#include <optional>

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>

namespace dazz {

class AppLocalizations;
struct ProjectColor;
struct ProjectColorsState;

// One line of the kit colours list: a section header or a colour, with what it shows.
struct KitColoursRow
{
    enum class Kind
    {
        Header,
        Plain,
        Flagged,
        Footer, // empty space at the end
    };

    enum class Look
    {
        Plain,
        InStock, // the first line of a flagged colour with stock
        Accent,  // a spares hint, with a chevron
    };

    Kind kind = Kind::Plain;
    QString colorId;
    QString label;  // the header's text, or the colour's code and name
    QString chip;   // the open issue of a flagged colour
    QString first;  // the trailing text (the first line of a flagged colour)
    QString second; // a flagged colour's second line
    Look firstLook = Look::Plain;
    Look secondLook = Look::Plain;
    std::optional<QColor> fill;
    bool flaggedSection = false; // a header over the colours that need attention

    bool operator==(const KitColoursRow &) const = default;
};

// The rows of a kit's colours: "Needs attention · n" and its flagged colours, then each
// catalogue's header and colours, and the footer's space when there are any.
QList<KitColoursRow> kitColoursRows(const AppLocalizations &l10n, const ProjectColorsState &state);
// The trailing text of a plain row and of a flagged one, for a colour.
KitColoursRow kitColourRow(const AppLocalizations &l10n, const ProjectColor &color, bool flagged);

// The rows as a list model; setRows() applies the difference (the changed middle is removed
// and inserted, equal-count changes are dataChanged), so scroll and selection survive. UI thread.
class KitColoursListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kRowRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setRows(QList<KitColoursRow> rows);

    const QList<KitColoursRow> &rows() const { return m_rows; }

private:
    QList<KitColoursRow> m_rows;
};

// Paints the rows: headers on a band, colours with swatch, label, issue chip and trailing
// lines. UI thread.
class KitColoursDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The list of a kit's colours over the model above: the header of the section under the top
// edge stays pinned there, pushed up by the next header as it arrives. A tap on the pinned
// header does nothing, as on any header. UI thread.
class KitColoursListView final : public QListView
{
public:
    using QListView::QListView;

    // The model row of the header pinned now (-1 while a header stands at the top by itself)
    // and where it is drawn, in viewport coordinates.
    int pinnedHeaderRow() const;
    QRect pinnedHeaderRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool onPinnedHeader(const QPoint &point) const;
};

} // namespace dazz

Q_DECLARE_METATYPE(dazz::KitColoursRow)
