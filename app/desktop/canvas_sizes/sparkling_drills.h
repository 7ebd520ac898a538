#pragma once

#include <memory>

#include <QWidget>

#include "desktop/canvas_sizes/drill_shader_program.h"
#include "desktop/canvas_sizes/drill_source.h"

namespace dazz {

class TiltLight;
class TwinkleClock;

// The close-up's drills drawn by the drills shader: lit by the light, glinting while the
// twinkle runs. The twinkle clock runs only while shown and twinkling. The owner calls
// update() when the view or grid changes; the light and the clock repaint by themselves.
class SparklingDrills final : public QWidget
{
    Q_OBJECT

public:
    SparklingDrills(std::shared_ptr<const DrillShaderProgram> program,
                    DrillSource source,
                    TiltLight &light,
                    bool twinkle,
                    QWidget *parent = nullptr);
    ~SparklingDrills() override;

    void setTwinkle(bool twinkle);

    // The inputs of the last paint.
    const DrillUniforms &uniforms() const { return m_uniforms; }

    const DrillShader &shader() const { return *m_shader; }

    const TwinkleClock &clock() const { return *m_clock; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followTwinkles();

    DrillSource m_source;
    TiltLight &m_light;
    bool m_twinkle;
    std::unique_ptr<DrillShader> m_shader;
    TwinkleClock *m_clock;
    DrillUniforms m_uniforms;
};

} // namespace dazz
