/*
 * Lists the popover's tag rows: a model that tells changed rows from a changed list, a delegate
 * that paints them, and a view that turns mouse events into signals. The TagRowGeometry rectangles
 * serve both painting and hit tests, so a part is clicked where it is drawn. The view changes no
 * tags itself: it emits hovered, tapped, editRequested, colourRequested or reordered, and its
 * owner answers with new rows through setRows(). A drag lives in m_dragFrom, m_dragGrab and
 * m_dragY from press to release, and paintEvent() draws the lifted row over the list.
 */
#include "desktop/tags/tag_rows_view.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "styles/desktop_theme.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/tag_tones.h"
#include "styles/theme_applier.h"
#include "widgets/tag_chips.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Tallest the list asks to be. Nine rows need 9 * 30 + 4 = 274 and fit; ten need 304, so the list
// stops at 289 and scrolls.
constexpr int kMaxListHeight = 289;
constexpr int kBottomPadding = 4;

// Identity of a row, apart from its looks. Create rows share one key whatever their label, so
// typing on in the query changes that row's data without a reset.
QString keyOf(const TagRowEntry &entry)
{
    return entry.isCreate ? u"\ncreate"_s : entry.tag.id;
}

void drawIcon(QPainter &painter, const QString &name, const QColor &color, int size, QPoint at)
{
    painter.drawPixmap(at, iconPixmap(name, color, size, painter.device()->devicePixelRatioF()));
}

} // namespace

// Compares keys first. Different keys or another number of rows reset the model; equal keys emit
// one dataChanged from the first changed row to the last, including unchanged rows between them.
// If rows 1 and 4 differ, the range is 1 to 4, and if none differ, nothing is emitted.
void TagRowsModel::setRows(std::vector<TagRowEntry> rows)
{
    bool sameRows = rows.size() == m_rows.size();
    for (std::size_t i = 0; sameRows && i < rows.size(); ++i)
        sameRows = keyOf(rows[i]) == keyOf(m_rows[i]);
    if (!sameRows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        if (first < 0)
            first = int(i);
        last = int(i);
    }
    // The new rows are stored before the signal, since views read the model again in answer to it.
    m_rows = std::move(rows);
    if (first >= 0)
        Q_EMIT dataChanged(index(first), index(last));
}

int TagRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TagRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TagRowEntry &entry = entryAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.tag.label;
    case Qt::CheckStateRole:
        // The create row has no check state at all, as it stands for a tag that cannot be on the
        // kit yet.
        return entry.isCreate ? QVariant() : QVariant(entry.checked ? Qt::Checked : Qt::Unchecked);
    default:
        return {};
    }
}

namespace TagRowGeometry {

QRect rowRect(const QRect &item)
{
    return item.adjusted(kSidePadding, 0, -kSidePadding, 0);
}

// Vertically centred at the row's left edge: for an item at 0, 0 of 300 x 30 the row starts at x =
// 4 and the handle is 14 x 14 at 4, 8.
QRect handleRect(const QRect &item)
{
    const QRect row = rowRect(item);
    return {row.left(), row.top() + (row.height() - 14) / 2, 14, 14};
}

QRect editRect(const QRect &item)
{
    const QRect row = rowRect(item);
    // right() is the last pixel inside the row. For a 300 x 30 item it is 295, so the button is 22
    // x 22 at 270, 4 and ends at 291, four pixels short of the row's end.
    return {row.right() - 22 - 3, row.top() + (row.height() - 22) / 2, 22, 22};
}

QRect colourButtonRect(const QRect &item)
{
    return editRect(item);
}

} // namespace TagRowGeometry

