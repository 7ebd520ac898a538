/*
 * Lays photo tiles out in a grid, paints them and turns clicks and keys into signals. The model
 * changes its rows by the smallest middle section that differs, and the view answers its signals
 * by clamping the current tile and recomputing its height. Painting, hit testing and the height
 * all derive from the same grid arithmetic, so a change to the tile size has to be made in
 * heightForWidth() and tileRect() together. Mouse and keyboard both end in activate(), which picks
 * the signal by the tile's kind.
 */
#include "desktop/photos/photo_tiles.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "styles/icons.h"
#include "styles/theme_applier.h"
#include "widgets/grid_keys.h"
#include "widgets/photo_image_cache.h"
#include "widgets/photo_thumbnail.h"

using namespace Qt::StringLiterals;

namespace dazz {

// A valid parent has no rows, as a flat list requires.
int PhotoTilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PhotoTilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const PhotoTileItem &item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case Qt::UserRole:
        return item.id;
    default:
        return {};
    }
}

// Rows are matched by id, so unchanged tiles are not reported as removed and inserted. From A B C
// D to A X D, head and tail are 1 each: B and C are removed, then X is inserted at row 1.
void PhotoTilesModel::setItems(const QList<PhotoTileItem> &items)
{
    // the rows kept at both ends stay; the middle is replaced by removes and inserts
    qsizetype head = 0;
    while (head < m_items.size() && head < items.size() && m_items[head].id == items[head].id)
        ++head;
    // The tail is counted only among rows the head did not take. From A A to A the head is 1 and
    // the tail stays 0, so exactly one row is removed.
    qsizetype tail = 0;
    while (tail < m_items.size() - head && tail < items.size() - head
           && m_items[m_items.size() - 1 - tail].id == items[items.size() - 1 - tail].id)
        ++tail;
    const qsizetype oldMiddle = m_items.size() - head - tail;
    const qsizetype newMiddle = items.size() - head - tail;
    // An empty range must not be announced, because Qt expects the last row not to lie before the
    // first.
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(head), int(head + oldMiddle - 1));
        m_items.remove(head, oldMiddle);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(head), int(head + newMiddle - 1));
        for (qsizetype i = 0; i < newMiddle; ++i)
            m_items.insert(head + i, items[head + i]);
        endInsertRows();
    }
    // Both lists now have the same length and the same ids row by row. What can still differ is
    // the content of a kept row, such as its title or caption.
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (m_items[row] != items[row]) {
            m_items[row] = items[row];
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
        }
    }
}

// Takes as many columns as keep a tile at or below 232 wide, between 2 and 8: a width of 1000
// gives ceil(4.31) = 5, and 300 gives 2. Beyond 8 times 232 = 1856 the tiles grow wider instead.
// The gaps come off the width before it is divided, and a very narrow view yields 0 rather than a
// negative tile.
PhotoGridLayout photoGridLayout(double width)
{
    constexpr double kWidestTile = 232;
    const int columns = std::clamp(int(std::ceil(width / kWidestTile)), 2, 8);
    const double tile = std::max(0.0, (width - (columns - 1) * kPhotoTileGap) / columns);
    return {columns, tile};
}

PhotoTilesView::PhotoTilesView(PhotoTilesModel *model, PhotoImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_images(images)
{
    setObjectName(u"photoTiles"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::StrongFocus);
    // Removed rows can leave m_current past the end, so it is clamped before anything else uses
    // it.
    const auto changed = [this] {
        setCurrent(m_current);
        relayout();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    // The number of rows is the same here, so the height stands; the accessible name may have
    // changed with the title.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        setCurrent(m_current);
        update();
    });
    if (images) {
        connect(images, &ImageSource::ready, this, [this] { update(); });
        connect(images, &PhotoImageCache::failed, this, [this] { update(); });
    }
}

void PhotoTilesView::setAddLabel(const QString &label)
{
    m_addLabel = label;
    // The label may be the accessible name of the current tile, which setCurrent() sets again
    // along with the repaint.
    setCurrent(m_current);
}

void PhotoTilesView::setRemoveLabel(const QString &label)
{
    m_removeLabel = label;
    update();
}

int PhotoTilesView::heightForWidth(int width) const
{
    const int count = m_model ? m_model->rowCount() : 0;
    // Without this an empty grid would count minus one gap.
    if (count == 0)
        return 0;
    const PhotoGridLayout grid = photoGridLayout(width);
    // Rounds up to whole rows: 7 tiles in 3 columns make (7 + 2) / 3 = 3 rows, with 2 gaps between
    // them.
    const int rows = (count + grid.columns - 1) / grid.columns;
    const double tileHeight = grid.tileWidth * 3 / 4 + kPhotoTileCaption;
    return int(std::ceil(rows * tileHeight + (rows - 1) * kPhotoTileGap));
}

