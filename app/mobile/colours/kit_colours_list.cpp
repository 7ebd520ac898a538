/*
 * Turns the state of a kit's colours into one flat list of rows, holds them in a list model and
 * draws them with a pinned section header. Texts and looks are settled when kitColoursRows()
 * builds the rows, so the model stores finished values and compares them to find what changed. The
 * delegate reads a whole row back through kRowRole, both to size it and to paint it. The view
 * finds its pinned header through the same role and draws it with the same delegate, over the rows
 * that the base class has already painted.
 */
#include "mobile/colours/kit_colours_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "blocs/project_colors_controller.h"
#include "desktop/kit_colours/bag_tile_grid.h"
#include "l10n/app_localizations.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/project_colour_labels.h"
#include "models/labels/status_colors.h"
#include "styles/icons.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The delegate's sizeHint() hands these heights out by row kind; the flagged one leaves room for
// two lines, which paint() places by halving the row.
constexpr int kHeaderHeight = 36;
constexpr int kPlainHeight = 56;
constexpr int kFlaggedHeight = 64;
// room for the last row to scroll clear of the add button
constexpr int kFooterHeight = 88;
constexpr int kSwatch = 32;
constexpr int kMargin = 16;

// The bag count goes in already formatted, and the drill type under its localized title.
QString hintText(const AppLocalizations &l10n, const SparesOfType &hint)
{
    return l10n.sparesUnderDrillType(formattedBags(hint.bags),
                                     FilterLocalizations::drillTypeTitle(l10n, hint.drillType));
}

} // namespace

// Settles all the wording of a colour's row, so the delegate has nothing left to decide but layout
// and tone. A plain row uses `first` alone; a flagged row has `first` set in both branches and may
// add a chip and `second`.
KitColoursRow kitColourRow(const AppLocalizations &l10n, const ProjectColor &color, bool flagged)
{
    KitColoursRow row;
    row.kind = flagged ? KitColoursRow::Kind::Flagged : KitColoursRow::Kind::Plain;
    row.colorId = color.item.colorId;
    // A missing name and an empty one are treated alike: the label is then the code alone, without
    // the two separating spaces.
    const QString name = color.item.colorName.value_or(QString());
    row.label = name.isEmpty() ? color.displayCode() : color.displayCode() + u"  "_s + name;
    row.fill = bagTileOf(l10n, color).fill;
    const std::optional<SparesOfType> hint = color.sparesHint();
    // For a plain row, bags of the colour itself win over a hint about another drill type. With
    // neither, `first` stays empty and the row shows its label alone.
    if (!flagged) {
        if (color.bagsInStock > 0) {
            row.first = l10n.sparesCount(formattedBags(color.bagsInStock));
        } else if (hint) {
            row.first = hintText(l10n, *hint);
            row.firstLook = KitColoursRow::Look::Accent;
        }
        return row;
    }
    // Without an issue the chip stays empty, and paint() then centres the label in the row instead
    // of lifting it.
    if (color.issue)
        row.chip = colourIssueLabel(l10n, *color.issue);
    if (color.bagsInStock > 0) {
        row.first = l10n.sparesCount(formattedBags(color.bagsInStock));
        row.firstLook = KitColoursRow::Look::InStock;
    } else {
        row.first = l10n.noneInSpares();
    }
    // The second line has room for one message, so the order here is the priority: spares that
    // cover the issue, then a hint, then other kits. A colour with no stock, no hint and two other
    // kits gets the "none in spares" text first and the other-kits text for 2 below it.
    if (color.sparesCoverIssue()) {
        row.second = l10n.sparesCoverIt();
    } else if (hint) {
        row.second = hintText(l10n, *hint);
        row.secondLook = KitColoursRow::Look::Accent;
    } else if (!color.otherKits.isEmpty()) {
        row.second = l10n.inOtherKits(int(color.otherKits.size()));
    }
    return row;
}

// Flattens the state in display order. A colour's place in the list comes from this order alone,
// as the model does no sorting.
QList<KitColoursRow> kitColoursRows(const AppLocalizations &l10n, const ProjectColorsState &state)
{
    QList<KitColoursRow> rows;
    const auto header = [&rows](const QString &title, qsizetype count, bool flagged) {
        KitColoursRow row;
        row.kind = KitColoursRow::Kind::Header;
        // A title "Needs attention" over 3 colours becomes "Needs attention · 3". The count is
        // part of the label, so adding or removing a colour also changes its header row.
        row.label = title + u" · "_s + QString::number(count);
        row.flaggedSection = flagged;
        rows.append(row);
    };
    if (!state.flagged.isEmpty()) {
        header(l10n.needsAttention(), state.flagged.size(), true);
        for (const ProjectColor &color : state.flagged)
            rows.append(kitColourRow(l10n, color, true));
    }
    for (const ProjectColorsSection &section : state.sections) {
        header(section.title, section.colors.size(), false);
        for (const ProjectColor &color : section.colors)
            rows.append(kitColourRow(l10n, color, false));
    }
    // An empty state gives an empty list, without a lone footer.
    if (!rows.isEmpty()) {
        KitColoursRow footer;
        footer.kind = KitColoursRow::Kind::Footer;
        rows.append(footer);
    }
    return rows;
}