// Static and free of the view, so that paintEvent() can draw the lifted row with the same code.
// Each path out must restore the painter, the early return of the create row included.
void TagRowDelegate::paintEntry(QPainter &painter,
                                const QRect &item,
                                const TagRowEntry &entry,
                                const QString &createWord,
                                bool editHovered)
{
    const AppTheme &theme = appliedTheme();
    const ColorScheme &colors = theme.colors;
    const QRect row = TagRowGeometry::rowRect(item);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (entry.highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surfaceContainerHighest);
        painter.drawRoundedRect(QRectF(row), 6, 6);
    }
    const int chipHeight = TagChipSize::kMinHeight;
    const int chipTop = row.top() + (row.height() - chipHeight) / 2;
    if (entry.isCreate) {
        QFont word = QFont(painter.font());
        // Turns the label size from pixels into points at 96 dots per inch: 12 pixels would be 9
        // points.
        word.setPointSizeF(TagChipSize::kLabelPixels * 72.0 / 96.0);
        painter.setFont(word);
        painter.setPen(colors.onSurfaceVariant);
        const int wordWidth = tagTextWidth(QFontMetricsF(word), createWord);
        const QRect wordRect(row.left() + 6, row.top(), wordWidth, row.height());
        painter.drawText(wordRect, Qt::AlignLeft | Qt::AlignVCenter, createWord);
        const QRect button = TagRowGeometry::colourButtonRect(item);
        // The chip starts 8 pixels after the word; the + 1 is there because right() lies inside
        // the rectangle. Its width is cut to end 4 pixels before the colour button.
        const int chipLeft = wordRect.right() + 1 + 8;
        const int chipWidth =
            std::min(TagPainting::chipWidth(entry.tag.label), button.left() - 4 - chipLeft);
        TagPainting::paintChip(painter,
                               QRectF(chipLeft, chipTop, chipWidth, chipHeight),
                               entry.tag.label,
                               entry.tag.color);
        const TagTones tones = TagTones::of(entry.tag.color, colors.brightness);
        painter.setPen(QPen(tones.foreground, 1));
        painter.setBrush(tones.background);
        // The half pixel centres the 1-pixel pen on pixel middles, so the outline falls on whole
        // pixels. The swatch covers 14 x 14, pen included, in the middle of the 22 x 22 button.
        const QRectF swatch(button.left() + 4.5, button.top() + 4.5, 13, 13);
        painter.drawRoundedRect(swatch, 4, 4);
        painter.restore();
        return;
    }
    if (entry.highlighted && entry.draggable)
        drawIcon(painter,
                 u"drag_indicator"_s,
                 colors.outline,
                 14,
                 TagRowGeometry::handleRect(item).topLeft());
    const QRect edit = TagRowGeometry::editRect(item);
    // Room for the edit button is kept even when it is not drawn, so a chip does not change width
    // as the highlight passes. In a 300-wide item the chip may run from 24 to 266, or to 247 when
    // the check takes its 15 + 4 pixels.
    int end = edit.left() - 4;
    if (entry.checked) {
        drawIcon(painter,
                 u"check"_s,
                 colors.primary,
                 15,
                 {end - 15, row.top() + (row.height() - 15) / 2});
        end -= 15 + 4;
    }
    const int chipLeft = row.left() + 14 + 6;
    const int chipWidth = std::min(TagPainting::chipWidth(entry.tag.label), end - chipLeft);
    TagPainting::paintChip(painter,
                           QRectF(chipLeft, chipTop, chipWidth, chipHeight),
                           entry.tag.label,
                           entry.tag.color);
    if (entry.highlighted && entry.editable) {
        if (entry.open || editHovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.outlineVariant);
            painter.drawRoundedRect(QRectF(edit), 5, 5);
        }
        drawIcon(painter,
                 u"more_horiz"_s,
                 entry.open ? colors.onSurface : colors.onSurfaceVariant,
                 15,
                 {edit.left() + 4, edit.top() + 4});
    }
    painter.restore();
}

void TagRowDelegate::paint(QPainter *painter,
                           const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    // The rows come from the view's typed model, not through data(), so a delegate used in another
    // kind of view paints nothing.
    const auto *view = qobject_cast<const TagRowsView *>(option.widget);
    if (!view)
        return;
    // the dragged row is drawn where the pointer holds it
    if (view->draggedRow() == index.row())
        return;
    paintEntry(*painter,
               option.rect,
               view->rowsModel()->entryAt(index.row()),
               m_createWord,
               m_hoveredEdit == index.row());
}