QSize PhotoTilesView::sizeHint() const
{
    return {400, heightForWidth(400)};
}

QRectF PhotoTilesView::tileRect(int row) const
{
    const PhotoGridLayout grid = gridLayout();
    const double tileHeight = grid.tileWidth * 3 / 4 + kPhotoTileCaption;
    const int column = row % grid.columns;
    const int line = row / grid.columns;
    return {column * (grid.tileWidth + kPhotoTileGap),
            line * (tileHeight + kPhotoTileGap),
            grid.tileWidth,
            tileHeight};
}

// Serves both the painted label and the click test. It sits 4 from the tile's right edge, with 8
// of padding on either side of the text and 3 free above and below within the caption strip.
QRectF PhotoTilesView::removeRect(int row) const
{
    const QRectF tile = tileRect(row);
    const QFontMetricsF metrics(font());
    const double width = metrics.horizontalAdvance(m_removeLabel) + 16;
    return {tile.right() - width - 4,
            tile.bottom() - kPhotoTileCaption + 3,
            width,
            kPhotoTileCaption - 6.0};
}

// A point in a gap between tiles, or beyond the last one, gives -1.
int PhotoTilesView::rowAt(const QPointF &point) const
{
    const int count = m_model ? m_model->rowCount() : 0;
    for (int row = 0; row < count; ++row) {
        if (tileRect(row).contains(point))
            return row;
    }
    return -1;
}

// The minimum height keeps a surrounding layout from squeezing the rows, as a size hint alone
// would not.
void PhotoTilesView::relayout()
{
    updateGeometry();
    setMinimumHeight(heightForWidth(width()));
    update();
}

void PhotoTilesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change the number of columns and so the height. The height depends on the
    // width alone, so the resize that follows from this sets the same value and the process
    // settles.
    setMinimumHeight(heightForWidth(width()));
}

void PhotoTilesView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_model)
        return;
    const int row = rowAt(event->position());
    if (row < 0)
        return;
    setCurrent(row);
    activate(row, removeRect(row).contains(event->position()));
}

// The remove flag counts only for a pending tile; a click in the same spot on a stored photo opens
// it. A pending tile clicked elsewhere and a disabled add tile do nothing.
void PhotoTilesView::activate(int row, bool remove)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    const PhotoTileItem &item = m_model->items()[row];
    switch (item.kind) {
    case PhotoTileItem::Kind::Add:
        if (item.enabled)
            Q_EMIT addClicked();
        break;
    case PhotoTileItem::Kind::Pending:
        if (remove)
            Q_EMIT removeClicked(item.id);
        break;
    case PhotoTileItem::Kind::Photo:
        // Sends the photo's index in the stored list, not the row, since the grid can also hold
        // add and pending tiles.
        Q_EMIT photoClicked(item.storedIndex);
        break;
    }
}

void PhotoTilesView::setCurrent(int row)
{
    const int count = m_model ? m_model->rowCount() : 0;
    // Keeps m_current a valid row whenever there are rows. With none it is 0, so code that reads
    // the current tile has to check the count first.
    m_current = std::clamp(row, 0, std::max(0, count - 1));
    if (count > 0) {
        const PhotoTileItem &item = m_model->items()[m_current];
        setAccessibleName(item.kind == PhotoTileItem::Kind::Add ? m_addLabel : item.title);
    }
    update();
}

