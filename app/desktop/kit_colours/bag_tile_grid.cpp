/*
 * Draws the colours of a project as a grid of tiles inside a single widget. bagTileOf turns a
 * colour into finished texts and colours, setTiles takes them over, and tileRect gives the
 * geometry that painting, clicks and tool tips share. The column count comes from the width alone,
 * and the height from both, so layout and painting have to use the same bagTileColumns. m_current
 * is the tile that the arrow handling moves, a click sets and the focus frame marks; opening a
 * tile passes its colorId to the callback from the constructor.
 */
#include "desktop/kit_colours/bag_tile_grid.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "blocs/project_colors_controller.h"
#include "desktop/kit_colours/hover_tool_tip.h"
#include "l10n/app_localizations.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/project_colour_labels.h"
#include "styles/color_contrast.h"
#include "styles/project_colors_palette.h"
#include "styles/theme_applier.h"
#include "widgets/grid_keys.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A divisor for the column count, not a hard limit: gaps are left out of the sum, so a grid 600 px
// wide gets 4 columns of 142.5 px.
constexpr int kMinTileWidth = 148;
constexpr int kMinColumns = 2;
constexpr int kMaxColumns = 12;
constexpr int kBagTileGridGap = 10;
constexpr int kBagTileRadius = 8;
constexpr int kFlagSize = 20;
constexpr int kFlagInset = 6;
constexpr int kStockLineHeight = 26;

