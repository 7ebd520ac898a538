#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace dazz {

class CanvasSizesController;

// A small map of the whole picture: the part the picked size keeps bright, the rest dimmed,
// a white frame around what the panes show. Pressing and dragging moves the panes' view; a
// press near the frame grabs it instead of jumping. Hidden from assistive technology.
class PictureMap final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kSmallestFrame = 14;
    static constexpr double kGrabMargin = 8;

    PictureMap(CanvasSizesController &controller, QSizeF largest, QWidget *parent = nullptr);

    // The map's size: the picture scaled to fit the largest size, aspect kept.
    QSizeF mapSize() const;
    double mapScale() const;
    // The frame around the shown part in map pixels, none before a pane was laid out.
    static std::optional<QRectF> frameOn(CanvasSizesController &controller, QSizeF mapSize);

    void setLargest(QSizeF largest);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CanvasSizesController &m_controller;
    QSizeF m_largest;
    bool m_dragging = false;
    QPointF m_grabOffset;
};

} // namespace dazz