// A list has no children, so a valid parent must report zero rows.
int KitColoursListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KitColoursListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const KitColoursRow &row = m_rows[index.row()];
    // The whole row travels by value inside the QVariant, which is why the type is declared as a
    // metatype; a caller may keep its copy after the model changes.
    if (role == kRowRole)
        return QVariant::fromValue(row);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.second.isEmpty()
                   ? QString(row.label + u", "_s + row.first)
                   : QString(row.label + u", "_s + row.first + u", "_s + row.second);
    return {};
}

// A header is enabled but cannot be selected, and the footer is neither, so it acts as blank
// space.
Qt::ItemFlags KitColoursListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (m_rows[index.row()].kind == KitColoursRow::Kind::Footer)
        return Qt::NoItemFlags;
    if (m_rows[index.row()].kind == KitColoursRow::Kind::Header)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void KitColoursListModel::setRows(QList<KitColoursRow> rows)
{
    // the common start and end stay; the middle is replaced
    qsizetype start = 0;
    while (start < m_rows.size() && start < rows.size() && m_rows[start] == rows[start])
        ++start;
    qsizetype oldEnd = m_rows.size();
    qsizetype newEnd = rows.size();
    // Both ends stop at `start`, so a row already matched at the front is not matched again at the
    // back. With old rows A A and new row A, the front match takes one A, and the second old row
    // is left over to be removed.
    while (oldEnd > start && newEnd > start && m_rows[oldEnd - 1] == rows[newEnd - 1]) {
        --oldEnd;
        --newEnd;
    }
    // Equal lengths of the middle mean that no row moves. Old A B C D and new A X Y D give start 1
    // and both ends 3, so rows 1 to 2 are reported as changed; an empty middle means the lists are
    // equal, and no signal is sent.
    if (oldEnd - start == newEnd - start) {
        if (oldEnd == start)
            return;
        m_rows = std::move(rows);
        Q_EMIT dataChanged(index(int(start)), index(int(oldEnd - 1)));
        return;
    }
    if (oldEnd > start) {
        // The model signals take an inclusive last row, hence the minus one, and the begin call
        // must come before the rows are touched. Old A B D and new A D remove row 1 and insert
        // nothing.
        beginRemoveRows({}, int(start), int(oldEnd - 1));
        m_rows.remove(start, oldEnd - start);
        endRemoveRows();
    }
    if (newEnd > start) {
        beginInsertRows({}, int(start), int(newEnd - 1));
        // After the removal the kept tail starts at `start`, so inserting upwards from there
        // pushes it along and leaves the new rows in order.
        for (qsizetype i = start; i < newEnd; ++i)
            m_rows.insert(i, rows[i]);
        endInsertRows();
    }
}

// The height depends on the row's kind and not on the font, so a larger font does not make rows
// taller.
QSize KitColoursDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const auto row = index.data(KitColoursListModel::kRowRole).value<KitColoursRow>();
    int height = kPlainHeight;
    if (row.kind == KitColoursRow::Kind::Header)
        height = kHeaderHeight;
    else if (row.kind == KitColoursRow::Kind::Flagged)
        height = kFlaggedHeight;
    else if (row.kind == KitColoursRow::Kind::Footer)
        height = kFooterHeight;
    return {option.rect.width(), height};
}

