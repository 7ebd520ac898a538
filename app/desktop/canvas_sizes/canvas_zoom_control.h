#pragma once

#include <optional>

#include <QAbstractSlider>
#include <QWidget>

#include "styles/canvas_sizes_colors.h"

class QToolButton;
class QVariantAnimation;

namespace dazz {

class LocaleService;
class CanvasSizesController;

// The zoom slider drawn in the canvas sizes colours: a 4-pixel track, a 10-pixel thumb.
// Values 0 … 1000.
class CanvasZoomSlider final : public QAbstractSlider
{
    Q_OBJECT

public:
    explicit CanvasZoomSlider(QWidget *parent = nullptr);

    void setColors(const CanvasSizesColors &colors);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int valueAt(double x) const;

    CanvasSizesColors m_colors;
};

// Zoom out, the zoom slider and zoom in beside the panes. The buttons step the level by 0.2,
// eased over 220 ms; a zoom by another hand stops a step. Follows the controller.
class CanvasZoomControl final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kStep = 0.2;
    static constexpr int kStepMs = 220;

    CanvasZoomControl(CanvasSizesController &controller,
                      const LocaleService &locale,
                      CanvasSizesColors colors,
                      bool animationsDisabled,
                      QWidget *parent = nullptr);

    void render();
    bool isStepping() const;

private:
    void stepBy(double delta);
    void handleStepFrame(double progress);

    CanvasSizesController &m_controller;
    const LocaleService &m_locale;
    CanvasSizesColors m_colors;
    bool m_animationsDisabled;
    QToolButton *m_zoomOut;
    CanvasZoomSlider *m_slider;
    QToolButton *m_zoomIn;
    QVariantAnimation *m_stepping;
    double m_stepStart = 0;
    double m_stepTarget = 0;
    std::optional<double> m_lastSet;
};

} // namespace dazz
