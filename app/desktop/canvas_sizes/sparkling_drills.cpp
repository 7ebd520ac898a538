/*
 * Paints the drills through the shader, gathering the grid, view, light and twinkle time into
 * fresh uniforms on each paint. The light and the clock both trigger repaints through update(), so
 * Qt can merge several changes into one paint. Whether the clock runs depends on the twinkle flag
 * and on visibility, and is settled again whenever either changes.
 */
#include "desktop/canvas_sizes/sparkling_drills.h"

#include <QPainter>

#include "desktop/canvas_sizes/drill_tiles.h"
#include "desktop/canvas_sizes/frame_clock.h"
#include "desktop/canvas_sizes/tilt_light.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"

namespace dazz {

SparklingDrills::SparklingDrills(std::shared_ptr<const DrillShaderProgram> program,
                                 DrillSource source,
                                 TiltLight &light,
                                 bool twinkle,
                                 QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_light(light)
    , m_twinkle(twinkle)
    , m_shader(std::make_unique<DrillShader>(std::move(program)))
    , m_clock(new TwinkleClock(this))
{
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget, even without a grid.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_light, &TiltLight::changed, this, qOverload<>(&QWidget::update));
    connect(m_clock, &TwinkleClock::timeChanged, this, qOverload<>(&QWidget::update));
}

SparklingDrills::~SparklingDrills() = default;

void SparklingDrills::setTwinkle(bool twinkle)
{
    m_twinkle = twinkle;
    followTwinkles();
}

void SparklingDrills::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF surface = size();
    const CanvasGrid *grid = m_source.grid();
    if (!grid) {
        painter.fillRect(rect(), QColor::fromRgba(kCanvasBackground));
        return;
    }
    // Kept in a member for uniforms(); a paint without a grid returns earlier and leaves the
    // previous values.
    m_uniforms = DrillUniforms::of(surface,
                                   *grid,
                                   m_source.view(surface),
                                   devicePixelRatioF(),
                                   m_source.shape() == DrillShape::Round,
                                   m_light.value(),
                                   m_clock->time());
    m_shader->paint(painter, m_uniforms, grid->image);
}

void SparklingDrills::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followTwinkles();
}

void SparklingDrills::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_clock->setRunning(false);
}

void SparklingDrills::followTwinkles()
{
    // Turning the twinkle on while hidden does not start the clock; showEvent comes back here and
    // does.
    m_clock->setRunning(m_twinkle && isVisible());
}

} // namespace dazz
