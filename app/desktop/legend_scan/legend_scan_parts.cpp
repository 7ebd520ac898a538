/*
 * Draws parts of the legend picture and builds the small shared widgets around them: a step bar,
 * headings, accent buttons and text with one bold piece. The picture widget turns fractions into
 * whole source pixels, fits that source to its own size, places it by alignment, and draws a row
 * band and boxes over it in the same painted rectangle. The pixel rectangle used for painting also
 * gives the preferred height, so layout and drawing agree on the proportions. The free functions
 * keep no state; they take colours and texts as they are when called.
 */
#include "desktop/legend_scan/legend_scan_parts.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "styles/legend_scan_colors.h"
#include "styles/style_properties.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Gives only a size, with its corner at zero; `aligned` places it. A 200x100 source in a 100x100
// area becomes 100x50 for Contain, 200x100 for Cover and 100x100 for Fill, which alone may distort
// the picture.
QRectF fitted(QSizeF source, QSizeF area, PictureFit fit)
{
    QSizeF size = source;
    switch (fit) {
    case PictureFit::Contain:
        size.scale(area, Qt::KeepAspectRatio);
        break;
    case PictureFit::Cover:
        size.scale(area, Qt::KeepAspectRatioByExpanding);
        break;
    case PictureFit::Fill:
        size = area;
        break;
    }
    return QRectF(QPointF(0, 0), size);
}

// An axis with no alignment flag is centred. The size may exceed `within`, and the offset then
// turns negative: a height of 400 in 240 starts at -80 when centred, 0 for top and -160 for
// bottom.
QRectF aligned(QSizeF size, const QRectF &within, Qt::Alignment alignment)
{
    double x = within.left() + (within.width() - size.width()) / 2;
    double y = within.top() + (within.height() - size.height()) / 2;
    if (alignment & Qt::AlignLeft)
        x = within.left();
    else if (alignment & Qt::AlignRight)
        x = within.right() - size.width();
    if (alignment & Qt::AlignTop)
        y = within.top();
    else if (alignment & Qt::AlignBottom)
        y = within.bottom() - size.height();
    return QRectF(QPointF(x, y), size);
}

} // namespace

