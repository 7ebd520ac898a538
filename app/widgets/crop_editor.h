#pragma once

#include <chrono>
#include <optional>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include "styles/photo_viewer_colors.h"

class QVariantAnimation;

namespace dazz {

// Everything a crop editor is set up with; the defaults are the ones every crop here uses.
struct CropEditorSettings
{
    // Width over height of the frame for a landscape or square picture (the inverse for a
    // portrait one); none: a free frame.
    std::optional<double> aspectRatio;
    double maxZoom = 8.0;
    int padding = 20; // between the frame's limits and the editor's edges
    QSizeF handleSize{30, 5};
    QColor handleColor = QColor::fromRgba(kCropHandle);
    QColor lineColor = QColor::fromRgba(kCropLine);
    double lineWidth = 0.6;
    QColor veilPressed = QColor::fromRgba(kCropVeilPressed);
    QColor veil = QColor::fromRgba(kCropVeil);
    int grabDistance = 24; // of the frame's edges and corners
    // After the frame was dragged, the view waits `settleAnimation`, then moves and zooms
    // over `frameAnimation` so that the frame fills the editor again, centred.
    std::chrono::milliseconds frameAnimation{200};
    std::chrono::milliseconds settleAnimation{400};
    bool reverseWheelZoom = false;
};

// The frame proportion for a picture of `size`: the given one for a landscape or square
// picture, its inverse for a portrait one; none for a free frame or no picture.
std::optional<double> cropFrameRatio(std::optional<double> aspectRatio, QSize size);

// The initial frame: the whole (turned) picture narrowed around its centre to `ratio`.
QRectF initialCropFrame(QSizeF picture, std::optional<double> ratio);

// A picture under a crop frame: drag the frame's corners and edges to resize it (keeping the
// proportion when there is one), drag inside it to move it, the wheel zooms the picture up to
// maxZoom. The picture can be turned by quarter turns; the frame is kept in pixels of the
// turned picture. The arrow keys move the frame, with Shift they move its right or bottom
// edge. A released frame drag or key settles: the view centres the frame and zooms in on it
// (up to maxZoom), animated on Qt's animation timer. Starts afresh with the initial frame
// when it changes size. UI thread.
class CropEditor final : public QWidget
{
    Q_OBJECT
public:
    explicit CropEditor(CropEditorSettings settings, QWidget *parent = nullptr);

    const CropEditorSettings &settings() const { return m_settings; }

    void setImage(QImage image);

    const QImage &image() const { return m_image; }

    bool hasImage() const { return !m_image.isNull(); }

    // The frame in pixels of the turned picture; none without a picture.
    std::optional<QRectF> cropRect() const;
    void setCropRect(const QRectF &rect);

    int quarterTurns() const { return m_turns; }

    double zoom() const { return m_zoom; }

    QPointF pan() const { return m_pan; }

    // Whether a released drag is still waiting or moving the view to the frame.
    bool isSettling() const;

    // A quarter turn clockwise; the frame starts afresh.
    void turn();
    // Back to the initial frame, no zoom (the turn stays).
    void reset();

    // Where the turned picture's pixels show, in widget coordinates.
    QTransform pictureToWidget() const;

Q_SIGNALS:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum Edge
    {
        None = 0,
        Left = 1,
        Right = 2,
        Top = 4,
        Bottom = 8,
        Inside = 16,
    };

    QSizeF turnedSize() const;
    int edgesAt(const QPointF &point) const;
    void dragTo(const QPointF &point);
    std::optional<double> ratio() const;
    QRectF area() const;
    void startSettling();
    void stopSettling();
    void settleStep(double progress);

    CropEditorSettings m_settings;
    QImage m_image;
    int m_turns = 0;
    QRectF m_frame; // turned-picture pixels
    double m_zoom = 1.0;
    QPointF m_pan; // widget pixels
    int m_dragEdges = None;
    QPointF m_dragStart;
    QRectF m_frameAtDrag;
    bool m_pressed = false;
    bool m_frameDragged = false;
    bool m_focusRing = false; // the focus came by keyboard
    QVariantAnimation *m_settle;
    double m_settleFromZoom = 1.0;
    QPointF m_settleFromPan;
    double m_settleToZoom = 1.0;
    QPointF m_settleToPan;
};

} // namespace dazz