// Works from option.rect alone and not from the row's place in the model, which lets the view
// reuse it to draw the pinned header elsewhere.
void KitColoursDelegate::paint(QPainter *painter,
                               const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const auto row = index.data(KitColoursListModel::kRowRole).value<KitColoursRow>();
    if (row.kind == KitColoursRow::Kind::Footer)
        return;
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    const QRect rect = option.rect;
    // The view uses one painter for many rows, so each path from here on must restore it, the
    // early return for headers included.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = option.font;
    if (row.kind == KitColoursRow::Kind::Header) {
        QColor band = row.flaggedSection ? palette.issueBackground : palette.sectionBand;
        painter->fillRect(rect, band);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(row.flaggedSection ? palette.issue : palette.secondaryText);
        painter->drawText(
            rect.adjusted(kMargin, 0, -kMargin, 0), Qt::AlignVCenter | Qt::AlignLeft, row.label);
        painter->restore();
        return;
    }
    // The hover fill comes first, as it would cover anything painted before it.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, palette.highlight);
    painter->setPen(palette.divider);
    painter->drawLine(rect.left() + kMargin, rect.bottom(), rect.right(), rect.bottom());

    // Centred on the row's height: in a plain row of 56 starting at 0 the centre is 27, so the
    // circle runs from 11 to 43.
    const QRectF swatch(rect.left() + kMargin, rect.center().y() - kSwatch / 2.0, kSwatch, kSwatch);
    painter->setPen(QPen(palette.swatchBorder, 1));
    painter->setBrush(row.fill.value_or(palette.fill));
    painter->drawEllipse(swatch);

    const bool flagged = row.kind == KitColoursRow::Kind::Flagged;
    QFont small = font;
    // Two pixels below the row's font but at least 11: 14 gives 12, and 12 gives 11. A font sized
    // in points reports a pixel size of -1, and 12 is used then.
    small.setPixelSize(std::max(11, font.pixelSize() > 0 ? font.pixelSize() - 2 : 12));
    const QFontMetrics smallMetrics(small);
    // the trailing part takes what its texts need, at most half the width (40 % when flagged)
    const int chevron = flagged || row.firstLook == KitColoursRow::Look::Accent ? 20 : 0;
    const int needed = std::max(smallMetrics.horizontalAdvance(row.first),
                                smallMetrics.horizontalAdvance(row.second))
                       + chevron;
    // In a row 360 wide the limit is 144 when flagged and 180 otherwise. Texts 100 wide with a
    // chevron need 120, so they fit under both.
    const int trailingWidth = std::min(int(rect.width() * (flagged ? 0.4 : 0.5)), needed);
    // The chevron's 20 pixels are counted in trailingWidth but left out of this box, which keeps
    // the texts clear of the arrow.
    const QRect trailing(
        rect.right() - kMargin - trailingWidth, rect.top(), trailingWidth - chevron, rect.height());
    const int textLeft = int(swatch.right()) + 12;
    // The label gets what is left between swatch and trailing texts, less a gap of 8. In the 360
    // wide example it starts at 60 and is 155 wide.
    const QRect labelBox(textLeft, rect.top(), trailing.left() - textLeft - 8, rect.height());
    const auto colourOf = [&palette](KitColoursRow::Look look) {
        switch (look) {
        case KitColoursRow::Look::InStock:
            return palette.covered;
        case KitColoursRow::Look::Accent:
            return mobileAccent();
        case KitColoursRow::Look::Plain:
            break;
        }
        return palette.secondaryText;
    };
    const QFontMetrics metrics(font);
    painter->setFont(font);
    painter->setPen(palette.text);
    // With a chip the label moves to the upper half and sits on its bottom edge; the chip starts 4
    // below the row's centre.
    if (flagged && !row.chip.isEmpty()) {
        painter->drawText(labelBox.adjusted(0, 10, 0, -rect.height() / 2),
                          Qt::AlignLeft | Qt::AlignBottom,
                          metrics.elidedText(row.label, Qt::ElideRight, labelBox.width()));
        painter->setFont(small);
        // The 12 taken off here are the padding added back to chipBox, so a shortened chip still
        // fits the label's width.
        const QString chip =
            smallMetrics.elidedText(row.chip, Qt::ElideRight, labelBox.width() - 12);
        const QRectF chipBox(labelBox.left(),
                             rect.center().y() + 4,
                             smallMetrics.horizontalAdvance(chip) + 12,
                             smallMetrics.height() + 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.issueBackground);
        painter->drawRoundedRect(chipBox, chipBox.height() / 2, chipBox.height() / 2);
        painter->setPen(palette.issue);
        painter->drawText(chipBox, Qt::AlignCenter, chip);
    } else {
        painter->drawText(labelBox,
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(row.label, Qt::ElideRight, labelBox.width()));
    }
    painter->setFont(small);
    // One text is centred on the row, while two split it at half height. In a flagged row of 64
    // the first ends above 32 and the second starts below it, each one pixel further from the
    // middle.
    if (row.second.isEmpty()) {
        painter->setPen(colourOf(row.firstLook));
        painter->drawText(trailing,
                          Qt::AlignRight | Qt::AlignVCenter,
                          smallMetrics.elidedText(row.first, Qt::ElideRight, trailing.width()));
    } else {
        const QRect top = trailing.adjusted(0, 0, 0, -rect.height() / 2);
        const QRect bottom = trailing.adjusted(0, rect.height() / 2, 0, 0);
        painter->setPen(colourOf(row.firstLook));
        painter->drawText(top.adjusted(0, 0, 0, -1),
                          Qt::AlignRight | Qt::AlignBottom,
                          smallMetrics.elidedText(row.first, Qt::ElideRight, trailing.width()));
        painter->setPen(colourOf(row.secondLook));
        painter->drawText(bottom.adjusted(0, 1, 0, 0),
                          Qt::AlignRight | Qt::AlignTop,
                          smallMetrics.elidedText(row.second, Qt::ElideRight, trailing.width()));
    }
    if (chevron > 0) {
        // The device pixel ratio is passed on so that the arrow is rendered for the screen being
        // painted.
        const QColor tone = flagged ? palette.secondaryText : mobileAccent();
        const QPixmap arrow =
            iconPixmap(u"chevron_right"_s, tone, 18, painter->device()->devicePixelRatioF());
        painter->drawPixmap(QPointF(rect.right() - kMargin - 18, rect.center().y() - 9), arrow);
    }
    painter->restore();
}

