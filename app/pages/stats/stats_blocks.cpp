/*
 * Provides the building blocks of the statistics pages: helpers for label text, and small widgets
 * that paint cards, meters, bars and links or arrange rows and columns of text. A page passes data
 * and a StatsLook to a setter, the setter stores what is needed and asks for a repaint, and
 * paintEvent draws from that. Lists keep their child widgets while the number of entries stays the
 * same and rebuild them when it changes. Label margins are stored first and take effect with the
 * next style call.
 */
#include "pages/stats/stats_blocks.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariant>

#include "l10n/app_localizations.h"
#include "services/statistics/stats_format.h"
#include "styles/icons.h"
#include "utils/status_localizations.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kCardPadding = 20;
constexpr int kChevronSize = 18;
constexpr int kLinkPaddingV = 10;
constexpr int kLinkPaddingH = 2;
constexpr int kLinkTextSize = 13;
constexpr double kInfoTopGap = 14;

// Writes the alpha first, as #aarrggbb, so half-transparent black becomes #80000000 and
// translucent colours survive in style sheets and rich text.
QString css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

// Copies the base font, so the family stays while size and weight are replaced. The size is in
// pixels, not points.
QFont statsFont(const QFont &base, int pixelSize, int weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QPainterPath statsRoundedPath(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A widget that wraps has to be asked for its height at the given width, as its size hint holds
// for some other width; the rest answer with the size hint.
int statsHeightAt(const QWidget *widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                       : widget->sizeHint().height();
}

StatsFill::StatsFill(double radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{}

void StatsFill::setFill(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void StatsFill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(statsRoundedPath(rect(), m_radius), m_fill);
}

// Stores the margins without applying them; setStatsTextStyle turns them into padding, so this has
// to be called before it. A label without stored margins reads back zeros.
void setStatsTextMargins(QLabel *label, const QMargins &margins)
{
    label->setProperty("statsMargins", QVariant::fromValue(margins));
}

// CSS lists padding clockwise from the top, while QMargins takes left, top, right, bottom:
// QMargins(0, 16, 0, 4) becomes padding 16px 0px 4px 0px. Colour, font and padding go into one
// sheet because each call replaces the label's whole sheet.
void setStatsTextStyle(QLabel *label, const QColor &color, int pixelSize, int weight)
{
    const auto m = label->property("statsMargins").value<QMargins>();
    const QString sheet = u"color: %1; font-size: %2px; font-weight: %3; "
                          "padding: %4px %5px %6px %7px;"_s.arg(css(color))
                              .arg(pixelSize)
                              .arg(weight)
                              .arg(m.top())
                              .arg(m.right())
                              .arg(m.bottom())
                              .arg(m.left());
    // a style sheet repolishes the widget; setting an equal one on every render would cost that
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

QLabel *statsLabel(const QString &objectName, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(wrap);
    // Plain text shows markup characters in names as typed. Callers that set HTML have to switch
    // the label to RichText themselves.
    label->setTextFormat(Qt::PlainText);
    // with padding in its sheet a label would indent its text by half an "x" besides
    label->setIndent(0);
    return label;
}

// Both parts are escaped, and the non-breaking spaces keep the label's first word on the figure's
// line. The result is HTML, so the label showing it must not stay on the plain text that
// statsLabel sets.
QString statsBigNumberHtml(const QString &figure, const QString &label)
{
    QString html =
        u"<span style=\"font-size:32px; font-weight:700\">%1</span>"_s.arg(figure.toHtmlEscaped());
    if (!label.isEmpty())
        html += u"&nbsp;&nbsp;<span style=\"font-size:15px; font-weight:400\">%1</span>"_s.arg(
            label.toHtmlEscaped());
    return html;
}

QString statsMoreLinesHtml(const StatsLook &look, const QList<StatsMoreLine> &lines)
{
    QStringList parts;
    for (const StatsMoreLine &line : lines) {
        // All four values go in through one arg call, which fills the places in a single pass, so
        // a %1 inside a note is not replaced.
        parts.append(u"<span style=\"font-weight:600; color:%1\">%2</span> "
                     "<span style=\"color:%3\">%4</span>"_s.arg(css(look.text),
                                                                line.amount.toHtmlEscaped(),
                                                                css(look.mutedText),
                                                                line.note.toHtmlEscaped()));
    }
    return parts.join(u"<br>"_s);
}

// Sets the spacing alone: the 16 px above and 4 px below appear once styleSubHeading has been
// called.
QLabel *statsSubHeading(const QString &objectName, QWidget *parent)
{
    QLabel *label = statsLabel(objectName, parent);
    setStatsTextMargins(label, QMargins(0, 16, 0, 4));
    return label;
}

void styleSubHeading(QLabel *label, const StatsLook &look)
{
    setStatsTextStyle(label, look.text, 14, 600);
}

void styleNote(QLabel *label, const StatsLook &look)
{
    setStatsTextStyle(label, look.mutedText, 13);
}

StatsCard::StatsCard(QWidget *parent)
    : QWidget(parent)
    , m_body(new QVBoxLayout(this))
{
    m_body->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    m_body->setSpacing(0);
}

// Recolours the card itself; the labels in its body have to be styled on their own.
void StatsCard::setLook(const StatsLook &look)
{
    if (look == m_look)
        return;
    m_look = look;
    update();
}

void StatsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the 1 px outline, which is centred on the path, on whole
    // pixels: in a card 100 px wide the path runs from 0.5 to 99.5 and the line covers columns 0
    // and 99.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = statsRoundedPath(box, m_look.cardRadius);
    // Shadows come first so that the surface covers all but their shifted edges. They are drawn
    // inside this widget, which clips whatever an offset pushes past its border.
    for (const StatsShadow &shadow : m_look.cardShadows)
        painter.fillPath(statsRoundedPath(box.translated(shadow.offset), m_look.cardRadius),
                         shadow.color);
    painter.fillPath(path, m_look.surface);
    if (m_look.outline) {
        painter.setPen(QPen(*m_look.outline, 1));
        painter.drawPath(path);
    }
}

StatsMeter::StatsMeter(int height, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatsMeter::setMeter(double fraction, const QColor &fill, const QColor &track)
{
    m_fraction = fraction;
    m_fill = fill;
    m_track = track;
    update();
}

void StatsMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = height() / 2.0;
    painter.fillPath(statsRoundedPath(rect(), radius), m_track);
    const double fill = statsMeterFill(m_fraction, width());
    if (fill > 0) {
        // A fill narrower than its height gets tighter corners than the track and would stick out
        // at the rounded left end, for example 3 px of fill in a bar 8 px high; the clip cuts it
        // to the track's shape.
        painter.setClipPath(statsRoundedPath(rect(), radius));
        painter.fillPath(statsRoundedPath(QRectF(0, 0, fill, height()), radius), m_fill);
    }
}

StatsSegmentBar::StatsSegmentBar(int height, int radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The accessible name joins the spoken texts of the segments with a count above zero, so empty
// ones are not read out.
void StatsSegmentBar::setSegments(QList<Segment> segments)
{
    m_segments = std::move(segments);
    QStringList spoken;
    for (const Segment &segment : m_segments) {
        if (segment.count > 0)
            spoken.append(segment.spoken);
    }
    setAccessibleName(spoken.join(u", "_s));
    update();
}

void StatsSegmentBar::paintEvent(QPaintEvent *)
{
    QList<int> counts;
    for (const Segment &segment : m_segments)
        counts.append(segment.count);
    // The loop below needs one entry per segment in the same order, as it indexes both lists; an
    // entry without width is not drawn.
    const QList<StatsSegment> placed = statsSegments(counts, width(), 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip rounds the outer corners of the bar while the segments stay plain rectangles.
    painter.setClipPath(statsRoundedPath(rect(), m_radius));
    painter.setFont(statsFont(font(), 13, 500));
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (placed[i].width <= 0)
            continue;
        const QRectF box(placed[i].start, 0, placed[i].width, height());
        painter.fillRect(box, m_segments[i].fill);
        if (!m_segments[i].text.isEmpty()) {
            painter.save();
            // Intersecting keeps the rounded clip in force while a text too long for its segment
            // is cut at the segment's edge; restoring the painter lifts it for the next segment.
            painter.setClipRect(box, Qt::IntersectClip);
            painter.setPen(m_segments[i].textColor);
            painter.drawText(box.adjusted(10, 0, 0, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             m_segments[i].text);
            painter.restore();
        }
    }
}

StatsBarsChart::StatsBarsChart(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(int(kStatsChartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The stored lists run parallel to the buckets, and paintEvent relies on that. A bar that shows no
// value gets an empty figure, and valueText is not called for it. The texts are stored ready made,
// so a change of language needs a new call.
void StatsBarsChart::setBars(const StatsLook &look,
                             const QList<StatsBucket> &buckets,
                             const StatsFormat &format,
                             const ValueText &valueText,
                             const QString &title,
                             const LocalDateTime &now)
{
    m_look = look;
    m_specs = statsBarSpecs(buckets, format.highlightOf(buckets, now), now);
    m_figures.clear();
    m_labels.clear();
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        m_figures.append(m_specs[i].showsValue ? valueText(buckets[i].value) : QString());
        m_labels.append(format.bucketLabel(buckets[i]));
    }
    setAccessibleName(title);
    update();
}

void StatsBarsChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> barSlots = statsBarSlots(m_specs.size(), width());
    constexpr double kTextBox = 14;
    // The labels take the lowest 14 px and the bars stand 4 px above them: in a chart 160 px high
    // the baseline would be at 142.
    const double baseline = kStatsChartHeight - kTextBox - 4;
    const QFont labelFont = statsFont(font(), 11, 400);
    const QFont figureFont = statsFont(font(), 11, 500);
    for (qsizetype i = 0; i < m_specs.size(); ++i) {
        const StatsBarSpec &spec = m_specs[i];
        const QRectF bar = statsBarRect(barSlots[i], spec.height, baseline);
        QColor color = m_look.chartSoft;
        if (spec.tone == StatsBarTone::Track)
            color = m_look.track;
        else if (spec.tone == StatsBarTone::Strong)
            color = m_look.chartStrong;
        // rounder at the top than at the foot
        QPainterPath path;
        // Half the height caps both curves, so they cannot cross on a low bar: a height of 2 gives
        // 1 and 1, a height of 20 gives 4 and 2.
        const double top = std::min(4.0, bar.height() / 2);
        const double foot = std::min(2.0, bar.height() / 2);
        path.moveTo(bar.left(), bar.bottom() - foot);
        path.lineTo(bar.left(), bar.top() + top);
        path.quadTo(bar.topLeft(), QPointF(bar.left() + top, bar.top()));
        path.lineTo(bar.right() - top, bar.top());
        path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + top));
        path.lineTo(bar.right(), bar.bottom() - foot);
        path.quadTo(bar.bottomRight(), QPointF(bar.right() - foot, bar.bottom()));
        path.lineTo(bar.left() + foot, bar.bottom());
        path.quadTo(bar.bottomLeft(), QPointF(bar.left(), bar.bottom() - foot));
        painter.fillPath(path, color);
        const double centre = barSlots[i].center().x();
        painter.setPen(m_look.mutedText);
        painter.setFont(labelFont);
        painter.drawText(QRectF(centre - kStatsBarFigureWidth / 2,
                                kStatsChartHeight - kTextBox,
                                kStatsBarFigureWidth,
                                kTextBox),
                         Qt::AlignCenter | Qt::TextSingleLine,
                         m_labels[i]);
        if (!m_figures[i].isEmpty()) {
            painter.setPen(m_look.text);
            painter.setFont(figureFont);
            painter.drawText(QRectF(centre - kStatsBarFigureWidth / 2,
                                    bar.top() - 4 - kTextBox,
                                    kStatsBarFigureWidth,
                                    kTextBox),
                             Qt::AlignCenter | Qt::TextSingleLine,
                             m_figures[i]);
        }
    }
}

StatsHintLink::StatsHintLink(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StatsHintLink::setLook(const StatsLook &look)
{
    m_look = look;
    update();
}

QFont StatsHintLink::textFont() const
{
    return statsFont(font(), kLinkTextSize, 400);
}

// The text gets what is left after the side padding, the chevron and a 4 px gap: a width of 226
// leaves 200. The chevron's 18 px plus 20 px of padding make 38 the least height. paintEvent has
// to leave out the same 26 px, or the text would wrap differently from what was measured.
int StatsHintLink::heightForWidth(int width) const
{
    const int textWidth = std::max(1, width - 2 * kLinkPaddingH - kChevronSize - 4);
    const QRect bounds =
        QFontMetrics(textFont())
            .boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text());
    return std::max(bounds.height(), kChevronSize) + 2 * kLinkPaddingV;
}

// Adds the same 26 px that heightForWidth takes off, which leaves exactly the text's own width, so
// at this size it need not wrap.
QSize StatsHintLink::sizeHint() const
{
    const int width =
        QFontMetrics(textFont()).horizontalAdvance(text()) + 2 * kLinkPaddingH + kChevronSize + 4;
    return {width, heightForWidth(width)};
}

QSize StatsHintLink::minimumSizeHint() const
{
    return {kChevronSize * 3, heightForWidth(kChevronSize * 3)};
}

// paintEvent takes the hover tint from underMouse, so entering and leaving have to ask for a
// repaint. The event still goes on to the base class, which handles the clicks.
bool StatsHintLink::event(QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        update();
    return QAbstractButton::event(event);
}

void StatsHintLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        QColor hover = m_look.link;
        hover.setAlphaF(0.08);
        painter.fillPath(statsRoundedPath(rect(), 6), hover);
    }
    const QRect content =
        rect().adjusted(kLinkPaddingH, kLinkPaddingV, -kLinkPaddingH, -kLinkPaddingV);
    painter.setFont(textFont());
    painter.setPen(m_look.link);
    painter.drawText(content.adjusted(0, 0, -kChevronSize - 4, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     text());
    // QRect::right() is the last pixel inside, hence the + 1: at a width of 100 the content ends
    // at pixel 97 and the chevron fills 80 to 97.
    painter.drawPixmap(
        QPoint(content.right() - kChevronSize + 1, content.center().y() - kChevronSize / 2),
        iconPixmap(u"chevron_right"_s, m_look.link, kChevronSize, devicePixelRatioF()));
}

StatsElidedText::StatsElidedText(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The accessible name carries the full text, also when the painted one is cut off. updateGeometry
// tells the layout that the size hint has changed.
void StatsElidedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StatsElidedText::setStyle(const QColor &color, int pixelSize, int weight)
{
    m_color = color;
    setFont(statsFont(font(), pixelSize, weight));
    update();
}

QSize StatsElidedText::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

// Zero width lets a layout squeeze the text below its natural width; paintEvent then cuts it with
// an ellipsis.
QSize StatsElidedText::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).height()};
}

void StatsElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

StatsInfoList::StatsInfoList(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// With the same number of entries the columns stay and their contents are updated; otherwise the
// boxes are deleted together with their labels, and pointers taken from columns() before are
// stale.
void StatsInfoList::setEntries(const StatsLook &look, const QList<StatsInfoEntry> &entries)
{
    m_look = look;
    if (entries.size() != m_columns.size()) {
        for (const Column &column : m_columns)
            delete column.box;
        m_columns.clear();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            auto *box = new QWidget(this);
            box->setObjectName(u"infoColumn%1"_s.arg(i));
            auto *layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            Column column{box,
                          statsLabel(u"infoLabel"_s, box),
                          statsLabel(u"infoValue"_s, box),
                          statsLabel(u"infoCaption"_s, box),
                          statsLabel(u"infoMore"_s, box)};
            setStatsTextMargins(column.value, QMargins(0, 4, 0, 0));
            setStatsTextMargins(column.caption, QMargins(0, 2, 0, 0));
            // These lines are HTML with their own colours, so the plain text format set by
            // statsLabel has to go.
            column.more->setTextFormat(Qt::RichText);
            for (QLabel *label : {column.label, column.value, column.caption, column.more})
                layout->addWidget(label);
            layout->addStretch(1);
            // No layout manages these boxes, and a child made under a visible parent stays hidden
            // until it is shown.
            box->show();
            m_columns.append(column);
        }
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const StatsInfoEntry &entry = entries[i];
        const Column &column = m_columns[i];
        column.label->setText(entry.label);
        setStatsTextStyle(column.label, look.mutedText, 13);
        column.value->setText(entry.value);
        setStatsTextStyle(column.value, look.text, 14, 600);
        column.caption->setText(entry.caption.value_or(QString()));
        column.caption->setVisible(entry.caption.has_value());
        setStatsTextStyle(column.caption, look.mutedText, 13);
        column.more->setText(statsMoreLinesHtml(look, entry.more));
        column.more->setVisible(!entry.more.isEmpty());
        setStatsTextStyle(column.more, look.text, 13);
    }
    setVisible(!entries.isEmpty());
    updateGeometry();
    // New texts can change the heights without a resize of the list, so the boxes are placed here
    // as well as in resizeEvent.
    place();
    update();
}

QList<QWidget *> StatsInfoList::columns() const
{
    QList<QWidget *> boxes;
    for (const Column &column : m_columns)
        boxes.append(column.box);
    return boxes;
}

// The tallest column decides. Unless the list is plain, 15 px come on top, 1 for the rule and 14
// for the gap, so columns of 52 and 70 px give 85. Widths are cut to whole pixels just as in
// place(), which keeps measured and placed heights the same.
int StatsInfoList::heightForWidth(int width) const
{
    if (m_columns.isEmpty())
        return 0;
    const QList<QRectF> rects = statsInfoColumns(m_columns.size(), width, m_plain ? 1 : 3);
    int height = 0;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        height = std::max(height,
                          m_columns[i].box->layout()->totalHeightForWidth(int(rects[i].width())));
    return (m_plain ? 0 : int(kInfoTopGap) + 1) + height;
}

QSize StatsInfoList::sizeHint() const
{
    return {300, heightForWidth(300)};
}

void StatsInfoList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// The boxes share one top edge, and each gets the height its text needs at its width.
void StatsInfoList::place()
{
    const QList<QRectF> rects = statsInfoColumns(m_columns.size(), width(), m_plain ? 1 : 3);
    const int top = m_plain ? 0 : int(kInfoTopGap) + 1;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const int w = int(rects[i].width());
        const int h = m_columns[i].box->layout()->totalHeightForWidth(w);
        m_columns[i].box->setGeometry(int(rects[i].x()), top, w, h);
    }
}