LegendPicturePart::LegendPicturePart(
    LegendPicture picture, QRectF rect, PictureFit fit, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , m_picture(std::move(picture))
    , m_rect(rect)
    , m_fit(fit)
    , m_alignment(alignment)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void LegendPicturePart::setBand(std::optional<std::pair<double, double>> band)
{
    m_band = band;
    update();
}

void LegendPicturePart::setMarks(QList<QRectF> boxes, QColor color)
{
    // Setting the same boxes and colour again costs no repaint, so callers can repeat the call
    // freely.
    if (boxes == m_marks && color == m_markColor)
        return;
    m_marks = std::move(boxes);
    m_markColor = std::move(color);
    update();
}

void LegendPicturePart::setHeightLimit(int maximum)
{
    m_heightLimit = maximum;
    // The height now follows the width, so the vertical policy must stop expanding.
    // `updateGeometry` makes the layout ask for the new hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
}

// Each far edge is held at least one pixel past its near edge, so callers can divide by the size.
// With a width of 100, a `rect` from 0.5 to 0.5 gives 50 to 51, and one starting at 1.0 gives 99
// to 100. `toAlignedRect` then rounds outwards, so partly covered pixels are included. The inner
// `std::max` calls keep each clamp's upper bound from falling below its lower one.
QRect LegendPicturePart::sourceRect(QSize picture, const QRectF &rect)
{
    const double w = picture.width();
    const double h = picture.height();
    const double left = std::clamp(rect.left() * w, 0.0, std::max(0.0, w - 1));
    const double top = std::clamp(rect.top() * h, 0.0, std::max(0.0, h - 1));
    const double right = std::clamp(rect.right() * w, left + 1, std::max(left + 1, w));
    const double bottom = std::clamp(rect.bottom() * h, top + 1, std::max(top + 1, h));
    return QRectF(QPointF(left, top), QPointF(right, bottom)).toAlignedRect();
}

bool LegendPicturePart::hasHeightForWidth() const
{
    return m_heightLimit > 0;
}

int LegendPicturePart::heightForWidth(int width) const
{
    if (!m_picture.image)
        return 0;
    const QRect source = sourceRect(m_picture.image->size(), m_rect);
    // A 300x100 source at width 240 asks for 80, or for 60 when the limit is 60.
    const int height = source.width() > 0 ? width * source.height() / source.width() : 0;
    return m_heightLimit > 0 ? std::min(height, m_heightLimit) : height;
}

QSize LegendPicturePart::sizeHint() const
{
    if (m_heightLimit > 0)
        return {240, heightForWidth(240)};
    return {240, 240};
}

void LegendPicturePart::paintEvent(QPaintEvent *)
{
    if (!m_picture.image || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect source = sourceRect(m_picture.image->size(), m_rect);
    const QRectF area(QPointF(0, 0), QSizeF(size()));
    // a covering fit overflows the widget: the alignment decides which end stays
    const QRectF destination =
        aligned(fitted(source.size(), area.size(), m_fit).size(), area, m_alignment);
    const QRectF sourcePart(source);
    painter.setClipRect(area);
    painter.drawImage(destination, *m_picture.image, sourcePart);

    // Band fractions count from the top of the source part, so they are scaled by the painted
    // height. With a source 100 high painted 200 high from y 20, the scale is 2 and a band of 0.25
    // to 0.5 runs from 70 to 120. The shade covers what lies above and below it.
    if (m_band) {
        const double scale = destination.height() / sourcePart.height();
        const double bandTop =
            (m_band->first * source.height() - (sourcePart.top() - source.top())) * scale
            + destination.top();
        const double bandBottom =
            (m_band->second * source.height() - (sourcePart.top() - source.top())) * scale
            + destination.top();
        const QColor shade = LegendScanColors::current().bandShade;
        painter.fillRect(QRectF(QPointF(destination.left(), destination.top()),
                                QPointF(destination.right(), bandTop)),
                         shade);
        painter.fillRect(QRectF(QPointF(destination.left(), bandBottom),
                                QPointF(destination.right(), destination.bottom())),
                         shade);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the 2.5 pen width, which keeps the whole stroke inside the band.
        painter.drawRect(
            QRectF(QPointF(destination.left(), bandTop), QPointF(destination.right(), bandBottom))
                .adjusted(1.25, 1.25, -1.25, -1.25));
    }
    if (!m_marks.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_markColor, 2));
        painter.setBrush(Qt::NoBrush);
        for (const QRectF &box : m_marks) {
            // Boxes are fractions of the painted rectangle, not of the widget, so they stay on the
            // same picture detail when the fit leaves margins or overflows.
            const QRectF shown(destination.left() + box.left() * destination.width(),
                               destination.top() + box.top() * destination.height(),
                               box.width() * destination.width(),
                               box.height() * destination.height());
            painter.drawRect(shown.adjusted(1, 1, -1, -1));
        }
    }
}

QString legendBoldPart(const QString &text, const QString &part, const QColor &color)
{
    // An empty part would be found at 0 and yield an empty bold tag, so it counts as not found.
    const qsizetype at = part.isEmpty() ? -1 : text.indexOf(part);
    if (at < 0)
        return text.toHtmlEscaped();
    // The search runs on the raw text and the three pieces are escaped afterwards. Escaping first
    // could match inside an entity, such as "amp" in "&amp;".
    return text.left(at).toHtmlEscaped() + u"<b style=\"color:%1\">"_s.arg(color.name())
           + part.toHtmlEscaped() + u"</b>"_s + text.mid(at + part.size()).toHtmlEscaped();
}

QWidget *legendStepBar(QWidget *leading, const QList<QWidget *> &actions, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(u"legendStepBar"_s);
    setSurface(bar, u"legendStepBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    // Either the leading widget or an empty stretch takes the spare width, which pushes the
    // actions to the end of the row.
    if (leading)
        row->addWidget(leading, 1);
    else
        row->addStretch(1);
    for (QWidget *action : actions)
        row->addWidget(action);
    return bar;
}

QLabel *legendHeading(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    setTextRole(label, TextRole::LabelSmall);
    setFontWeight(label, 700);
    // Starting from the label's current font changes the letter spacing alone.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    if (color.isValid()) {
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, color);
        label->setPalette(colors);
    } else {
        setTone(label, Tone::Muted);
    }
    return label;
}

QPushButton *legendAccentButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    setButtonVariant(button, ButtonVariant::Text);
    QPalette colors = button->palette();
    colors.setColor(QPalette::ButtonText, LegendScanColors::current().accentText);
    button->setPalette(colors);
    return button;
}

} // namespace dazz
