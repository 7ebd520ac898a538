/*
 * Measures, fits and paints tag chips and colour marks, both for widgets here and for views that
 * paint tags themselves. Every chip label is measured and drawn in chipFont(), so the count from
 * fittedTagChipCount() matches what paintChipsLine() has room for. The widgets hold their tags and
 * leave most drawing to TagPainting, whose painters put the QPainter's state back when done.
 * Colours are looked up by the applied brightness at each paint, so a repaint is enough to follow
 * a theme switch. TagChip adds a remove button, whose place comes from removeRect() alone for
 * painting, cursor, click and tooltip.
 */
#include "widgets/tag_chips.h"

#include <cmath>

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "l10n/app_localizations.h"
#include "styles/icons.h"
#include "styles/tag_tones.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kRemoveGap = 3;
// the close icon is the label size plus 1
constexpr double kRemovePixels = TagChipSize::kLabelPixels + 1;

// Built from the application's font, not a widget's, so painters without a widget get the same
// widths.
QFont chipFont()
{
    return tagChipFont(QApplication::font());
}

int chipTextWidth(const QString &text)
{
    return tagTextWidth(QFontMetricsF(chipFont()), text);
}

Brightness brightness()
{
    return appliedTheme().colors.brightness;
}

} // namespace

QString tagColorName(const AppLocalizations &l10n, TagColor color)
{
    switch (color) {
    case TagColor::Gray:
        return l10n.tagColorGray();
    case TagColor::Yellow:
        return l10n.tagColorYellow();
    case TagColor::Orange:
        return l10n.tagColorOrange();
    case TagColor::Red:
        return l10n.tagColorRed();
    case TagColor::Pink:
        return l10n.tagColorPink();
    case TagColor::Purple:
        return l10n.tagColorPurple();
    case TagColor::Blue:
        return l10n.tagColorBlue();
    case TagColor::MarineBlue:
        return l10n.tagColorMarineBlue();
    case TagColor::LimeGreen:
        return l10n.tagColorLimeGreen();
    case TagColor::Green:
        return l10n.tagColorGreen();
    }
    // Reached only by a value outside the cases above, which is named as gray.
    return l10n.tagColorGray();
}

// An advance of 30.2 gives 32 and one of exactly 30 gives 31. The label's box is thus always wider
// than its text, and a chip at full width is not elided.
int tagTextWidth(const QFontMetricsF &metrics, const QString &text)
{
    return int(std::ceil(metrics.horizontalAdvance(text))) + 1;
}

QString tagMoreLabel(qsizetype count)
{
    return u"+"_s + QString::number(count);
}

// With chips costing 40, 45 and 45 (spacing included) and a reserve of 20, a width of 100 shows
// one: the second would need 85 + 20. A width of 130 shows all three, as the last chip needs no
// reserve.
qsizetype fittedTagChipCount(const QStringList &labels,
                             std::optional<double> maxWidth,
                             const std::function<int(const QString &)> &textWidth)
{
    const qsizetype count = labels.size();
    if (count == 0)
        return 0;
    // isfinite() also turns away NaN, which would make the comparison below false each time.
    if (!maxWidth || !std::isfinite(*maxWidth))
        return count;
    double sum = 0;
    qsizetype shown = count;
    for (qsizetype i = 0; i < count; ++i) {
        const double chip = textWidth(labels[i]) + 2 * TagChipSize::kSidePadding
                            + (i > 0 ? TagChipSize::kSpacing : 0);
        const qsizetype remaining = count - i - 1;
        const double reserve =
            remaining > 0 ? textWidth(tagMoreLabel(remaining)) + TagChipSize::kSpacing : 0;
        sum += chip;
        // Each chip passed so far was tested with its own reserve, so wherever the walk stops
        // there is room for the "+n" after it.
        if (sum + reserve > *maxWidth) {
            shown = i;
            break;
        }
    }
    // The first chip counts even if it is too wide; paintChipsLine() then shrinks it.
    return std::max<qsizetype>(shown, 1);
}

QString tagMarksAccessibleText(const QList<Tag> &tags)
{
    QStringList labels;
    for (const Tag &tag : tags)
        labels.append(tag.label);
    return labels.join(u", "_s);
}

