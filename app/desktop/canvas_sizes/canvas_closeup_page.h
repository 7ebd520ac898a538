#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

#include "services/canvas_sizes/canvas_size.h"
#include "services/canvas_sizes/canvas_view.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace dazz {

class CanvasSizesController;
class CanvasViewGestures;
class DrillShaderProgram;
class LocaleService;
class TiltLight;
class ViewGlide;

// The kit actions of a close-up opened for a kit's own picture.
struct KitCloseup
{
    std::function<void()> compare;
    std::function<void()> crop; // none: the crop button looks and acts disabled
    bool partial = false;
};

// The close-up's own view limits: cells between whole-canvas-between-the-bars and 48 pixels,
// the canvas edges reaching the bars' edges but not under them.
struct CloseupGeometry
{
    QRectF canvas; // the size's crop, picture pixels
    int columns = 1;
    double topInset = 0;
    double bottomInset = 0;

    // The view width at which a cell spans `cellPixels`.
    double widthFor(QSizeF surface, double cellPixels) const;
    CanvasView limited(const CanvasView &view, QSizeF surface) const;
};

// One canvas size as real drills filling the page: the sparkling drills when the drills
// program loaded (flat tiled cells until then or when it failed), panned and zoomed by the
// gesture layer, a light that follows the pointer, the shape switch and, for a kit, the kit
// buttons. Its view is its own. Rebuilds when the controller changes.
class CanvasCloseupPage final : public QWidget
{
    Q_OBJECT

public:
    using ShaderLoader = std::function<QCoro::Task<std::shared_ptr<const DrillShaderProgram>>()>;

    CanvasCloseupPage(CanvasSizesController &controller,
                      CanvasSize size,
                      QString title,
                      std::optional<KitCloseup> kit,
                      std::function<void()> close,
                      const LocaleService &locale,
                      bool animationsDisabled,
                      ShaderLoader loader = {},
                      QWidget *parent = nullptr);
    ~CanvasCloseupPage() override;

    CanvasView viewFor(QSizeF surface) const;
    bool setView(const CanvasView &view, QSizeF surface);
    CloseupGeometry geometry() const;

    // Whether the sparkling drills show (a program came).
    bool isSparkling() const;

    QWidget *drawing() const { return m_drawing; }

    CanvasViewGestures *gestures() const { return m_gestures; }

    TiltLight &light() const { return *m_light; }

    void render();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> loadProgram(ShaderLoader loader);
    void showDrawing();
    void layoutBars();
    void measureBars();
    void repaintDrawing();

    CanvasSizesController &m_controller;
    CanvasSize m_size;
    QString m_title;
    std::optional<KitCloseup> m_kit;
    std::function<void()> m_close;
    const LocaleService &m_locale;
    bool m_animationsDisabled;
    std::shared_ptr<const DrillShaderProgram> m_program;
    std::optional<CanvasView> m_view;
    double m_topInset = 0;
    double m_bottomInset = 0;
    bool m_hovered = false;
    ViewGlide *m_glide;
    TiltLight *m_light;
    QWidget *m_drawingHost;
    QWidget *m_drawing = nullptr;
    CanvasViewGestures *m_gestures;
    QWidget *m_shades;
    QWidget *m_topBar;
    QToolButton *m_closeButton;
    QLabel *m_titleLabel;
    QLabel *m_shapeLabel;
    QLabel *m_kitNote = nullptr;
    QWidget *m_bottomBar;
    QWidget *m_hint;
    QLabel *m_hintIcon;
    QLabel *m_hintText;
    QPushButton *m_square;
    QPushButton *m_round;
    QPushButton *m_compare = nullptr;
    QPushButton *m_crop = nullptr;
};

} // namespace dazz
