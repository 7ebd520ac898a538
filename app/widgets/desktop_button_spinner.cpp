#include "widgets/desktop_button_spinner.h"

#include <QPainter>
#include <QPen>
#include <QTimer>

namespace dazz {

namespace {
constexpr int kStepDegrees = 30;
constexpr int kStepMs = 80;
constexpr int kArcDegrees = 270;
} // namespace

DesktopButtonSpinner::DesktopButtonSpinner(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("buttonSpinner"));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
}

QSize DesktopButtonSpinner::sizeHint() const
{
    return {kSize, kSize};
}

void DesktopButtonSpinner::paintEvent(QPaintEvent *)
{
    // drawn in the text colour of the control it stands in, enabled or not
    const QWidget *host = parentWidget() ? parentWidget() : this;
    const QPalette::ColorGroup group = host->isEnabled() ? QPalette::Active : QPalette::Disabled;
    QPen pen(host->palette().color(group, QPalette::ButtonText), kStroke);
    pen.setCapStyle(Qt::RoundCap);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(kStroke, kStroke, -kStroke, -kStroke);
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
