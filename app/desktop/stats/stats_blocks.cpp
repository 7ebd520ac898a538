/*
 * Paints the basic statistics widgets (fills, cards, meters, segment bars, links and rules) and
 * builds the labels and HTML texts that go with them. Setters store what to show and ask for a
 * repaint; the paint events work out shapes from the current size, so a resize needs no extra
 * handling. Labels are styled through their own style sheets: setStatsTextMargins leaves the
 * margins on the label and the next setStatsTextStyle writes them out with colour and font. Text
 * put into HTML is escaped here, so callers pass it plain.
 */
#include "desktop/stats/stats_blocks.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariant>

#include "l10n/app_localizations.h"
#include "models/labels/status_localizations.h"
#include "services/statistics/stats_format.h"
#include "styles/icons.h"
#include "widgets/wrapped_text.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kCardPadding = 20;
// A link sets aside this width plus a gap of 4 for its chevron; the measuring and the painting
// below both count on it.
constexpr int kChevronSize = 18;
constexpr int kLinkPaddingV = 10;
constexpr int kLinkPaddingH = 2;
constexpr int kLinkTextSize = 13;

// Writes #AARRGGBB, so a translucent colour keeps its alpha, which name() without a format would
// drop. Black at alpha 128 becomes #80000000.
QString css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

// Family and other traits of `base` stay; only size and weight change.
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

// Without height-for-width the size hint is used and `width` plays no part.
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

// Only stores the margins as a property; nothing changes on screen until setStatsTextStyle builds
// the sheet.
void setStatsTextMargins(QLabel *label, const QMargins &margins)
{
    label->setProperty("statsMargins", QVariant::fromValue(margins));
}

// A label without stored margins gets zeros. CSS lists padding as top, right, bottom, left, while
// QMargins starts at the left: QMargins(0, 16, 0, 4) becomes "16px 0px 4px 0px". Each arg fills
// the lowest place number left, so the calls must stay in this order.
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

// Plain text is the default so that tags inside a name are shown as typed; labels fed with the
// HTML helpers must be switched to rich text by the caller.
QLabel *statsLabel(const QString &objectName, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    // with padding in its sheet a label would indent its text by half an "x" besides
    label->setIndent(0);
    return label;
}

QString statsBigNumberHtml(const QString &figure, const QString &label)
{
    QString html =
        u"<span style=\"font-size:32px; font-weight:700\">%1</span>"_s.arg(figure.toHtmlEscaped());
    if (!label.isEmpty())
        html += u"&nbsp;&nbsp;<span style=\"font-size:15px; font-weight:400\">%1</span>"_s.arg(
            label.toHtmlEscaped());
    return html;
}

// An empty list gives an empty string. The four values go in with one arg call, so a "%3" inside
// an amount or note stays as it is.
QString statsMoreLinesHtml(const StatsLook &look, const QList<StatsMoreLine> &lines)
{
    QStringList parts;
    for (const StatsMoreLine &line : lines) {
        parts.append(u"<span style=\"font-weight:600; color:%1\">%2</span> "
                     "<span style=\"color:%3\">%4</span>"_s.arg(css(look.text),
                                                                line.amount.toHtmlEscaped(),
                                                                css(look.mutedText),
                                                                line.note.toHtmlEscaped()));
    }
    return parts.join(u"<br>"_s);
}

// Sets only the spacing; colour, size and the padding itself appear with the first
// styleSubHeading.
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

void StatsCard::setLook(const StatsLook &look)
{
    if (look == m_look)
        return;
    m_look = look;
    update();
}

// Paints from back to front: shadows, surface, outline. The half-pixel inset centres the 1-px pen
// inside the pixel grid: on a card 200 wide the left edge lies at 0.5, so the stroke covers
// exactly 0 to 1 instead of blurring over two pixels.
void StatsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = statsRoundedPath(box, m_look.cardRadius);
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