namespace TagPainting {

int chipWidth(const QString &label)
{
    return chipTextWidth(label) + 2 * TagChipSize::kSidePadding;
}

// Sets its own font, pen and brush between save() and restore(), so a caller may paint chips in a
// row without setting them again.
void paintChip(QPainter &painter, const QRectF &rect, const QString &label, TagColor color)
{
    const TagTones tones = TagTones::of(color, brightness());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tones.background);
    painter.drawRoundedRect(rect, TagChipSize::kRadius, TagChipSize::kRadius);
    const QFont font = chipFont();
    painter.setFont(font);
    painter.setPen(tones.foreground);
    const QRectF text = rect.adjusted(TagChipSize::kSidePadding, 0, -TagChipSize::kSidePadding, 0);
    // A rectangle narrower than its two paddings would give a negative text width, so it is held
    // at 0.
    const QString shown =
        QFontMetricsF(font).elidedText(label, Qt::ElideRight, std::max(0.0, text.width()));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

// Works in two passes: the first adds up the full widths to find where the line starts, the second
// paints from there. The end of the used stretch is kept for the "+n" and its spacing.
int paintChipsLine(QPainter &painter, const QRect &rect, const QList<Tag> &tags, bool alignEnd)
{
    if (tags.isEmpty())
        return 0;
    QStringList labels;
    for (const Tag &tag : tags)
        labels.append(tag.label);
    const qsizetype shown = fittedTagChipCount(labels, rect.width(), chipTextWidth);
    const qsizetype more = tags.size() - shown;
    const QString moreText = more > 0 ? tagMoreLabel(more) : QString();
    const int moreWidth = more > 0 ? chipTextWidth(moreText) : 0;
    int wanted = (more > 0 ? moreWidth + TagChipSize::kSpacing : 0);
    for (qsizetype i = 0; i < shown; ++i)
        wanted += chipWidth(labels[i]) + (i > 0 ? TagChipSize::kSpacing : 0);
    // Only a first chip that is too wide makes `wanted` pass the width. With 100 pixels, a chip of
    // 120 and 20 for the "+n" and its spacing, 100 are used and the chip is cut to 80.
    const int used = std::min(wanted, rect.width());
    // QRect::right() is the last pixel inside, hence the 1: in a rectangle from 0, 200 wide, with
    // 150 used, x is 199 + 1 - 150 = 50.
    int x = alignEnd ? rect.right() + 1 - used : rect.left();
    const int chipsEnd = x + used - (more > 0 ? moreWidth + TagChipSize::kSpacing : 0);
    const int height = TagChipSize::kMinHeight;
    const int top = rect.top() + (rect.height() - height) / 2;
    for (qsizetype i = 0; i < shown; ++i) {
        if (i > 0)
            x += TagChipSize::kSpacing;
        // the last chip shrinks when the row lacks room
        const int width = std::min(chipWidth(labels[i]), chipsEnd - x);
        // A later chip with no room for text beyond its padding is left out; the first is painted
        // regardless.
        if (width <= 2 * TagChipSize::kSidePadding && i > 0)
            break;
        paintChip(painter, QRectF(x, top, width, height), labels[i], tags[i].color);
        x += width;
    }
    if (more > 0) {
        painter.save();
        painter.setFont(chipFont());
        painter.setPen(tagCountLabelColor(brightness()));
        painter.drawText(QRect(chipsEnd + TagChipSize::kSpacing, top, moreWidth, height),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         moreText);
        painter.restore();
    }
    return used;
}

// There is one gap fewer than marks: five tags with a `max` of 3, a size of 8 and a gap of 2 take
// 3 * 8 + 2 * 2 = 28. Zero or fewer marks take no width.
int marksWidth(qsizetype count, int max, double size, double gap)
{
    const qsizetype shown = std::min<qsizetype>(count, max);
    if (shown <= 0)
        return 0;
    return int(std::ceil(shown * size + (shown - 1) * gap));
}

void paintMarks(
    QPainter &painter, QPointF topLeft, const QList<Tag> &tags, int max, double size, double gap)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qsizetype shown = std::min<qsizetype>(tags.size(), max);
    for (qsizetype i = 0; i < shown; ++i) {
        painter.setBrush(TagTones::of(tags[i].color, brightness()).mark);
        painter.drawRoundedRect(
            QRectF(topLeft.x() + i * (size + gap), topLeft.y(), size, size), size / 4, size / 4);
    }
    painter.restore();
}

} // namespace TagPainting