QSize TagRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // rows span the list's width
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return {view ? view->viewport()->width() : option.rect.width(), TagRowGeometry::kRowHeight};
}

TagRowsView::TagRowsView(QWidget *parent)
    : QListView(parent)
    , m_model(new TagRowsModel(this))
    , m_delegate(new TagRowDelegate(this))
{
    setObjectName(u"tagRows"_s);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The query field must keep the keyboard while the pointer works here, so the list takes no
    // focus and has no selection; the highlight comes with the entries.
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    // With pixel scrolling the scroll bar's value is an offset in pixels, which revealRow() and
    // the drag's content coordinates count on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events would come just while a button is held, and hovering would not
    // highlight rows.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setViewportMargins(0, 0, 0, kBottomPadding);
    // The number of rows changes through a reset alone, so this is enough to keep the size hint up
    // to date.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

QSize TagRowsView::sizeHint() const
{
    const int rows = m_model->rowCount();
    return {QListView::sizeHint().width(),
            std::min(kMaxListHeight, rows * TagRowGeometry::kRowHeight + kBottomPadding)};
}

QSize TagRowsView::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TagRowsView::revealRow(int row)
{
    QScrollBar *bar = verticalScrollBar();
    const int offset = bar->value();
    const int top = row * TagRowGeometry::kRowHeight;
    // A row above the view goes to its top, one below goes to its bottom, and one in full view
    // leaves the offset alone. With a viewport 285 high at offset 0, row 9 ends at 300, so the
    // target is 15.
    int target = offset > top
                     ? top
                     : std::max(offset, top + TagRowGeometry::kRowHeight - viewport()->height());
    target = std::clamp(target, 0, bar->maximum());
    bar->setValue(target);
}

// Number of tag rows. The create row is left out, as it has no place in the tags' order.
int TagRowsView::draggableCount() const
{
    int count = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        count += m_model->entryAt(row).isCreate ? 0 : 1;
    return count;
}

// The row under the middle of the dragged one, counted from the content's top. With m_dragY 95 and
// m_dragGrab 10 the top is 85, and (85 + 15) / 30 gives index 3. The clamp keeps a drag past
// either end on the first or last tag, and max(0, ...) keeps its bounds in order when there are no
// tags.
int TagRowsView::dropIndex() const
{
    const int top = m_dragY - m_dragGrab;
    const int index =
        int(std::floor((top + TagRowGeometry::kRowHeight / 2.0) / TagRowGeometry::kRowHeight));
    return std::clamp(index, 0, std::max(0, draggableCount() - 1));
}

// Starts a drag when the handle of the highlighted row is pressed; other presses wait for the
// release. The base class is not called, so its own selection and drag handling stays out.
void TagRowsView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return;
    const TagRowEntry &entry = m_model->entryAt(index.row());
    const QRect item = visualRect(index);
    if (entry.highlighted && entry.draggable && TagRowGeometry::handleRect(item).contains(at)) {
        m_dragFrom = index.row();
        m_dragGrab = at.y() - item.top();
        // Adding the scroll offset makes this a content coordinate, so the row's top is m_dragY -
        // m_dragGrab.
        m_dragY = at.y() + verticalOffset();
        viewport()->update();
    }
}

void TagRowsView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // A drag swallows the move: no hovered signal goes out, so the highlight stays put until the
    // release.
    if (m_dragFrom) {
        m_dragY = at.y() + verticalOffset();
        viewport()->update();
        return;
    }
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return;
    const int row = index.row();
    const TagRowEntry &entry = m_model->entryAt(row);
    const int hoveredEdit =
        entry.editable && TagRowGeometry::editRect(visualRect(index)).contains(at) ? row : -1;
    if (!entry.isCreate) {
        m_delegate->setHoveredEdit(hoveredEdit);
        const bool grab = entry.highlighted && entry.draggable
                          && TagRowGeometry::handleRect(visualRect(index)).contains(at);
        viewport()->setCursor(grab ? Qt::OpenHandCursor : Qt::PointingHandCursor);
    } else {
        viewport()->setCursor(Qt::PointingHandCursor);
    }
    // A slot may replace the model's rows right here, as the popover does when it renders, so
    // `entry` must not be read after this signal.
    Q_EMIT hovered(row);
    viewport()->update();
}

void TagRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (m_dragFrom) {
        // Copied and reset before the signal, so that the owner's new rows are already painted
        // without a dragged row.
        const int from = *m_dragFrom;
        m_dragY = at.y() + verticalOffset();
        const int to = dropIndex();
        m_dragFrom.reset();
        viewport()->update();
        if (to != from)
            Q_EMIT reordered(from, to);
        return;
    }
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return;
    const TagRowEntry &entry = m_model->entryAt(index.row());
    const QRect item = visualRect(index);
    // The buttons are tested before the plain tap, which would otherwise pick or create. The edit
    // button counts just on the highlighted row, where it is painted, while the colour button is
    // painted and active without a highlight.
    if (entry.isCreate && TagRowGeometry::colourButtonRect(item).contains(at)) {
        Q_EMIT colourRequested(TagRowGeometry::colourButtonRect(item));
        return;
    }
    if (!entry.isCreate && entry.highlighted && entry.editable
        && TagRowGeometry::editRect(item).contains(at)) {
        Q_EMIT editRequested(index.row(), TagRowGeometry::editRect(item));
        return;
    }
    Q_EMIT tapped(index.row());
}

// Qt sends this in place of the second press, and the release that follows emits tapped as usual.
void TagRowsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // a second click is one more pick, not an edit
    mousePressEvent(event);
}

void TagRowsView::leaveEvent(QEvent *event)
{
    m_delegate->setHoveredEdit(-1);
    viewport()->update();
    QListView::leaveEvent(event);
}

void TagRowsView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // The rows may have been replaced by a shorter list during the drag, so the index is checked
    // before it is used.
    if (!m_dragFrom || *m_dragFrom >= m_model->rowCount())
        return;
    // Opened after the base class has finished its painting, so the line and the card lie over the
    // rows.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &colors = appliedTheme().colors;
    // where the row would land
    const int line = dropIndex() * TagRowGeometry::kRowHeight - verticalOffset()
                     + (dropIndex() > *m_dragFrom ? TagRowGeometry::kRowHeight : 0);
    painter.fillRect(QRect(TagRowGeometry::kSidePadding,
                           line - 1,
                           viewport()->width() - 2 * TagRowGeometry::kSidePadding,
                           2),
                     colors.primary);
    const QRect item(0,
                     m_dragY - m_dragGrab - verticalOffset(),
                     viewport()->width(),
                     TagRowGeometry::kRowHeight);
    const QRect card = TagRowGeometry::rowRect(item);
    // a lifted card: a soft shadow under the surface
    painter.setPen(Qt::NoPen);
    QColor shadow = popoverShadowColor(colors.brightness);
    shadow.setAlpha(shadow.alpha() / 4);
    // Three layers of 6, 4 and 2 pixels, each reaching half its spread to the sides and the whole
    // of it below. They overlap next to the card, where the shadow is darkest.
    for (int spread = 6; spread > 0; spread -= 2) {
        painter.setBrush(shadow);
        painter.drawRoundedRect(QRectF(card.adjusted(-spread / 2, 0, spread / 2, spread)), 6, 6);
    }
    painter.setBrush(colors.surfaceContainer);
    painter.drawRoundedRect(QRectF(card), 6, 6);
    TagRowEntry lifted = m_model->entryAt(*m_dragFrom);
    // Without the highlight, paintEntry() leaves out the row's background, handle and edit button,
    // so just the chip and a check show on the card. The entry is a copy, and the model keeps its
    // own.
    lifted.highlighted = false;
    TagRowDelegate::paintEntry(painter, item, lifted, QString(), false);
}

} // namespace dazz