void StatsInfoList::paintEvent(QPaintEvent *)
{
    if (m_plain)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), m_look.line);
}

StatsRule::StatsRule(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatsRule::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void StatsRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}

StatsShareList::StatsShareList(QWidget *parent)
    : QWidget(parent)
    , m_title(statsSubHeading(u"shareTitle"_s, this))
    , m_rowsLayout(new QVBoxLayout)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // The rows have a layout of their own, so statsMeterRows can insert from index 0 without
    // getting ahead of the title.
    layout->addLayout(m_rowsLayout);
}

// Bars are relative to the largest entry: 12, 6 and 3 kits fill 1, 0.5 and 0.25 of the meter. If
// no entry has kits the fraction is 0, which avoids a division by zero. The entries are shown in
// the order given.
void StatsShareList::setList(const StatsLook &look,
                             const QString &title,
                             const QList<StatsShareEntry> &entries,
                             const QColor &color,
                             const StatsFormat &format)
{
    m_title->setText(title);
    styleSubHeading(m_title, look);
    m_rows =
        statsMeterRows(this, m_rowsLayout, m_rows, entries.size(), {5, 4, 5, false}, u"shareRow"_s);
    int max = 0;
    for (const StatsShareEntry &entry : entries)
        max = std::max(max, entry.kits);
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_rows[i]->setRow(look,
                          entries[i].name,
                          format.number(qint64(entries[i].kits)),
                          max > 0 ? double(entries[i].kits) / max : 0,
                          color);
}