QFont tileFont(const QFont &base, int pixelSize, int weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

// The colours of the applied theme are copied into the tile, so tiles have to be built again after
// a theme switch. The stock line has three cases in order: own bags, else a hint at spares of
// another drill type, else none.
BagTile bagTileOf(const AppLocalizations &l10n, const ProjectColor &color)
{
    const ColorScheme &scheme = appliedTheme().colors;
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    BagTile tile;
    tile.colorId = color.item.colorId;
    if (color.item.color)
        tile.fill = QColor::fromRgba(*color.item.color);
    tile.code = color.displayCode();
    tile.flagged = color.issue.has_value();
    if (color.bagsInStock > 0) {
        tile.stock = l10n.sparesCount(formattedBags(color.bagsInStock));
        tile.stockColor = tile.flagged ? palette.covered : scheme.onSurface;
    } else if (const auto hint = color.sparesHint()) {
        tile.stock = l10n.sparesUnderDrillType(
            formattedBags(hint->bags), FilterLocalizations::drillTypeTitle(l10n, hint->drillType));
        tile.stockColor = palette.spares;
    } else {
        tile.stock = l10n.noneInSpares();
        tile.stockColor = scheme.outline;
    }
    tile.toolTip = tile.code;
    // Code 310 with the name Black gives "310 · Black", and an issue adds a second line. The grid
    // also uses this text as its accessible name.
    if (color.item.colorName && !color.item.colorName->isEmpty())
        tile.toolTip += u" · "_s + *color.item.colorName;
    if (color.issue)
        tile.toolTip += u"\n"_s + colourIssueLabel(l10n, *color.issue);
    return tile;
}

// 100 px gives 0, raised to 2; 600 px gives 4; 2000 px gives 13, cut to 12.
int bagTileColumns(int width)
{
    return std::clamp(width / kMinTileWidth, kMinColumns, kMaxColumns);
}

BagTileGrid::BagTileGrid(std::function<void(const QString &)> open, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
    , m_toolTip(new HoverToolTip(this, [this](const QPoint &at) {
        // Looked up at each request, so the tip follows the tiles now set; a point in a gap gives
        // an empty text.
        const int index = tileAt(at);
        return index < 0 ? QString() : m_tiles[index].toolTip;
    }))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void BagTileGrid::setTiles(QList<BagTile> tiles)
{
    if (tiles == m_tiles)
        return;
    // Only the number of tiles affects the height; other changes need just a repaint.
    const bool rows = tiles.size() != m_tiles.size();
    m_tiles = std::move(tiles);
    // With tile 9 current and 4 tiles left, this gives 3. An empty list gives 0, which is then no
    // valid index, so users of m_current must check for emptiness.
    m_current = std::clamp(m_current, 0, std::max(0, int(m_tiles.size()) - 1));
    setAccessibleName(m_tiles.isEmpty() ? QString() : m_tiles[m_current].toolTip);
    if (rows)
        updateGeometry();
    update();
}

// A colour block of 5:3 plus the stock line: 142 px wide gives 85 + 26 = 111.
int BagTileGrid::tileHeight(int tileWidth) const
{
    return tileWidth * 3 / 5 + kStockLineHeight;
}

// Both edges are rounded from the exact position, so rounding errors do not add up and the last
// column ends at the widget's edge. At 600 px, column 0 spans 0 to 143 and column 3 spans 458 to
// 600.
QRect BagTileGrid::tileRect(int index) const
{
    const int columns = bagTileColumns(width());
    const double tileWidth = (width() - (columns - 1) * kBagTileGridGap) / double(columns);
    const int row = index / columns;
    const int column = index % columns;
    const int left = int(std::round(column * (tileWidth + kBagTileGridGap)));
    const int right = int(std::round(column * (tileWidth + kBagTileGridGap) + tileWidth));
    // Uses the truncated width, not the rounded one, so all rows are equally high and agree with
    // heightForWidth.
    const int height = tileHeight(int(tileWidth));
    return QRect(left, row * (height + kBagTileGridGap), right - left, height);
}

int BagTileGrid::tileAt(const QPoint &point) const
{
    for (int i = 0; i < m_tiles.size(); ++i) {
        if (tileRect(i).contains(point))
            return i;
    }
    return -1;
}

int BagTileGrid::heightForWidth(int width) const
{
    // Without this, zero rows would give a height of minus one gap.
    if (m_tiles.isEmpty())
        return 0;
    const int columns = bagTileColumns(width);
    // Rounds up: 9 tiles in 4 columns make 3 rows, at 600 px 3 × 111 + 2 × 10 = 353 px.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    const int tileWidth = (width - (columns - 1) * kBagTileGridGap) / columns;
    return rows * tileHeight(tileWidth) + (rows - 1) * kBagTileGridGap;
}

QSize BagTileGrid::sizeHint() const
{
    const int width = std::max(this->width(), kMinTileWidth * kMinColumns);
    return {width, heightForWidth(width)};
}

QSize BagTileGrid::minimumSizeHint() const
{
    return {kMinTileWidth, heightForWidth(std::max(width(), kMinTileWidth))};
}

void BagTileGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_tiles.size(); ++i)
        paintTile(painter, m_tiles[i], tileRect(i));
    // The size check covers an empty grid, where m_current is 0. Drawn after all tiles, and moved
    // in by 1 px so that the 2 px pen stays inside the tile.
    if (hasFocus() && m_current < m_tiles.size()) {
        painter.setPen(QPen(appliedTheme().colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            QRectF(tileRect(m_current)).adjusted(1, 1, -1, -1), kBagTileRadius, kBagTileRadius);
    }
}

void BagTileGrid::keyPressEvent(QKeyEvent *event)
{
    // There is no current tile to move from or open, so the base class gets the key.
    if (m_tiles.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The column count is taken at the present width, so the keys move through the rows as they
    // are painted. No result leaves the key to the switch below.
    if (const std::optional<int> next = gridCellAfterKey(
            event->key(), m_current, int(m_tiles.size()), bagTileColumns(width()))) {
        m_current = *next;
        setAccessibleName(m_tiles[m_current].toolTip);
        update();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        m_open(m_tiles[m_current].colorId);
        return;
    default:
        // The base class ignores the key, which lets a parent widget handle it.
        QWidget::keyPressEvent(event);
    }
}

void BagTileGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void BagTileGrid::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void BagTileGrid::paintTile(QPainter &painter, const BagTile &tile, const QRect &rect) const
{
    const ColorScheme &scheme = appliedTheme().colors;
    // Half a pixel in, the 1 px outline falls on whole pixels and stays sharp under antialiasing.
    const QRectF card = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(card, kBagTileRadius, kBagTileRadius);
    painter.fillPath(outline, scheme.surfaceContainer);

    const QRectF block(card.left(), card.top(), card.width(), rect.width() * 3.0 / 5.0);
    // The clip cuts the block to the card's rounded top corners; restore drops it before the
    // outline and texts are drawn.
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(block, tile.fill.value_or(scheme.surfaceContainerHighest));
    painter.restore();
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawPath(outline);

    QColor codeColor = scheme.onSurfaceVariant;
    // Dark text on light fills, white on dark ones: white has luminance 1, black 0. A colour
    // without a fill keeps the theme's text colour on the neutral block.
    if (tile.fill)
        codeColor = relativeLuminance(*tile.fill) > 0.5 ? QColor(0, 0, 0, 0xDD) : QColor(Qt::white);
    QFont code = tileFont(font(), 12, 700);
    code.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    painter.setFont(code);
    painter.setPen(codeColor);
    const QRectF codeArea = block.adjusted(8, 0, -8, -6);
    painter.drawText(
        codeArea,
        Qt::AlignLeft | Qt::AlignBottom,
        QFontMetrics(code).elidedText(tile.code, Qt::ElideRight, int(codeArea.width())));

    if (tile.flagged) {
        const QRectF mark(
            block.right() - kFlagInset - kFlagSize, block.top() + kFlagInset, kFlagSize, kFlagSize);
        painter.setBrush(ProjectColorsPalette::flagMark());
        painter.setPen(QPen(Qt::white, 1.5));
        // Moved in by half the 1.5 px pen, so the white ring stays within the 20 px mark.
        painter.drawEllipse(mark.adjusted(0.75, 0.75, -0.75, -0.75));
        QFont bang = tileFont(font(), 13, 800);
        painter.setFont(bang);
        painter.drawText(mark, Qt::AlignCenter, u"!"_s);
        // The same painter goes on to the next tile, whose outline would otherwise be filled with
        // the flag colour by drawPath.
        painter.setBrush(Qt::NoBrush);
    }

    const QFont stock = tileFont(font(), 12, 600);
    painter.setFont(stock);
    painter.setPen(tile.stockColor);
    const QRectF stockArea(card.left() + 8, block.bottom(), card.width() - 16, kStockLineHeight);
    painter.drawText(
        stockArea,
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(stock).elidedText(tile.stock, Qt::ElideRight, int(stockArea.width())));
}

// Opens on release of the left button. The clicked tile becomes current first, so the keys carry
// on from there; a click in a gap changes nothing.
void BagTileGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = tileAt(event->position().toPoint());
    if (index >= 0) {
        m_current = index;
        m_open(m_tiles[index].colorId);
    }
}

} // namespace dazz