TagChip::TagChip(QString label, TagColor color, QWidget *parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_color(color)
{
    setObjectName(u"tagChip"_s);
    // Reads the member, since the parameter has been moved from by now.
    setAccessibleName(m_label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // on hovering over the "×".
    setMouseTracking(true);
}

void TagChip::setRemoveAction(std::function<void()> remove, QString tooltip)
{
    m_remove = std::move(remove);
    m_removeTooltip = std::move(tooltip);
    // The size hint depends on whether there is an action, so the layout has to ask again.
    updateGeometry();
    update();
}

QRect TagChip::removeRect() const
{
    // An empty rectangle contains no point, so the mouse and tooltip handlers need no check of
    // their own for a missing action.
    if (!m_remove)
        return {};
    const int side = int(std::ceil(kRemovePixels));
    return {width() - TagChipSize::kSidePadding - side, (height() - side) / 2, side, side};
}

QSize TagChip::sizeHint() const
{
    int width = TagPainting::chipWidth(m_label);
    if (m_remove)
        width += kRemoveGap + int(std::ceil(kRemovePixels));
    return {width, TagChipSize::kMinHeight};
}

// Room for the paddings and an ellipsis, plus the button if there is one. A label shorter than the
// ellipsis keeps its smaller full width.
QSize TagChip::minimumSizeHint() const
{
    int width = 2 * TagChipSize::kSidePadding + chipTextWidth(u"…"_s);
    if (m_remove)
        width += kRemoveGap + int(std::ceil(kRemovePixels));
    return {std::min(width, sizeHint().width()), TagChipSize::kMinHeight};
}

void TagChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect remove = removeRect();
    // paintChip() takes a side padding off the right, so one is added back here. At the hinted
    // width this comes to exactly chipWidth(m_label), and the label is drawn whole.
    const int labelRight =
        m_remove ? remove.left() - kRemoveGap + TagChipSize::kSidePadding : width();
    // the fill spans the whole chip; the label stops before the "×"
    const TagTones tones = TagTones::of(m_color, brightness());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tones.background);
    painter.drawRoundedRect(QRectF(rect()), TagChipSize::kRadius, TagChipSize::kRadius);
    // Fills its part again in the same background; what it adds is the label, elided to stop
    // before the gap.
    TagPainting::paintChip(painter, QRectF(0, 0, labelRight, height()), m_label, m_color);
    if (m_remove) {
        const QPixmap cross =
            iconPixmap(u"close"_s, tones.foreground, remove.width(), devicePixelRatioF());
        painter.drawPixmap(remove.topLeft(), cross);
    }
}

void TagChip::mouseMoveEvent(QMouseEvent *event)
{
    const bool over = removeRect().contains(event->position().toPoint());
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TagChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && removeRect().contains(event->position().toPoint())) {
        // the action may delete this chip (the field is rebuilt)
        const auto remove = m_remove;
        event->accept();
        remove();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool TagChip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // The rectangle passed along makes Qt hide the tip once the pointer leaves the "×";
        // elsewhere on the chip an open tip is closed.
        if (removeRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), m_removeTooltip, this, removeRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

TagMarks::TagMarks(QList<Tag> tags, int max, double size, double gap, QWidget *parent)
    : QWidget(parent)
    , m_tags(std::move(tags))
    , m_max(max)
    , m_size(size)
    , m_gap(gap)
{
    setObjectName(u"tagMarks"_s);
    setAccessibleName(tagMarksAccessibleText(m_tags));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qsizetype TagMarks::markCount() const
{
    return std::min<qsizetype>(m_tags.size(), m_max);
}

// Without tags the widget asks for no room at all; otherwise the width comes from the same sum
// that paintMarks() steps through.
QSize TagMarks::sizeHint() const
{
    if (m_tags.isEmpty())
        return {0, 0};
    return {TagPainting::marksWidth(m_tags.size(), m_max, m_size, m_gap), int(std::ceil(m_size))};
}

void TagMarks::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TagPainting::paintMarks(painter, {0, 0}, m_tags, m_max, m_size, m_gap);
}

TagMark::TagMark(std::optional<TagColor> color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedSize(8, 8);
}

void TagMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TagTones::of(*m_color, brightness()).mark);
        painter.drawRoundedRect(QRectF(0, 0, 8, 8), 2, 2);
        return;
    }
    QPen pen(appliedTheme().colors.outline, 1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen's width, so the stroke's outer edge lies on the 8 x 8 square: 0.75
    // + 6.5 + 0.75.
    painter.drawRoundedRect(QRectF(0.75, 0.75, 6.5, 6.5), 2, 2);
}

TagChipsLine::TagChipsLine(QList<Tag> tags, bool alignEnd, QWidget *parent)
    : QWidget(parent)
    , m_tags(std::move(tags))
    , m_alignEnd(alignEnd)
{
    setObjectName(u"tagChipsLine"_s);
    setAccessibleName(tagMarksAccessibleText(m_tags));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Counts afresh from the present width, by the same call paintChipsLine() makes, so the two agree
// after a resize.
qsizetype TagChipsLine::shownCount() const
{
    QStringList labels;
    for (const Tag &tag : m_tags)
        labels.append(tag.label);
    return fittedTagChipCount(labels, width(), chipTextWidth);
}

// Asks for every chip at full width, with no "+n", as none is needed when all fit.
QSize TagChipsLine::sizeHint() const
{
    if (m_tags.isEmpty())
        return {0, 0};
    int width = 0;
    for (qsizetype i = 0; i < m_tags.size(); ++i)
        width += TagPainting::chipWidth(m_tags[i].label) + (i > 0 ? TagChipSize::kSpacing : 0);
    return {width, TagChipSize::kMinHeight};
}

// A width of 0 lets the layout squeeze the line freely; chips then give way to the "+n".
QSize TagChipsLine::minimumSizeHint() const
{
    return m_tags.isEmpty() ? QSize(0, 0) : QSize(0, TagChipSize::kMinHeight);
}

void TagChipsLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TagPainting::paintChipsLine(painter, rect(), m_tags, m_alignEnd);
}

} // namespace dazz