// The name has the stretch and can shrink to nothing, so a long one is cut while the figure keeps
// its width. Whether the note shows is settled here by the shape; setRow changes its text and
// style but not its visibility.
StatsMeterRow::StatsMeterRow(Shape shape, QWidget *parent)
    : QWidget(parent)
    , m_name(new StatsElidedText(this))
    , m_figure(statsLabel(u"rowFigure"_s, this, false))
    , m_meter(new StatsMeter(shape.meter, this))
    , m_note(statsLabel(u"rowNote"_s, this, false))
{
    m_name->setObjectName(u"rowName"_s);
    m_figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, shape.margin, 0, shape.margin);
    column->setSpacing(shape.spacing);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(m_name, 1);
    first->addWidget(m_figure);
    auto *second = new QHBoxLayout;
    second->setSpacing(10);
    second->addWidget(m_meter, 1);
    second->addWidget(m_note);
    m_note->setVisible(shape.note);
    column->addLayout(first);
    column->addLayout(second);
}

void StatsMeterRow::setRow(const StatsLook &look,
                           const QString &name,
                           const QString &figure,
                           double fraction,
                           const QColor &color,
                           const QString &note)
{
    m_name->setText(name);
    m_name->setStyle(look.text, 14);
    m_figure->setText(figure);
    setStatsTextStyle(m_figure, look.text, 14, 500);
    m_meter->setMeter(fraction, color, look.track);
    m_note->setText(note);
    setStatsTextStyle(m_note, look.mutedText, 13);
}

