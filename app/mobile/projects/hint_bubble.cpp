/*
 * Lays a hint card over its parent widget and paints the card, its pointer and both texts by hand,
 * leaving only the button to a child widget. The measuring is shared: heightForWidth() gives
 * place() its height, and paintEvent() steps down by the same paddings and text heights, so a
 * change to one needs the other. setTexts() comes before place(), because the height is taken from
 * the texts held at that moment.
 */
#include "mobile/projects/hint_bubble.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "styles/app_theme.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/wrapped_text.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kPadding = 14;
constexpr int kGap = 4;
constexpr int kButtonHeight = 32;
constexpr int kRadius = 12;

// dark in either theme: the light theme's ink, the dark theme's highest surface
QColor cardColour(const ColorScheme &c)
{
    return c.brightness == Brightness::Light ? c.onSurface : c.surfaceContainerHighest;
}

QColor inkColour(const ColorScheme &c)
{
    // Tests the brightness just as cardColour() does, so the two always come as a pair with light
    // ink on a dark card.
    return c.brightness == Brightness::Light ? c.surface : c.onSurface;
}

} // namespace

HintBubble::HintBubble(int pointerFromRight, QWidget *parent)
    : QWidget(parent)
    , m_pointerFromRight(pointerFromRight)
    , m_gotIt(new QPushButton(this))
{
    setObjectName(u"hintBubble"_s);
    m_gotIt->setObjectName(u"hintGotIt"_s);
    setButtonVariant(m_gotIt, ButtonVariant::Text);
    m_gotIt->setFixedHeight(kButtonHeight);
    m_gotIt->setCursor(Qt::PointingHandCursor);
    connect(m_gotIt, &QPushButton::clicked, this, &HintBubble::gotIt);
}

void HintBubble::setTexts(const QString &title, const QString &text, const QString &gotIt)
{
    m_title = title;
    m_text = text;
    m_gotIt->setText(gotIt);
    setAccessibleName(title);
    setAccessibleDescription(text);
    m_gotIt->adjustSize();
    // This only informs a layout; a bubble stood by place() keeps its old height until place()
    // runs again.
    updateGeometry();
    update();
}

void HintBubble::place(int top, int right)
{
    const QWidget *area = parentWidget();
    if (!area)
        return;
    // Keeps `right` free on both sides when the parent is narrow: a parent 390 wide with right 16
    // gives min(300, 358) = 300 at x 74, one 300 wide gives 268 at x 16.
    const int width = std::min(kMaxWidth, area->width() - 2 * right);
    setGeometry(area->width() - right - width, top, width, heightForWidth(width));
    raise();
}

QFont HintBubble::titleFont() const
{
    QFont font = this->font();
    font.setPixelSize(appliedTheme().text.titleSmall.pixelSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont HintBubble::textFont() const
{
    QFont font = this->font();
    font.setPixelSize(appliedTheme().text.bodySmall.pixelSize);
    return font;
}

int HintBubble::titleHeight(int width) const
{
    return wrappedTextRect(QFontMetrics(titleFont()), width - 2 * kPadding, m_title).height();
}

int HintBubble::textHeight(int width) const
{
    return wrappedTextRect(QFontMetrics(textFont()), width - 2 * kPadding, m_text).height();
}

int HintBubble::heightForWidth(int width) const
{
    // The fixed parts come to 8 + 14 + 4 + 4 + 32 + 7 = 69, so a title 18 high and a text 32 high
    // make 119.
    return kPointerHeight + kPadding + titleHeight(width) + kGap + textHeight(width) + kGap
           + kButtonHeight + kPadding / 2;
}

QSize HintBubble::sizeHint() const
{
    return {kMaxWidth, heightForWidth(kMaxWidth)};
}

void HintBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A short label still gets a button 64 wide. It is placed from the right and bottom edges, so
    // it stays below the texts however many lines they wrap to.
    const int buttonWidth = std::max(m_gotIt->sizeHint().width(), 64);
    m_gotIt->setGeometry(width() - kPadding / 2 - buttonWidth,
                         height() - kPadding / 2 - kButtonHeight,
                         buttonWidth,
                         kButtonHeight);
}

void HintBubble::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = appliedTheme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0, kPointerHeight, width(), height() - kPointerHeight);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    // the pointer stands outside the card, its tip over the thing it means
    const double tip = width() - m_pointerFromRight;
    QPainterPath pointer;
    // The base lies half a pixel inside the card so that united() makes one outline without a
    // seam. With width 300 and 20 from the right, the tip is at 280 and the base runs from 272 to
    // 288.
    pointer.moveTo(tip - kPointerHeight, kPointerHeight + 0.5);
    pointer.lineTo(tip, 0);
    pointer.lineTo(tip + kPointerHeight, kPointerHeight + 0.5);
    pointer.closeSubpath();
    shape = shape.united(pointer);
    painter.fillPath(shape, cardColour(colors));
    // on a dark page the card needs its edge
    if (colors.brightness == Brightness::Dark) {
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.drawPath(shape.translated(0.5, 0.5));
    }

    const QColor ink = inkColour(colors);
    const int textWidth = width() - 2 * kPadding;
    int y = kPointerHeight + kPadding;
    painter.setPen(ink);
    painter.setFont(titleFont());
    const int titleH = titleHeight(width());
    painter.drawText(QRect(kPadding, y, textWidth, titleH), Qt::TextWordWrap, m_title);
    y += titleH + kGap;
    QColor softer = ink;
    softer.setAlphaF(0.85F);
    painter.setPen(softer);
    painter.setFont(textFont());
    painter.drawText(QRect(kPadding, y, textWidth, textHeight(width())), Qt::TextWordWrap, m_text);
}

} // namespace dazz
