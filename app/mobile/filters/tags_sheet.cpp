/*
 * Shows a bottom sheet of tag rows that a tap picks or drops, and draws two chip buttons. A tap
 * goes from the list's clicked signal to the sheet's toggle and on to the model, which flips the
 * tag's id in its set and signals the row so that the delegate paints it again; the sheet then
 * hands the new selection to its handler. The model's id set is the one record of what is picked,
 * and the delegate reads it through the check-state role. TagChipButton paints with the same
 * helper as the rows.
 */
#include "mobile/filters/tags_sheet.h"

#include <algorithm>

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

#include "mobile/shell/mobile_overlays.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/tag_tones.h"
#include "styles/theme_applier.h"
#include "widgets/picture_input.h"
#include "widgets/tag_chips.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kTagsSheetPadding = 16;
constexpr int kTagsSheetCheckSize = 22;
constexpr int kTagAddIconSize = 16;

} // namespace

TagsSheetModel::TagsSheetModel(QList<Tag> all, QObject *parent)
    : QAbstractListModel(parent)
    , m_all(std::move(all))
{}

int TagsSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_all.size());
}

QVariant TagsSheetModel::data(const QModelIndex &index, int role) const
{
    // A valid index has a row of 0 or more, so only the upper end is checked.
    if (!index.isValid() || index.row() >= m_all.size())
        return {};
    const Tag &tag = m_all.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return tag.label;
    case Qt::CheckStateRole:
        return int(m_selected.contains(tag.id) ? Qt::Checked : Qt::Unchecked);
    case ColorRole:
        return int(tag.color);
    case IdRole:
        return tag.id;
    default:
        return {};
    }
}

// Replaces the selection without calling the sheet's handler. An id that matches no row stays in
// the set but does not come out of selected(), which walks the rows.
void TagsSheetModel::setSelectedIds(const QSet<QString> &ids)
{
    m_selected = ids;
    // With no rows the last index would be row -1, which is no range to signal.
    if (!m_all.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_all.size()) - 1), {Qt::CheckStateRole});
}

void TagsSheetModel::toggle(int row)
{
    if (row < 0 || row >= m_all.size())
        return;
    const QString &id = m_all.at(row).id;
    // remove() is true only if the id was there, so one call drops a picked tag and also tells
    // when to insert.
    if (!m_selected.remove(id))
        m_selected.insert(id);
    Q_EMIT dataChanged(index(row), index(row), {Qt::CheckStateRole});
}

// Walks the rows and not the set, since a QSet has no fixed order: rows A, B, C with ids {C, A}
// give A, C.
QList<Tag> TagsSheetModel::selected() const
{
    QList<Tag> out;
    for (const Tag &tag : m_all) {
        if (m_selected.contains(tag.id))
            out.append(tag);
    }
    return out;
}

void TagsSheetDelegate::paint(QPainter *painter,
                              const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const QRect row = option.rect.adjusted(kTagsSheetPadding, 0, -kTagsSheetPadding, 0);
    const QString label = index.data(Qt::DisplayRole).toString();
    const auto color = TagColor(index.data(TagsSheetModel::ColorRole).toInt());
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const int chipRoom = row.width() - kTagsSheetCheckSize - 12;
    // Room for the check mark is kept in unticked rows too, so a toggle does not resize the chip.
    // A row 390 wide is 358 inside the padding and leaves 358 - 22 - 12 = 324 for the chip; a very
    // narrow row gives 0, not a negative width.
    const int width = std::min(TagPainting::chipWidth(label), std::max(0, chipRoom));
    const QRectF chip(
        row.left(), row.center().y() - TagChipButton::kHeight / 2.0, width, TagChipButton::kHeight);
    TagPainting::paintChip(*painter, chip, label, color);
    if (checked) {
        const QPixmap mark = iconPixmap(u"check"_s,
                                        appliedTheme().colors.primary,
                                        kTagsSheetCheckSize,
                                        painter->device()->devicePixelRatioF());
        painter->drawPixmap(
            row.right() - kTagsSheetCheckSize, row.center().y() - kTagsSheetCheckSize / 2, mark);
    }
}

QSize TagsSheetDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