// Hands back the same rows when the count fits, without applying shape or name again. Otherwise
// the old rows are deleted at once and new ones made, so the caller has to replace its own list
// with the returned one. New rows go in from index 0, ahead of anything else in the layout.
QList<StatsMeterRow *> statsMeterRows(QWidget *parent,
                                      QVBoxLayout *layout,
                                      QList<StatsMeterRow *> rows,
                                      qsizetype count,
                                      StatsMeterRow::Shape shape,
                                      const QString &objectName)
{
    if (rows.size() == count)
        return rows;
    qDeleteAll(rows);
    rows.clear();
    for (qsizetype i = 0; i < count; ++i) {
        auto *row = new StatsMeterRow(shape, parent);
        row->setObjectName(objectName);
        layout->insertWidget(int(i), row);
        rows.append(row);
    }
    return rows;
}

StatsLegend::StatsLegend(QWidget *parent)
    : QWidget(parent)
    , m_flow(new FlowLayout(18, 6, this))
{
    m_flow->setLineAlignment(Qt::AlignVCenter);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Swatches and labels are rebuilt when the number of items changes; deleting an item also takes it
// out of the flow layout.
void StatsLegend::setItems(const StatsLook &look, const QList<Item> &items)
{
    if (items.size() != m_items.size()) {
        for (QWidget *item : std::as_const(m_items))
            delete item;
        m_items.clear();
        m_labels.clear();
        for (qsizetype i = 0; i < items.size(); ++i) {
            auto *item = new QWidget(this);
            auto *row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            auto *swatch = new StatsFill(3, item);
            swatch->setFixedSize(10, 10);
            row->addWidget(swatch);
            QLabel *label = statsLabel(u"legendItem"_s, item, false);
            label->setTextFormat(Qt::RichText);
            row->addWidget(label);
            m_flow->addWidget(item);
            m_items.append(item);
            m_labels.append(label);
        }
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Relies on the swatch being the first widget put into the row; with another order the
        // cast would be wrong.
        static_cast<StatsFill *>(m_items[i]->layout()->itemAt(0)->widget())
            ->setFill(items[i].color);
        m_labels[i]->setText(u"%1&nbsp;&nbsp;<span style=\"font-weight:500\">%2</span>"_s.arg(
            items[i].name.toHtmlEscaped(), items[i].count.toHtmlEscaped()));
        // The label's text is HTML, so the plain form is kept here, where texts() reads it back.
        m_labels[i]->setAccessibleName(items[i].name + u' ' + items[i].count);
        setStatsTextStyle(m_labels[i], look.text, 13);
    }
}

QStringList StatsLegend::texts() const
{
    QStringList texts;
    for (const QLabel *label : m_labels)
        texts.append(label->accessibleName());
    return texts;
}

// A name that is missing or nothing but blanks gives way to the title of the kit's status.
QString statsKitName(const Project &kit, const AppLocalizations &l10n)
{
    const QString name = kit.projectName().value_or(QString()).trimmed();
    return name.isEmpty() ? LocalizedProjectStatus::localizedTitle(kit.status(), l10n) : name;
}

void styleSectionTitle(QLabel *label, const StatsLook &look)
{
    setStatsTextStyle(label, look.text, 16, 600);
}

} // namespace dazz
