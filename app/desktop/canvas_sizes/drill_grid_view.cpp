/*
 * Shows one drill grid from its source, or a broken-image icon if the source failed, or a turning
 * ring while there is neither. The source is asked again at every paint, and the same answer
 * starts or stops the clock that drives the ring.
 */
#include "desktop/canvas_sizes/drill_grid_view.h"

#include <QPainter>
#include <QPixmap>

#include "desktop/canvas_sizes/drill_grid_painter.h"
#include "desktop/canvas_sizes/drill_tiles.h"
#include "desktop/canvas_sizes/frame_clock.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "styles/icons.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kSpinnerSide = 24;
constexpr double kSpinnerStroke = 2.5;
constexpr int kBrokenIconSide = 32;
constexpr int kSpinnerTurnMs = 1100;

} // namespace

DrillGridView::DrillGridView(DrillSource source, QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_spinner(new FrameClock(this))
{
    // Qt no longer clears the widget before painting, so every path through paintEvent() has to
    // fill the whole area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_spinner, &FrameClock::ticked, this, [this](int elapsedMs) {
        m_spinnerMs = elapsedMs;
        update();
    });
}

void DrillGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF surface = size();
    const CanvasGrid *grid = m_source.grid();
    // Checked on each paint, so the clock stops once a grid or a failure is there.
    followSpinner();
    if (grid) {
        const QImage &tile = DrillTiles::shared().forShape(m_source.shape());
        DrillGridPainter::paint(painter, surface, *grid, m_source.view(surface), &tile);
        return;
    }
    painter.fillRect(rect(), QColor::fromRgba(kCanvasBackground));
    const QPointF centre = QRectF(rect()).center();
    if (m_source.failed()) {
        QColor white(Qt::white);
        white.setAlphaF(0.54F);
        const QPixmap icon =
            iconPixmap(u"broken_image"_s, white, kBrokenIconSide, devicePixelRatioF());
        painter.drawPixmap(
            QPointF(centre.x() - kBrokenIconSide / 2.0, centre.y() - kBrokenIconSide / 2.0), icon);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QColor white(Qt::white);
    white.setAlphaF(0.7F);
    QPen pen(white, kSpinnerStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The stroke lies half outside its path: (24 - 2.5) / 2 = 10.75 keeps the ring within 24.
    const double half = (kSpinnerSide - kSpinnerStroke) / 2;
    const QRectF ring(centre.x() - half, centre.y() - half, half * 2, half * 2);
    // At 550 ms of 1100 the turn is 180 degrees. drawArc() counts in sixteenths of a degree,
    // anticlockwise, so the negative start turns the ring clockwise; the span of 270 leaves a
    // quarter open.
    const int turn = (m_spinnerMs % kSpinnerTurnMs) * 360 / kSpinnerTurnMs;
    painter.drawArc(ring, -turn * 16, 270 * 16);
}

void DrillGridView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followSpinner();
}

void DrillGridView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spinner->stop();
}

// The spinner turns only while it is shown.
void DrillGridView::followSpinner()
{
    // The clock is touched only when its state has to change, so a repaint in mid-turn does not
    // start the ring from the beginning.
    const bool spinning = isVisible() && !m_source.grid() && !m_source.failed();
    if (spinning && m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
    else if (!spinning && m_spinner->state() == QAbstractAnimation::Running)
        m_spinner->stop();
}

} // namespace dazz
