/*
 * Shows one canvas size and connects its drawing to the controller in both directions. The drawing
 * is handed callbacks rather than values, so grid, view, shape and failure state are all asked of
 * the controller. Drags and zooms go the other way, as moveView and zoomView calls with the
 * surface size, while a tap runs the open action. The controller's changed signal then schedules a
 * repaint, so this widget keeps no view of its own.
 */
#include "desktop/canvas_sizes/canvas_pane_surface.h"

#include <QPainter>

#include "desktop/canvas_sizes/canvas_view_gestures.h"
#include "desktop/canvas_sizes/drill_grid_view.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "styles/canvas_sizes_colors.h"
#include "styles/icons.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kBadgeSide = 30;
constexpr int kBadgeIcon = 15;
constexpr int kBadgeInset = 6;

// The round "open in full" mark in the pane's corner; decoration only.
class OpenBadge final : public QWidget
{
public:
    explicit OpenBadge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kBadgeSide, kBadgeSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kCanvasBadge));
        painter.drawEllipse(rect());
        const QPixmap icon = iconPixmap(
            u"open_in_full"_s, QColor::fromRgba(kCanvasTitle), kBadgeIcon, devicePixelRatioF());
        painter.drawPixmap(
            QPointF((kBadgeSide - kBadgeIcon) / 2.0, (kBadgeSide - kBadgeIcon) / 2.0), icon);
    }
};

} // namespace

// The gesture layer is built around m_drawing, so m_drawing has to stay declared before
// m_gestures. The lambdas capture this and read m_size and m_controller when they are called.
CanvasPaneSurface::CanvasPaneSurface(CanvasSizesController &controller,
                                     ViewGlide &glide,
                                     CanvasSize size,
                                     std::function<void()> open,
                                     QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_size(size)
    , m_drawing(new DrillGridView(DrillSource{
          [this] { return m_controller.gridFor(m_size); },
          [this](QSizeF surface) { return m_controller.viewFor(surface); },
          [this] { return m_controller.shape(); },
          [this] { return m_controller.gridFailed(m_size); },
      }))
    , m_gestures(new CanvasViewGestures(
          glide,
          [this](QPointF offset, QSizeF surface) { return m_controller.moveView(offset, surface); },
          [this](double factor, QPointF focal, QSizeF surface) {
              return m_controller.zoomView(factor, focal, surface);
          },
          std::move(open),
          m_drawing,
          this))
    , m_badge(new OpenBadge(this))
{
    setMinimumSize(80, 80);
    connect(
        &m_controller, &CanvasSizesController::changed, m_drawing, qOverload<>(&QWidget::update));
}

void CanvasPaneSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_gestures->setGeometry(rect());
    // An 80 by 80 pane puts the badge at 44, 44, as 80 - 6 - 30 = 44. Raising it keeps it above
    // the gesture layer, which covers the whole pane.
    m_badge->move(width() - kBadgeInset - kBadgeSide, height() - kBadgeInset - kBadgeSide);
    m_badge->raise();
}

} // namespace dazz
