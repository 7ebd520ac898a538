/*
 * Draws a turning three-quarter arc as a sign of work in progress. A timer that runs between the
 * show and hide events advances the start angle and asks for a repaint; painting reads that angle
 * and looks up the colour afresh from the parent.
 */
#include "widgets/desktop_button_spinner.h"

#include <algorithm>

#include <QPainter>
#include <QPen>
#include <QTimer>

namespace dazz {

namespace {
constexpr int kStepDegrees = 30;
// Twelve steps of 30 degrees at 80 ms make a full turn in 960 ms.
constexpr int kStepMs = 80;
constexpr int kArcDegrees = 270;
} // namespace

DesktopButtonSpinner::DesktopButtonSpinner(QWidget *parent, int size)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_size(size)
{
    setObjectName(QStringLiteral("buttonSpinner"));
    setFixedSize(m_size, m_size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
}

QSize DesktopButtonSpinner::sizeHint() const
{
    return {m_size, m_size};
}

void DesktopButtonSpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

bool DesktopButtonSpinner::turning() const
{
    return m_timer->isActive();
}

void DesktopButtonSpinner::paintEvent(QPaintEvent *)
{
    // drawn in the text colour of the control it stands in, enabled or not
    const QWidget *host = parentWidget() ? parentWidget() : this;
    const QPalette::ColorGroup group = host->isEnabled() ? QPalette::Active : QPalette::Disabled;
    // The stroke grows with large sizes: 18 px gives max(2, 1) = 2, 48 px gives 4.
    const int stroke = std::max(kStroke, m_size / 10);
    QPen pen(m_color.value_or(host->palette().color(group, QPalette::ButtonText)), stroke);
    pen.setCapStyle(Qt::RoundCap);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // turns the arc clockwise.
    painter.drawArc(box, -m_angle * 16, kArcDegrees * 16);
}

void DesktopButtonSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void DesktopButtonSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace dazz
