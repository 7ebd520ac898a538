#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QString>

class QAbstractItemModel;

namespace dazz {

class ColorSwatchTile;
class HoverToolTip;

// Where a wall of colour tiles puts its headers and tiles, in pixels.
struct SwatchWallMetrics
{
    int tileWidth = 104; // at most; the columns share the width left
    int tileHeight = 78;
    int gap = 8; // between tiles, both ways
    int headerHeight = 34;
    int sidePadding = 0; // left and right of each grid
    int gridTop = 0;     // between a header and its grid
    int gridBottom = 8;  // under a grid
    int endSpace = 20;   // after the last section
};

// Sections of colour tiles over a two-level model (sections at the top, their colours as
// children, none while a section is collapsed), painted by ColorSwatchTile: the heading of
// the section being scrolled stays pinned at the top, pushed up by the next one. A click on a
// heading or a tile reports it, and so do Space and Enter on the current tile, which the
// arrows, Home and End move (ringed while the keyboard is there). Other keys are left to the
// parent. Subclasses paint the headings. UI thread.
class SwatchSectionsView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    SwatchSectionsView(QAbstractItemModel &model,
                       const SwatchWallMetrics &metrics,
                       QWidget *parent = nullptr);

    const SwatchWallMetrics &metrics() const { return m_metrics; }

    int columns() const;
    // Tile and heading rectangles in content coordinates (before scrolling).
    QRect tileRect(int section, int row) const;
    QRect headerRect(int section) const;
    // The colour index under a viewport point, or an invalid one.
    QModelIndex indexAt(const QPoint &point) const;
    // The heading under a viewport point, or -1.
    int headerAt(const QPoint &point) const;
    int contentHeight() const;
    // The index of the colour with that id, or an invalid one.
    QModelIndex indexOfColor(const QString &colorId) const;

    ColorSwatchTile &tile() const { return *m_tile; }

    // The tile the keys move and press: the one last moved to, clicked or set, while it is
    // shown, else the first one in view; invalid when there is none.
    QModelIndex currentIndex() const;
    void setCurrentColor(const QString &colorId);

Q_SIGNALS:
    void headerClicked(int section);
    void tileClicked(const QString &colorId);

protected:
    // After a reset the first colour that was in view stays where it was, if it remains.
    void setKeepsFirstVisible(bool keep) { m_keepsFirstVisible = keep; }

    virtual void paintHeader(QPainter &painter, int section, const QRect &rect) const = 0;
    virtual QColor background() const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The colour `key` moves to from `from`; `from` itself at an edge.
    QModelIndex moved(const QModelIndex &from, int key) const;
    void scrollToTile(const QModelIndex &index);
    // The first colour not hidden above the view (under the pinned heading), or an invalid one.
    QModelIndex firstInView() const;
    void relayout();
    void rememberFirstVisible();
    void restoreFirstVisible();

    QAbstractItemModel &m_model;
    SwatchWallMetrics m_metrics;
    ColorSwatchTile *m_tile;
    HoverToolTip *m_toolTip;
    QList<int> m_sectionTops; // content y of each section's heading
    int m_height = 0;
    bool m_keepsFirstVisible = false;
    QString m_anchorId; // the first visible colour across a reset
    int m_anchorOffset = 0;
    QString m_currentId;
    bool m_ringed = false; // the keyboard brought the focus or moved the current tile
};

} // namespace dazz