void PhotoTilesView::keyPressEvent(QKeyEvent *event)
{
    const int count = m_model ? m_model->rowCount() : 0;
    // a modifier leaves the key to the pane: Ctrl+V pastes
    if (count == 0 || (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Movement keys are tried first; a key that gives no cell goes on to the switch.
    if (const std::optional<int> next =
            gridCellAfterKey(event->key(), m_current, count, gridLayout().columns)) {
        setCurrent(*next);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate(m_current, false);
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // On other tiles the key is consumed without effect.
        if (m_model->items()[m_current].kind == PhotoTileItem::Kind::Pending)
            activate(m_current, true);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// The focus ring is painted only while hasFocus() holds, so gaining or losing the focus needs a
// repaint.
void PhotoTilesView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void PhotoTilesView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PhotoTilesView::paintEvent(QPaintEvent *event)
{
    if (!m_model)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<PhotoTileItem> &items = m_model->items();
    for (int row = 0; row < items.size(); ++row) {
        const QRectF rect = tileRect(row);
        if (rect.intersects(event->rect()))
            paintTile(painter, row, items[row], rect);
    }
    // Drawn after all tiles so that none covers it, and moved in by 1 so that the pen of width 2
    // stays inside the tile.
    if (hasFocus() && m_current < items.size()) {
        painter.setPen(QPen(appliedTheme().colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tileRect(m_current).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void PhotoTilesView::paintTile(QPainter &painter,
                               int row,
                               const PhotoTileItem &item,
                               const QRectF &rect) const
{
    const AppTheme &theme = appliedTheme();
    const ColorScheme &colors = theme.colors;
    QPainterPath card;
    // The half pixel centres the outline of width 1 on whole pixels.
    card.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.save();
    painter.setClipPath(card);
    painter.fillPath(card, colors.surfaceContainerLow);
    const QRectF picture(rect.topLeft(), QSizeF(rect.width(), rect.width() * 3 / 4));
    const qreal ratio = devicePixelRatioF();
    const QSize pictureSize = picture.size().toSize();
    if (item.kind == PhotoTileItem::Kind::Add) {
        // The clip has to be gone before the outline is drawn, or it would cut away the line's
        // outer half. Every way out of this method therefore restores the painter first.
        painter.restore();
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.drawPath(card);
        const QColor ink = item.enabled ? colors.primary : colors.onSurfaceVariant;
        constexpr int kIcon = 22;
        const QPixmap icon = iconPixmap(u"add_a_photo"_s, ink, kIcon, ratio);
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        const QFontMetricsF metrics(font);
        // Icon, space and text are centred as one block: with a text height of 16 it is 22 + 8 +
        // 16 = 46 high and starts 23 above the middle.
        const double block = kIcon + 8 + metrics.height();
        const QPointF top(rect.center().x() - kIcon / 2.0, rect.center().y() - block / 2);
        painter.drawPixmap(QRectF(top, QSizeF(kIcon, kIcon)), icon, QRectF(icon.rect()));
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(rect.left(), top.y() + kIcon + 8, rect.width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop,
                         m_addLabel);
        return;
    }
    std::optional<QPixmap> shown;
    if (m_images) {
        // A pending photo is taken from its local picture, a stored one through the cache's normal
        // lookup. Until either is there the plain fill stands in, and the cache's ready signal
        // brings the repaint.
        shown = item.kind == PhotoTileItem::Kind::Pending
                    ? m_images->localPicture(item.source, pictureSize, ratio)
                    : m_images->pixmap(item.source, pictureSize, ratio);
    }
    if (shown)
        drawFittedPixmap(painter, picture, *shown, ImageFit::Cover);
    else
        painter.fillRect(picture, colors.surfaceContainerHighest);
    if (item.kind == PhotoTileItem::Kind::Pending) {
        QColor veil = colors.surface;
        veil.setAlphaF(0.55);
        painter.fillRect(picture, veil);
        // the state stands on the picture, so the caption row keeps room for the title
        QFont state = font();
        state.setPixelSize(12);
        state.setWeight(QFont::DemiBold);
        painter.setFont(state);
        painter.setPen(item.failed ? theme.errorText : colors.onSurface);
        painter.drawText(
            picture.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, item.caption);
    }
    painter.restore();
    painter.setPen(QPen(colors.outlineVariant, 1));
    painter.drawPath(card);

    const QRectF caption(rect.left() + 10, picture.bottom(), rect.width() - 20, kPhotoTileCaption);
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    double captionWidth = 0;
    // A pending tile's caption already stands on its picture, and this end of the row belongs to
    // the remove label.
    const QString right = item.kind == PhotoTileItem::Kind::Pending ? QString() : item.caption;
    const QColor rightColor = colors.outline;
    if (item.kind == PhotoTileItem::Kind::Pending) {
        const QRectF remove = removeRect(row);
        painter.setPen(colors.primary);
        QFont bold = font;
        bold.setWeight(QFont::DemiBold);
        painter.setFont(bold);
        painter.drawText(remove, Qt::AlignCenter, m_removeLabel);
        painter.setFont(font);
        // The text row ends 10 from the tile's edge and the label 4 from it, so taking off the
        // label's width plus 4 leaves a space of 10 between title and label.
        captionWidth = remove.width() + 4;
    }
    const QRectF textArea = caption.adjusted(0, 0, -captionWidth, 0);
    // the date keeps its room; the title takes what is left
    const double rightWidth = std::min(metrics.horizontalAdvance(right) + 1, textArea.width() - 24);
    // In a row 180 wide, a date measuring 60 takes 61 and the title gets 180 - 69 = 111. A date
    // measuring 200 is held to 156 and elided, which leaves 16 for the title.
    const double titleWidth =
        std::max(0.0, textArea.width() - (right.isEmpty() ? 0 : rightWidth + 8));
    painter.setPen(colors.onSurface);
    painter.drawText(QRectF(textArea.left(), textArea.top(), titleWidth, textArea.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(item.title, Qt::ElideRight, titleWidth));
    if (!right.isEmpty()) {
        painter.setPen(rightColor);
        painter.drawText(textArea,
                         Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(right, Qt::ElideRight, rightWidth));
    }
}

} // namespace dazz
