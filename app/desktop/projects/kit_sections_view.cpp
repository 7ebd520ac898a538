/*
 * Shows sections of kits as a card grid or as fixed-height rows, with the header of the section at
 * the top edge held in place while its kits scroll. A layout pass stores one geometry entry per
 * model section in content coordinates; painting, hit testing, keyboard steps and scrolling work
 * out kit rectangles from these entries and the current grid rule. A change of rows, mode or size
 * marks the layout dirty and refits the scroll range. State updates, mode switches and resizes are
 * bracketed by keepAnchor and restoreAnchor, so the kits on screen stay put. Hover, tooltips and
 * clicks on timer chips share one hit test, chipAt.
 */
#include "desktop/projects/kit_sections_view.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "desktop/projects/kit_painting.h"
#include "desktop/projects/kit_sections_model.h"
#include "desktop/projects/timer_chip_painter.h"
#include "widgets/image_source.h"

namespace dazz {

namespace {

// Free pixels below the last section. They are added only when there is a section, so an empty
// model has height 0 and nothing to scroll.
constexpr int kTailSpace = 26;
using G = DesktopProjectGrid;

} // namespace

KitSectionsView::KitSectionsView(QWidget *parent)
    : QAbstractItemView(parent)
    , m_focusMark(new KeyboardFocusMark(this))
{
    setSelectionMode(NoSelection);
    // Per-pixel scrolling makes the scroll bar value a pixel offset, which verticalOffset returns
    // unchanged and the layout arithmetic relies on.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
}

// Keeps a typed pointer beside the base class's model, because layout and painting read sections()
// directly instead of going through data(). Null is accepted and leaves the view without a model.
void KitSectionsView::setSectionsModel(KitSectionsModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (!model)
        return;
    const auto relayout = [this] { invalidateLayout(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(model, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(model, &QAbstractItemModel::modelReset, this, relayout);
    connect(model, &QAbstractItemModel::layoutChanged, this, relayout);
    // The anchor has to be taken before the first row changes: each relayout refits the scroll
    // range and may move the offset, and the old kit positions are then gone.
    connect(model, &KitSectionsModel::stateAboutToApply, this, [this] { keepAnchor(); });
    connect(model, &KitSectionsModel::stateApplied, this, [this] { restoreAnchor(); });
    invalidateLayout();
}

void KitSectionsView::setGridMode(bool grid)
{
    if (m_grid == grid)
        return;
    // Measured while m_grid still has the old value, since itemRect and the row arithmetic follow
    // it.
    keepAnchor();
    m_grid = grid;
    invalidateLayout();
    restoreAnchor();
}

void KitSectionsView::setMatchedIds(const QSet<QString> &ids)
{
    if (m_matches == ids)
        return;
    // Matches change only how a kit is painted, not its size, so a repaint is enough and the
    // layout stays valid.
    m_matches = ids;
    viewport()->update();
}

void KitSectionsView::setImageSource(ImageSource *source)
{
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = source;
    if (source) {
        // a picture that arrives repaints what is shown; off-screen kits paint it when seen
        connect(source, &ImageSource::ready, viewport(), [this] { viewport()->update(); });
    }
    viewport()->update();
}

// A predicate set without a painter still makes chips clickable: chipAt then accepts the whole
// chip rectangle. setTimerChipPainter replaces the predicate with the painter's own answer.
void KitSectionsView::setTimerChipShown(std::function<bool(const KitRowValues &)> shown)
{
    m_timerChipShown = std::move(shown);
}

void KitSectionsView::setTimerChipPainter(TimerChipPainter *painter)
{
    if (m_chips)
        disconnect(m_chips, nullptr, this, nullptr);
    m_chips = painter;
    viewport()->setMouseTracking(painter != nullptr);
    if (!painter) {
        // Without a predicate chipAt finds nothing, so a click on the former chip place activates
        // the kit.
        m_timerChipShown = {};
        return;
    }
    m_timerChipShown = [painter](const KitRowValues &kit) { return painter->shows(kit); };
    connect(painter, &TimerChipPainter::timerChanged, this, [this] { viewport()->update(); });
    // A tick names its kit, so only that card or row is repainted; timerChanged repaints the whole
    // viewport.
    connect(painter, &TimerChipPainter::ticked, this, [this](const QString &id) { updateKit(id); });
    connect(this, &KitSectionsView::timerChipClicked, this, [this](const QModelIndex &index) {
        if (const auto *kit = m_model ? m_model->kitAt(index) : nullptr)
            m_chips->click(*kit, this);
    });
    viewport()->update();
}

// An id the model no longer has is ignored, so hover code may pass the id of a kit that has since
// been removed.
void KitSectionsView::updateKit(const QString &documentId)
{
    if (!m_model)
        return;
    const QModelIndex index = m_model->indexOfDocument(documentId);
    if (index.isValid())
        viewport()->update(visualRect(index));
}

// Null means that the point hits no chip: list mode, wishlist kits and kits refused by the
// predicate have none. The returned values belong to the model, which is why hover is remembered
// as a document id and not as this pointer.
const KitRowValues *KitSectionsView::chipAt(const QPoint &point, QModelIndex *found) const
{
    if (!m_grid || !m_model || !m_timerChipShown)
        return nullptr;
    // While scrolled, the stuck header covers the kits below it. At offset 0 the header stands in
    // its own place and covers nothing, so the test is skipped.
    if (point.y() < stuckHeaderHeight() && verticalOffset() != 0)
        return nullptr;
    const QModelIndex index = indexAt(point);
    const auto *kit = index.isValid() ? m_model->kitAt(index) : nullptr;
    if (!kit || kit->isWishList || !m_timerChipShown(*kit))
        return nullptr;
    // only the drawn pill takes the click, not the free part of its place
    const QRect area = KitPainting::timerChipRect(visualRect(index));
    if (!(m_chips ? m_chips->pillRect(area, *kit) : area).contains(point))
        return nullptr;
    if (found)
        *found = index;
    return kit;
}

void KitSectionsView::mouseMoveEvent(QMouseEvent *event)
{
    const KitRowValues *kit = chipAt(event->position().toPoint());
    const QString hovered = kit ? kit->documentId : QString();
    // Moves within the same chip cost no repaint. The new id is stored before both updates because
    // paintEvent compares against it: the old chip loses its highlight and the new one gains it.
    if (hovered != m_hoveredChip) {
        const QString before = std::exchange(m_hoveredChip, hovered);
        updateKit(before);
        updateKit(hovered);
    }
    QAbstractItemView::mouseMoveEvent(event);
}

bool KitSectionsView::viewportEvent(QEvent *event)
{
    // Leaving the viewport brings no further mouse move, so the highlight is cleared here.
    if (event->type() == QEvent::Leave && !m_hoveredChip.isEmpty())
        updateKit(std::exchange(m_hoveredChip, QString()));
    if (event->type() == QEvent::ToolTip && m_chips) {
        auto *help = static_cast<QHelpEvent *>(event);
        const KitRowValues *kit = chipAt(help->pos());
        const QString tip = kit ? m_chips->toolTip(*kit) : QString();
        // Hides a tip still open from another chip when the pointer now rests elsewhere. With a
        // painter set, tooltip events end here and do not reach the base class.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

DesktopProjectGrid KitSectionsView::grid() const
{
    ensureLayout();
    return m_rule;
}

// The flag must be set first: updateGeometries asks for contentHeight, which rebuilds the layout
// at once and then fits the scroll range to it. The current offset may be clamped by this, so
// callers that want to keep the place take the anchor beforehand.
void KitSectionsView::invalidateLayout()
{
    m_layoutDirty = true;
    updateGeometries();
    viewport()->update();
}

// Rebuilds the geometry only when dirty; const readers call it before touching m_sections or
// m_rule. Entries have the same indexes as the model's sections and leave no gaps: each bottom is
// the next top, which the binary search in indexAt needs.
void KitSectionsView::ensureLayout() const
{
    if (!m_layoutDirty)
        return;
    m_layoutDirty = false;
    m_sections.clear();
    // Columns and tile size follow the viewport width, so a change of width has to invalidate the
    // layout.
    m_rule = desktopProjectGridDelegate(viewport()->width());
    int y = 0;
    const auto *model = m_model.data();
    const int count = model ? int(model->sections().size()) : 0;
    m_sections.reserve(std::size_t(count));
    for (int s = 0; s < count; ++s) {
        SectionGeometry section;
        section.top = y;
        const KitSectionValues &values = model->sections()[std::size_t(s)];
        section.count = int(values.rows.size());
        // a header reading only the count would say nothing
        const bool titled = values.status || !values.name.isEmpty();
        section.header = titled ? KitPainting::kSectionHeaderHeight : 0;
        y += section.header;
        if (m_grid) {
            section.itemsTop = y + int(G::kPaddingTop);
            // Rounds up to whole lines: 7 kits in 3 columns give (7 + 2) / 3 = 3 lines, with two
            // spacings between them. An empty section gives 0 lines and keeps just its header and
            // padding.
            const int rows = (section.count + m_rule.columns - 1) / m_rule.columns;
            const double height = rows * m_rule.tileHeight + std::max(0, rows - 1) * G::kSpacing;
            // Tile heights may be fractional; rounding up keeps section edges on whole pixels
            // without cutting the last line.
            y = section.itemsTop + int(std::ceil(height)) + int(G::kPaddingBottom);
        } else {
            section.itemsTop = y;
            y += section.count * KitPainting::kRowHeight;
        }
        section.bottom = y;
        m_sections.push_back(section);
    }
    m_contentHeight = count > 0 ? y + kTailSpace : 0;
}

// Height of the header belonging to the section at the top edge, 0 if that section is untitled. It
// also returns the first header's height at offset 0, where nothing is covered, so the mouse code
// checks the offset as well. An offset exactly on a boundary belongs to the lower section.
int KitSectionsView::stuckHeaderHeight() const
{
    ensureLayout();
    const int y = verticalOffset();
    for (const SectionGeometry &section : m_sections) {
        if (section.top <= y && y < section.bottom)
            return section.header;
    }
    return 0;
}

int KitSectionsView::contentHeight() const
{
    ensureLayout();
    return m_contentHeight;
}

// Content coordinates, before scrolling. The section is range-checked but the row is not, so
// callers pass a row that exists.
QRect KitSectionsView::itemRect(int section, int row) const
{
    ensureLayout();
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const auto &geometry = m_sections[std::size_t(section)];
    if (!m_grid)
        return {0,
                geometry.itemsTop + row * KitPainting::kRowHeight,
                viewport()->width(),
                KitPainting::kRowHeight};
    const int line = row / m_rule.columns;
    const int column = row % m_rule.columns;
    const double x = G::kPaddingLeft + column * (m_rule.columnWidth + G::kSpacing);
    const double y = geometry.itemsTop + line * (m_rule.tileHeight + G::kSpacing);
    // Positions stay fractional until here, so rounding errors do not add up over many lines; the
    // result is the smallest whole-pixel rectangle holding the tile.
    return QRectF(x, y, m_rule.columnWidth, m_rule.tileHeight).toAlignedRect();
}

// Viewport coordinates. A section index gives its header where it lies in the content, not where
// it sticks; for an untitled section that rectangle has no height and scrollTo ignores it.
QRect KitSectionsView::visualRect(const QModelIndex &index) const
{
    if (!m_model || !index.isValid())
        return {};
    const QModelIndex parent = index.parent();
    QRect rect;
    if (parent.isValid()) {
        rect = itemRect(parent.row(), index.row());
    } else {
        ensureLayout();
        if (index.row() >= int(m_sections.size()))
            return {};
        const auto &geometry = m_sections[std::size_t(index.row())];
        rect = {0, geometry.top, viewport()->width(), geometry.header};
    }
    return rect.translated(0, -verticalOffset());
}

void KitSectionsView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const int header = stuckHeaderHeight();
    int value = verticalOffset();
    // A kit under the stuck header counts as hidden. With a 36 pixel header, a kit at viewport y
    // 10 lowers the offset by 26 and ends right below the header. This test comes first, so a kit
    // too tall for the view shows its top.
    if (hint == PositionAtTop || (hint == EnsureVisible && rect.top() < header))
        value += rect.top() - header;
    else if (hint == PositionAtBottom
             || (hint == EnsureVisible && rect.bottom() > viewport()->height()))
        value += rect.bottom() - viewport()->height() + 1;
    else if (hint == PositionAtCenter)
        value += rect.center().y() - viewport()->height() / 2;
    verticalScrollBar()->setValue(value);
}

// Returns kits only; headers, padding and spacing give an invalid index. The stuck header is not
// considered here, so the mouse handlers test for it themselves.
QModelIndex KitSectionsView::indexAt(const QPoint &point) const
{
    if (!m_model)
        return {};
    ensureLayout();
    const int y = point.y() + verticalOffset();
    // Finds the first section starting below y; the one before it holds y. With tops 0, 300 and
    // 700, y 450 finds the third and steps back to the second.
    const auto found = std::upper_bound(
        m_sections.begin(), m_sections.end(), y, [](int value, const SectionGeometry &section) {
            return value < section.top;
        });
    if (found == m_sections.begin())
        return {};
    const int s = int(found - m_sections.begin()) - 1;
    const auto &geometry = m_sections[std::size_t(s)];
    if (y < geometry.itemsTop || y >= geometry.bottom)
        return {};
    int row = -1;
    if (m_grid) {
        const double pitch = m_rule.tileHeight + G::kSpacing;
        const int line = int((y - geometry.itemsTop) / pitch);
        const int column = int((point.x() - G::kPaddingLeft) / (m_rule.columnWidth + G::kSpacing));
        if (column < 0 || column >= m_rule.columns)
            return {};
        row = line * m_rule.columns + column;
    } else {
        row = (y - geometry.itemsTop) / KitPainting::kRowHeight;
    }
    if (row < 0 || row >= geometry.count)
        return {};
    const QModelIndex index = m_model->index(row, 0, m_model->index(s, 0));
    // The division counts the spacing after a card as part of it, and truncation turns a point in
    // the left padding into column 0, so the real rectangle has the last word.
    return visualRect(index).contains(point) ? index : QModelIndex();
}

// Searches from `section` itself in steps of `direction` (1 or -1) and returns -1 when no section
// with kits is left. A start outside the range is fine, so callers pass section + 1 or section - 1
// unchecked.
int KitSectionsView::sectionWithKits(int section, int direction) const
{
    const int count = m_model ? m_model->rowCount() : 0;
    for (; section >= 0 && section < count; section += direction) {
        if (m_model->rowCount(m_model->index(section, 0)) > 0)
            return section;
    }
    return -1;
}

// One line up or down, keeping the column where possible and skipping empty sections. With nowhere
// to go it returns the position it was given, so repeated steps stop at the ends. It needs a
// model.
std::pair<int, int> KitSectionsView::lineStep(int section, int row, int direction) const
{
    const int columns = m_grid ? std::max(1, grid().columns) : 1;
    const int count = m_model->rowCount(m_model->index(section, 0));
    const int column = row % columns;
    if (direction > 0) {
        if (row + columns < count)
            return {section, row + columns};
        // a short last line: its last kit, from the line above it
        if (row / columns < (count - 1) / columns)
            return {section, count - 1};
        const int next = sectionWithKits(section + 1, 1);
        if (next < 0)
            return {section, row};
        return {next, std::min(column, m_model->rowCount(m_model->index(next, 0)) - 1)};
    }
    if (row - columns >= 0)
        return {section, row - columns};
    const int previous = sectionWithKits(section - 1, -1);
    if (previous < 0)
        return {section, row};
    const int previousCount = m_model->rowCount(m_model->index(previous, 0));
    // First row of the last line: 8 kits in 3 columns give 7 / 3 * 3 = 6. Coming up in column 2
    // would mean row 8, so it is capped to row 7.
    const int lastLine = (previousCount - 1) / columns * columns;
    return {previous, std::min(lastLine + column, previousCount - 1)};
}

QModelIndex KitSectionsView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    if (!m_model)
        return {};
    const QModelIndex current = currentIndex();
    const int firstSection = sectionWithKits(0, 1);
    if (firstSection < 0)
        return {};
    // Without a current kit, whatever the key, the cursor starts at the first kit; headers never
    // become its target.
    if (!current.isValid() || !current.parent().isValid())
        return m_model->index(0, 0, m_model->index(firstSection, 0));
    int section = current.parent().row();
    int row = current.row();
    const auto kitIn = [this](int s, int r) { return m_model->index(r, 0, m_model->index(s, 0)); };
    const auto lines = [this](CursorAction action) {
        if (action != MovePageUp && action != MovePageDown)
            return 1;
        const int pitch =
            m_grid ? int(grid().tileHeight + G::kSpacing) : int(KitPainting::kRowHeight);
        // Whole lines that fit the viewport, at least one, so that page keys still move in a very
        // low window. A 600 pixel view with a 280 pixel pitch steps 2 lines.
        return std::max(1, viewport()->height() / std::max(1, pitch));
    };
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
        if (row > 0)
            return kitIn(section, row - 1);
        if (const int previous = sectionWithKits(section - 1, -1); previous >= 0)
            return kitIn(previous, m_model->rowCount(m_model->index(previous, 0)) - 1);
        return current;
    case MoveRight:
    case MoveNext:
        if (row + 1 < m_model->rowCount(current.parent()))
            return kitIn(section, row + 1);
        if (const int next = sectionWithKits(section + 1, 1); next >= 0)
            return kitIn(next, 0);
        return current;
    case MoveUp:
    case MoveDown:
    case MovePageUp:
    case MovePageDown: {
        const int direction = cursorAction == MoveDown || cursorAction == MovePageDown ? 1 : -1;
        // A page is a run of single line steps, so it crosses sections and short lines by the same
        // rules as the arrow keys.
        for (int step = lines(cursorAction); step > 0; --step)
            std::tie(section, row) = lineStep(section, row, direction);
        return kitIn(section, row);
    }
    case MoveHome:
        return kitIn(firstSection, 0);
    case MoveEnd: {
        // Cannot be -1 here, because firstSection has already shown that some section has kits.
        const int last = sectionWithKits(m_model->rowCount() - 1, -1);
        return kitIn(last, m_model->rowCount(m_model->index(last, 0)) - 1);
    }
    }
    return current;
}

int KitSectionsView::horizontalOffset() const
{
    return 0;
}

int KitSectionsView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool KitSectionsView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

// Takes only the kit under the rectangle's centre, so a rectangle across several kits selects one
// at most.
void KitSectionsView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const QModelIndex index = indexAt(rect.center());
    if (index.isValid() && selectionModel())
        selectionModel()->select(index, command);
}

QRegion KitSectionsView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QModelIndex &index : selection.indexes())
        region += visualRect(index);
    return region;
}