// A radius of half the height makes the ends round. The clip is needed for short fills: on a meter
// 8 high, a fill 3 wide can round its corners by only 1.5 across and would stick out of the
// track's rounded end.
void StatsMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = height() / 2.0;
    painter.fillPath(statsRoundedPath(rect(), radius), m_track);
    const double fill = statsMeterFill(m_fraction, width());
    if (fill > 0) {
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

// The accessible name joins the spoken texts of segments with a count above 0, so counts 3, 0 and
// 2 are read as the first and the third.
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
    // The result is read by the index of m_segments below, so it must hold one entry per count in
    // the same order. The 2 is the gap between segments.
    const QList<StatsSegment> placed = statsSegments(counts, width(), 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the outer ends of the bar are rounded; the segments are plain rectangles cut by this
    // clip.
    painter.setClipPath(statsRoundedPath(rect(), m_radius));
    painter.setFont(statsFont(font(), 13, 500));
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (placed[i].width <= 0)
            continue;
        const QRectF box(placed[i].start, 0, placed[i].width, height());
        painter.fillRect(box, m_segments[i].fill);
        if (!m_segments[i].text.isEmpty()) {
            // The text is cut at the edge of its own segment. Intersecting keeps the rounded ends
            // in force, and the restore drops the narrower clip, which would otherwise hide the
            // next segments.
            painter.save();
            painter.setClipRect(box, Qt::IntersectClip);
            painter.setPen(m_segments[i].textColor);
            painter.drawText(box.adjusted(10, 0, 0, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             m_segments[i].text);
            painter.restore();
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

// Measuring and painting share this font; with different ones the text could wrap to more lines
// than the height allows.
QFont StatsHintLink::textFont() const
{
    return statsFont(font(), kLinkTextSize, 400);
}

// At width 200 the text gets 200 - 4 - 18 - 4 = 174. Text 16 high gives max(16, 18) + 20 = 38, as
// the chevron sets the least height, and text 32 high gives 52. The lower bound of 1 keeps the
// text width positive in very narrow layouts.
int StatsHintLink::heightForWidth(int width) const
{
    const int textWidth = std::max(1, width - 2 * kLinkPaddingH - kChevronSize - 4);
    const QRect bounds = wrappedTextRect(QFontMetrics(textFont()), textWidth, text());
    return std::max(bounds.height(), kChevronSize) + 2 * kLinkPaddingV;
}

// Adds back exactly what heightForWidth takes off, so at this width the text has room for one
// line.
QSize StatsHintLink::sizeHint() const
{
    const int width =
        QFontMetrics(textFont()).horizontalAdvance(text()) + 2 * kLinkPaddingH + kChevronSize + 4;
    return {width, heightForWidth(width)};
}

// Three chevrons wide, 54, which leaves 28 for text; the height is reckoned for that narrow
// wrapping.
QSize StatsHintLink::minimumSizeHint() const
{
    return {kChevronSize * 3, heightForWidth(kChevronSize * 3)};
}

// paintEvent asks underMouse() for the hover fill, so entering and leaving must cause a repaint.
// The event still goes on to the base class, which handles the clicks.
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
    // The text area below is as wide as the one in heightForWidth and must stay so: at width 200
    // the content is 196 wide, less 22 for chevron and gap, which is 174.
    const QRect content =
        rect().adjusted(kLinkPaddingH, kLinkPaddingV, -kLinkPaddingH, -kLinkPaddingV);
    painter.setFont(textFont());
    painter.setPen(m_look.link);
    painter.drawText(content.adjusted(0, 0, -kChevronSize - 4, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     text());
    // QRect::right() is the last pixel inside, hence the + 1: at width 200 it is 197, so the
    // chevron starts at 180 and ends flush at 197. The device pixel ratio lets the icon be
    // rendered for the screen's density.
    painter.drawPixmap(
        QPoint(content.right() - kChevronSize + 1, content.center().y() - kChevronSize / 2),
        iconPixmap(u"chevron_right"_s, m_look.link, kChevronSize, devicePixelRatioF()));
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

} // namespace dazz
