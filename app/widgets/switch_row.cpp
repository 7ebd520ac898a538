/*
 * Draws a labelled switch whose look depends on one number, m_position, from 0 (off) to 1 (on). A
 * user's toggle reaches nextCheckState(), which starts m_slide; each animation step stores the new
 * position and repaints. A state set by code goes through checkStateSet() instead, which stops the
 * slide and jumps to the end. Colours, outline and thumb are all mixed from the position, so a
 * half-done slide is painted like any other state.
 */
#include "widgets/switch_row.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "styles/app_theme.h"
#include "styles/theme_applier.h"

namespace dazz {
namespace {

constexpr int kSwitchTrackWidth = 52;
constexpr int kSwitchTrackHeight = 32;
constexpr int kSwitchTextGap = 16;
constexpr int kSwitchRowPadding = 6;

QColor switchColorOr(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

// Moves each channel, alpha included, the same fraction of the way: 0 gives `from`, 1 gives `to`.
// `amount` must stay within 0 to 1.
QColor switchColorMix(const QColor &from, const QColor &to, double amount)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * amount));
}

} // namespace

SwitchRow::SwitchRow(QWidget *parent)
    : QAbstractButton(parent)
    , m_slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_slide->setDuration(150);
    // This curve does not overshoot, which keeps m_position within 0 to 1 for the colour mixing
    // and the outline's alpha.
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toDouble();
        update();
    });
}

QSize SwitchRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + kSwitchTextGap + kSwitchTrackWidth,
            std::max(kSwitchTrackHeight, metrics.height()) + 2 * kSwitchRowPadding};
}

// Leaves the words 40 pixels, 108 in all with gap and track; longer text is elided when painted.
QSize SwitchRow::minimumSizeHint() const
{
    return {kSwitchTrackWidth + kSwitchTextGap + 40, sizeHint().height()};
}

// In a row 300 wide and 44 high the track starts at x 246, y 6.
QRect SwitchRow::trackRect() const
{
    return {width() - kSwitchTrackWidth - 2,
            (height() - kSwitchTrackHeight) / 2,
            kSwitchTrackWidth,
            kSwitchTrackHeight};
}

void SwitchRow::checkStateSet()
{
    QAbstractButton::checkStateSet();
    // set from outside (a render): no slide
    m_slide->stop();
    m_position = isChecked() ? 1 : 0;
    update();
}

// Qt does not call checkStateSet() for a change made in here, so the jump there cannot cut the
// slide short.
void SwitchRow::nextCheckState()
{
    QAbstractButton::nextCheckState();
    slideTo(isChecked());
}

void SwitchRow::slideTo(bool on)
{
    m_slide->stop();
    // Starting from the present position lets a toggle in mid-slide turn back without a jump: at
    // 0.6 it runs from 0.6 to 0.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(on ? 1.0 : 0.0);
    m_slide->start();
}

void SwitchRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() takes the same path as the mouse, so the signals and the slide come with it.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SwitchRow::paintEvent(QPaintEvent *)
{
    const ColorScheme &c = appliedTheme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.38);

    const QRect track = trackRect();
    const QRect words(0, 0, track.left() - kSwitchTextGap, height());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(words,
                     Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, words.width()));

    const QColor offTrack = switchColorOr(c.surfaceContainerHighest, c.surface);
    const QColor offLine = switchColorOr(c.outline, c.onSurface);
    // Drawn one pixel in, so the outer half of the 2-pixel outline stays inside the track; this
    // leaves 50 x 30.
    const QRectF trackF = QRectF(track).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(trackF, trackF.height() / 2, trackF.height() / 2);
    painter.fillPath(shape, switchColorMix(offTrack, c.primary, m_position));
    if (m_position < 1) {
        QColor line = offLine;
        // The outline fades as the fill takes over: at position 0.25 its alpha is 0.75.
        line.setAlphaF(float(1 - m_position));
        painter.setPen(QPen(line, 2));
        painter.drawPath(shape);
    }

    // the thumb grows from 16 to 24 as it slides to the on side
    const double diameter = 16 + 8 * m_position;
    // The thumb's centre stops half a track height from either end, a travel of 20 pixels; halfway
    // it has moved 10 and is 20 across.
    const double left = trackF.left() + trackF.height() / 2;
    const double right = trackF.right() - trackF.height() / 2;
    const QPointF centre(left + (right - left) * m_position, trackF.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(switchColorMix(offLine, c.onPrimary, m_position));
    painter.drawEllipse(centre, diameter / 2, diameter / 2);

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(c.primary, 2));
        painter.drawRoundedRect(QRectF(track).adjusted(-3, -3, 3, 3),
                                (track.height() + 6) / 2.0,
                                (track.height() + 6) / 2.0);
    }
}

} // namespace dazz