void KitSectionsView::updateGeometries()
{
    const int height = contentHeight();
    verticalScrollBar()->setPageStep(viewport()->height());
    // The range is the content height less one viewport, or 0 when everything fits, which lets the
    // bar hide. Setting it also clamps the current offset.
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void KitSectionsView::resizeEvent(QResizeEvent *event)
{
    // The viewport already has its new size, but the stored geometry is still that of the old
    // width until it is invalidated, so the anchor must be read first. A new width can change the
    // column count and move nearly every kit.
    keepAnchor();
    QAbstractItemView::resizeEvent(event);
    invalidateLayout();
    restoreAnchor();
}

// Remembers one kit and its distance from the viewport's top edge, for restoreAnchor. An anchor
// already held is not replaced, as a second reading could come from a layout in the middle of a
// change.
void KitSectionsView::keepAnchor()
{
    // a view at its top stays there: kits added above should show, not push the view down
    if (!m_model || !m_anchorId.isEmpty() || verticalOffset() == 0)
        return;
    ensureLayout();
    // the first kit whose top is at or below the header line, else the one under it
    const int top = verticalOffset() + stuckHeaderHeight();
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const auto &geometry = m_sections[std::size_t(s)];
        // Skips sections wholly above the header line, and empty ones, which have no kit to hold
        // on to.
        if (geometry.bottom <= top || geometry.count == 0)
            continue;
        int row = 0;
        if (top > geometry.itemsTop) {
            if (m_grid) {
                const double pitch = m_rule.tileHeight + G::kSpacing;
                row = int((top - geometry.itemsTop) / pitch) * m_rule.columns;
            } else {
                row = (top - geometry.itemsTop) / KitPainting::kRowHeight;
            }
        }
        // The header line may lie in the bottom padding, where the division runs past the last
        // kit.
        row = std::min(row, geometry.count - 1);
        const auto *kit = m_model->kitAt(m_model->index(row, 0, m_model->index(s, 0)));
        if (!kit)
            return;
        m_anchorId = kit->documentId;
        // Negative when the kit starts above the viewport's top edge.
        m_anchorOffset = itemRect(s, row).top() - verticalOffset();
        return;
    }
}

