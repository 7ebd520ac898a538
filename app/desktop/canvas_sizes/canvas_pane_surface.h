#pragma once

#include <functional>

#include <QWidget>

#include "services/canvas_sizes/canvas_size.h"

namespace dazz {

class CanvasSizesController;
class CanvasViewGestures;
class DrillGridView;
class ViewGlide;

// One size pane of the canvas sizes view: the size's grid through the controller's shared
// view, panned and zoomed by its gestures, with a badge that invites opening the close-up
// (the tap action). Repaints when the controller changes.
class CanvasPaneSurface final : public QWidget
{
    Q_OBJECT

public:
    CanvasPaneSurface(CanvasSizesController &controller,
                      ViewGlide &glide,
                      CanvasSize size,
                      std::function<void()> open,
                      QWidget *parent = nullptr);

    CanvasViewGestures *gestures() const { return m_gestures; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CanvasSizesController &m_controller;
    CanvasSize m_size;
    DrillGridView *m_drawing;
    CanvasViewGestures *m_gestures;
    QWidget *m_badge;
};

} // namespace dazz