namespace {

bool isHeader(const QModelIndex &index)
{
    return index.isValid()
           && index.data(KitColoursListModel::kRowRole).value<KitColoursRow>().kind
                  == KitColoursRow::Kind::Header;
}

} // namespace

// Finds the row at the viewport's top edge and walks back to its header. With a header of 36 over
// rows of 56, scrolled by 100, row 2 is at the top and the walk ends at row 0, whose top is -100,
// so row 0 is pinned. An empty list gives -1.
int KitColoursListView::pinnedHeaderRow() const
{
    if (!model())
        return -1;
    const QModelIndex top = indexAt(QPoint(1, 0));
    if (!top.isValid())
        return -1;
    for (int row = top.row(); row >= 0; --row) {
        const QModelIndex at = model()->index(row, 0);
        if (isHeader(at))
            return visualRect(at).top() < 0 ? row : -1;
    }
    return -1;
}

// Rests at the top unless the next header has come closer than one header height. With a height of
// 36 and the next header at 20, y is -16, so the two touch without overlapping.
QRect KitColoursListView::pinnedHeaderRect() const
{
    const int pinned = pinnedHeaderRow();
    if (pinned < 0)
        return {};
    const int height = visualRect(model()->index(pinned, 0)).height();
    int y = 0;
    // the next header, when it is within reach, pushes the pinned one up
    for (int row = pinned + 1; row < model()->rowCount(); ++row) {
        const QRect next = visualRect(model()->index(row, 0));
        // Rows further down lie lower still, so the search can stop here.
        if (next.top() >= height)
            break;
        if (isHeader(model()->index(row, 0))) {
            y = next.top() - height;
            break;
        }
    }
    return {0, y, viewport()->width(), height};
}

void KitColoursListView::paintEvent(QPaintEvent *event)
{
    // The rows must be painted first, since the pinned header lies over them in the same viewport.
    QListView::paintEvent(event);
    const QRect pinned = pinnedHeaderRect();
    if (pinned.isEmpty())
        return;
    QPainter painter(viewport());
    // the header bands may be tints: the rows must not show through
    painter.fillRect(pinned, viewport()->palette().color(viewport()->backgroundRole()));
    QStyleOptionViewItem option;
    // Brings in the list's own font and palette, so that the pinned copy looks like the header row
    // it stands for.
    initViewItemOption(&option);
    option.rect = pinned;
    option.state &= ~QStyle::State_MouseOver;
    itemDelegate()->paint(&painter, option, model()->index(pinnedHeaderRow(), 0));
}

void KitColoursListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // the scrolled pixels carry the old pinned header along
    viewport()->update();
}

// Worked out afresh for the current scroll position; with nothing pinned the rectangle is empty
// and contains no point.
bool KitColoursListView::onPinnedHeader(const QPoint &point) const
{
    return pinnedHeaderRect().contains(point);
}

// The rows under the pinned header are still there for the base class, so without this a press
// would land on the colour hidden beneath it.
void KitColoursListView::mousePressEvent(QMouseEvent *event)
{
    if (onPinnedHeader(event->position().toPoint()))
        return event->accept();
    QListView::mousePressEvent(event);
}

// A press that began on a row and ends over the header is held back too, so it does not count as a
// click on the row below.
void KitColoursListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (onPinnedHeader(event->position().toPoint()))
        return event->accept();
    QListView::mouseReleaseEvent(event);
}

// The second press of a quick pair arrives as this event and not as a press, so it needs its own
// guard.
void KitColoursListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (onPinnedHeader(event->position().toPoint()))
        return event->accept();
    QListView::mouseDoubleClickEvent(event);
}

} // namespace dazz
