#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QList>
#include <QWidget>

namespace dazz {

class AppLocalizations;
class HoverToolTip;
struct ProjectColor;

// What one bag tile shows, made from a kit colour.
struct BagTile
{
    QString colorId;
    std::optional<QColor> fill; // none: the colour has no shade
    QString code;
    QString stock;
    QColor stockColor;
    bool flagged = false;
    QString toolTip;

    bool operator==(const BagTile &) const = default;
};

// The tile of a colour: its stock in the kit's type, else the spares hint, else "None in
// spares"; flagged colours show a mark and their stock in the covered colour.
BagTile bagTileOf(const AppLocalizations &l10n, const ProjectColor &color);

// Columns for a width: one per 148 px, 2 to 12.
int bagTileColumns(int width);

// A group's tiles, painted in a wrapping grid 10 px apart (one widget for the whole group);
// a click on a tile reports its colour id. New tiles repaint in place. UI thread.
class BagTileGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit BagTileGrid(std::function<void(const QString &colorId)> open,
                         QWidget *parent = nullptr);

    void setTiles(QList<BagTile> tiles);

    const QList<BagTile> &tiles() const { return m_tiles; }

    int columns() const { return bagTileColumns(width()); }

    // The tile's rectangle at the current width.
    QRect tileRect(int index) const;
    int tileAt(const QPoint &point) const;

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Arrows move between tiles, Enter or Space opens the current one.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int tileHeight(int tileWidth) const;
    void paintTile(QPainter &painter, const BagTile &tile, const QRect &rect) const;

    std::function<void(const QString &)> m_open;
    QList<BagTile> m_tiles;
    HoverToolTip *m_toolTip;
    int m_current = 0; // the tile the keyboard is on
};

} // namespace dazz