void KitSectionsView::restoreAnchor()
{
    // The id is cleared before any early return, so the next change can take a fresh anchor.
    const QString id = std::exchange(m_anchorId, QString());
    // The scroll range has to fit the new content before the value is set, or the value would be
    // clamped to the old range.
    invalidateLayout();
    if (!m_model || id.isEmpty())
        return;
    const QModelIndex index = m_model->indexOfDocument(id);
    // The anchor kit is gone, so the offset stays where the new range left it.
    if (!index.isValid())
        return;
    const QRect rect = itemRect(index.parent().row(), index.row());
    // A kit at 1050 seen from offset 1000 was kept with distance 50; if it now lies at 1450, the
    // offset becomes 1400 and the kit stays at the same height on screen.
    verticalScrollBar()->setValue(rect.top() - m_anchorOffset);
}

// Draws whatever is in view, section by section, with the stuck header last so that it covers the
// kits scrolling under it. The model's rows are indexed with the stored counts, so every change of
// rows must relayout before the next paint.
void KitSectionsView::paintEvent(QPaintEvent *)
{
    if (!m_model)
        return;
    ensureLayout();
    QPainter painter(viewport());
    const int offset = verticalOffset();
    const int viewTop = offset;
    const int viewBottom = offset + viewport()->height();
    const qreal ratio = devicePixelRatioF();
    const auto &sections = m_model->sections();
    const QModelIndex current = currentIndex();
    const bool marked = m_focusMark->shown() && current.isValid() && current.parent().isValid();
    int stuck = -1;
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const auto &geometry = m_sections[std::size_t(s)];
        if (geometry.bottom <= viewTop || geometry.top >= viewBottom)
            continue;
        // Sections do not overlap, so at most one spans the top edge; its header waits until all
        // kits are drawn.
        if (geometry.top <= viewTop && geometry.header > 0)
            stuck = s;
        const auto &rows = sections[std::size_t(s)].rows;
        int first = 0;
        int last = geometry.count - 1;
        if (m_grid) {
            const double pitch = m_rule.tileHeight + G::kSpacing;
            const int firstLine = std::max(0, int((viewTop - geometry.itemsTop) / pitch));
            const int lastLine = int((viewBottom - geometry.itemsTop) / pitch);
            first = firstLine * m_rule.columns;
            last = std::min(last, (lastLine + 1) * m_rule.columns - 1);
        } else {
            first = std::max(0, (viewTop - geometry.itemsTop) / KitPainting::kRowHeight);
            last = std::min(last, (viewBottom - geometry.itemsTop) / KitPainting::kRowHeight);
        }
        for (int row = first; row <= last; ++row) {
            const auto &kit = *rows[std::size_t(row)];
            const QRect rect = itemRect(s, row).translated(0, -offset);
            KitPainting::Picture picture;
            // Pictures are requested only for kits being painted, at their drawn size and the
            // screen's pixel ratio.
            if (m_images && kit.imageUrl)
                picture = m_images->pixmap(*kit.imageUrl, rect.size(), ratio);
            const bool match = m_matches.contains(kit.documentId);
            const auto live = m_chips ? m_chips->liveTotal(kit) : std::nullopt;
            KitRowValues shown;
            // The model's values are shared and const, so a running total goes into a copy, made
            // only for kits that have one.
            if (live) {
                shown = kit;
                shown.loggedTime = *live;
            }
            const KitRowValues &painted = live ? shown : kit;
            if (m_grid) {
                KitPainting::paintCard(
                    painter, rect, painted, match, picture, m_model->tagsOf(kit));
                if (m_chips && m_chips->shows(kit))
                    m_chips->paint(painter,
                                   KitPainting::timerChipRect(rect),
                                   kit,
                                   kit.documentId == m_hoveredChip);
            } else {
                KitPainting::paintRow(painter, rect, painted, match, picture, m_model->tagsOf(kit));
            }
            // around a card, in the spacing, so that it does not read as the match ring
            if (marked && current.row() == row && current.parent().row() == s) {
                if (m_grid)
                    paintFocusMark(painter, QRectF(rect).adjusted(-5, -5, 5, 5), 14);
                else
                    paintFocusMark(painter, QRectF(rect).adjusted(4, 2, -4, -2), 8);
            }
        }
        if (s != stuck && geometry.header > 0)
            KitPainting::paintSectionHeader(
                painter,
                {0, geometry.top - offset, viewport()->width(), geometry.header},
                sections[std::size_t(s)]);
    }
    if (stuck >= 0) {
        // the stuck header is pushed up by the next section's header
        const auto &geometry = m_sections[std::size_t(stuck)];
        const int height = geometry.header;
        // With a 40 pixel header and 25 pixels of the section left in view, y is -15, so the
        // header slides out just as the next one arrives.
        const int y = std::min(0, geometry.bottom - offset - height);
        KitPainting::paintSectionHeader(
            painter, {0, y, viewport()->width(), height}, sections[std::size_t(stuck)]);
    }
}

void KitSectionsView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                       || event->key() == Qt::Key_Space;
    if (opens && current.isValid() && current.parent().isValid()
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        Q_EMIT kitActivated(current);
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void KitSectionsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        // a click on the stuck header belongs to the header, not to the kit under it
        if (point.y() >= stuckHeaderHeight() || verticalOffset() == 0) {
            const QModelIndex index = indexAt(point);
            if (index.isValid()) {
                // The chip lies inside its card, so it is tested first and one click gives either
                // the chip's signal or the kit's, not both.
                if (chipAt(point))
                    Q_EMIT timerChipClicked(index);
                else
                    Q_EMIT kitActivated(index);
            }
        }
    }
    QAbstractItemView::mouseReleaseEvent(event);
}

} // namespace dazz
