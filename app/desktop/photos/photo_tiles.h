#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace dazz {

class PhotoImageCache;

// One tile of the photos grid.
struct PhotoTileItem
{
    enum class Kind
    {
        Add,
        Pending, // still in the outbox
        Photo,
    };
    Kind kind = Kind::Photo;
    QString id; // "add", the outbox entry id, or the photo's URL
    QString title;
    QString caption;      // the date of a photo; the state of a pending one
    QString source;       // the URL, or the outbox's local copy
    int storedIndex = -1; // a photo's position in the stored list
    bool enabled = true;  // the add tile, while no upload runs
    bool failed = false;  // a pending photo that stopped
    bool operator==(const PhotoTileItem &) const = default;
};

// The tiles of one kit's photos pane; setItems() applies the difference (inserts, removes,
// changed rows), so the view keeps what did not change. UI thread.
class PhotoTilesModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setItems(const QList<PhotoTileItem> &items);

    const QList<PhotoTileItem> &items() const { return m_items; }

private:
    QList<PhotoTileItem> m_items;
};

// The grid's columns for `width` px of tiles: width / 232 rounded up, 2 to 8, 12 px apart.
struct PhotoGridLayout
{
    int columns = 2;
    double tileWidth = 0;
    bool operator==(const PhotoGridLayout &) const = default;
};

PhotoGridLayout photoGridLayout(double width);

inline constexpr int kPhotoTileGap = 12;
inline constexpr int kPhotoTileCaption = 30;

// Paints the model's tiles in the grid and turns clicks into the tile's action: a card with
// the picture cropped to 4 : 3 over a caption row, the add tile with its icon and label. With
// the focus, one tile is current (ringed): the arrows, Home and End move it, Enter and Space
// run its action, Delete removes a photo still waiting. UI thread; the model and cache must
// outlive it (a null cache paints placeholders).
class PhotoTilesView final : public QWidget
{
    Q_OBJECT
public:
    PhotoTilesView(PhotoTilesModel *model, PhotoImageCache *images, QWidget *parent = nullptr);

    void setAddLabel(const QString &label);
    void setRemoveLabel(const QString &label);

    // In the widget's coordinates.
    QRectF tileRect(int row) const;
    QRectF removeRect(int row) const;
    int rowAt(const QPointF &point) const;

    PhotoGridLayout gridLayout() const { return photoGridLayout(width()); }

    // The row the keys act on.
    int currentRow() const { return m_current; }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void addClicked();
    void photoClicked(int storedIndex);
    void removeClicked(const QString &entryId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintTile(QPainter &painter, int row, const PhotoTileItem &item, const QRectF &rect) const;
    void relayout();
    // The tile's action: the add tile's, a photo's, or a waiting photo's Remove (`remove`).
    void activate(int row, bool remove);
    void setCurrent(int row);

    QPointer<PhotoTilesModel> m_model;
    QPointer<PhotoImageCache> m_images;
    QString m_addLabel;
    QString m_removeLabel;
    int m_current = 0;
};

} // namespace dazz