TagsSheet::TagsSheet(Options options, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(options.title, this))
    , m_list(new QListView(this))
    , m_model(new TagsSheetModel(options.all, this))
    , m_changed(std::move(options.onSelectionChanged))
{
    setObjectName(u"tagsSheet"_s);
    m_title->setObjectName(u"tagsSheetTitle"_s);
    setTextRole(m_title, TextRole::TitleLarge);
    // Only the ids of options.selected are used; the records handed back later come from
    // options.all.
    QSet<QString> ids;
    for (const Tag &tag : options.selected)
        ids.insert(tag.id);
    m_model->setSelectedIds(ids);
    m_list->setObjectName(u"tagsSheetList"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new TagsSheetDelegate(m_list));
    // Holds because the delegate gives each row kRowHeight; rows of differing height would need
    // this off.
    m_list->setUniformItemSizes(true);
    // Picks live in the model's check state, so the view's own selection is off; clicked is
    // emitted all the same.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    // No side margins, so a row takes taps over the full width; the title and the delegate each
    // inset themselves by kTagsSheetPadding.
    layout->setContentsMargins(0, kTagsSheetPadding, 0, kTagsSheetPadding);
    layout->setSpacing(8);
    m_title->setContentsMargins(kTagsSheetPadding, 0, kTagsSheetPadding, 0);
    layout->addWidget(m_title);
    layout->addWidget(m_list, 1);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        toggle(index.row());
    });
}

void TagsSheet::setTitle(const QString &title)
{
    m_title->setText(title);
}

void TagsSheet::toggle(int row)
{
    m_model->toggle(row);
    if (m_changed)
        m_changed(m_model->selected());
}

QSize TagsSheet::sizeHint() const
{
    // Three rows ask for 144 + 2 * 16 + 8 = 184 plus the title's height. Ten rows already pass the
    // cap of 500 (480 + 40), and the list scrolls. The 8 must match the layout's spacing.
    const int rows = m_model->rowCount() * TagsSheetDelegate::kRowHeight;
    const int wanted = 2 * kTagsSheetPadding + 8 + m_title->sizeHint().height() + rows;
    return {390, std::min(kMaxHeight, wanted)};
}

void showTagsSheet(QWidget *from, TagsSheet *sheet)
{
    openMobileBottomSheet(from, sheet, u"Tags Sheet"_s);
}

TagChipButton::TagChipButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"tagChipButton"_s);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TagChipButton::setTag(const Tag &tag)
{
    m_tag = tag;
    setText(tag.label);
    setAccessibleName(tag.label);
    // The size policy is fixed, so the layout must ask sizeHint() again for the new label;
    // update() covers a change of colour alone.
    updateGeometry();
    update();
}

QSize TagChipButton::sizeHint() const
{
    return {TagPainting::chipWidth(m_tag.label), kHeight};
}

void TagChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TagPainting::paintChip(painter, QRectF(rect()), m_tag.label, m_tag.color);
}

TagAddChipButton::TagAddChipButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"tagAddChip"_s);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TagAddChipButton::sizeHint() const
{
    // Uses the font and insets of paintEvent(), and the two must change together: a label 60 wide
    // gives 8 + 16 + 4 + 60 + 10 = 98.
    const QFontMetrics metrics(sizedFont(font(), 13, QFont::Medium));
    return {8 + kTagAddIconSize + 4 + metrics.horizontalAdvance(text()) + 10,
            TagChipButton::kHeight};
}

void TagAddChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &colors = appliedTheme().colors;
    // Half a pixel inwards, so that a thin line centred on this path is not cut off at the
    // widget's edge.
    paintDashedBorder(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), colors.outline, 1);
    const QPixmap plus =
        iconPixmap(u"add"_s, colors.onSurfaceVariant, kTagAddIconSize, devicePixelRatioF());
    painter.drawPixmap(8, (height() - kTagAddIconSize) / 2, plus);
    painter.setFont(sizedFont(font(), 13, QFont::Medium));
    painter.setPen(colors.onSurfaceVariant);
    painter.drawText(rect().adjusted(8 + kTagAddIconSize + 4, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

} // namespace dazz
