#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include "services/canvas_sizes/canvas_size.h"
#include "services/canvas_sizes/canvas_view.h"
#include "services/canvas_sizes/drill_grid.h"

namespace dazz {

class CanvasSizesAnalytics;
class DrillShaderProgram; // defined by the drill drawing

// One built grid of a size and shape.
struct CanvasGrid
{
    DrillGrid grid;
    QImage image; // one pixel per drill
    CropRect crop;
};

// A grid's key: the size as shown (not turned) and the shape.
struct CanvasGridKey
{
    CanvasSize size;
    DrillShape shape = DrillShape::Square;
    bool operator==(const CanvasGridKey &) const = default;
};

std::size_t qHash(const CanvasGridKey &key, std::size_t seed = 0) noexcept;

// State of one use of the canvas sizes screens for one picture, with or without a kit: the
// unit, shape, shown and picked sizes, the grids built per size and shape, the shared view and
// its zoom limits, and the analytics of that use. Owned by the one screen that shows it, which
// calls reportClosed() and dispose() when it closes. UI thread only; grids are built on
// background workers and stored when they come back. Emits changed() after every change the
// screens must show.
class CanvasSizesController : public QObject
{
    Q_OBJECT

public:
    using GridBuilder =
        std::function<QCoro::Task<DrillGrid>(DrillGridRequest request, DrillGridOptions options)>;
    using ShaderLoader = std::function<QCoro::Task<std::shared_ptr<const DrillShaderProgram>>()>;
    using ShaderFuture = QFuture<std::shared_ptr<const DrillShaderProgram>>;

    // `builder` defaults to buildDrillGridInBackground.
    CanvasSizesController(QList<quint32> colorSet,
                          std::optional<CanvasSize> kitSize,
                          PicturePixels pixels,
                          QImage picture,
                          DrillShape shape,
                          SizeMeasureUnit unit,
                          CanvasSizesAnalytics &analytics,
                          GridBuilder builder = {},
                          QObject *parent = nullptr);
    ~CanvasSizesController() override;

    const PicturePixels &pixels() const { return m_pixels; }

    const QImage &picture() const { return m_picture; }

    const QList<quint32> &colorSet() const { return m_colorSet; }

    SizeMeasureUnit unit() const { return m_unit; }

    DrillShape shape() const { return m_shape; }

    const std::optional<CanvasSize> &kitSize() const { return m_kitSize; }

    bool comparing() const { return m_comparing; }

    const QList<CanvasSize> &shown() const { return m_shown; }

    const CanvasSize &picked() const { return m_picked; }

    QList<CanvasSize> otherSizes(SizeMeasureUnit unit) const { return m_otherSizes.value(unit); }

    const CanvasView &view() const { return m_view; }

    const std::optional<QSizeF> &paneSize() const { return m_paneSize; }

    bool isDisposed() const { return m_disposed; }

    bool isBuilding(const CanvasGridKey &key) const { return m_building.contains(key); }

    bool isSquare() const;
    // The kit size first, then the table and the typed-in sizes of the unit, without repeats
    // of the kit size.
    QList<CanvasSize> chips() const;
    // The shown sizes, smaller first.
    QList<CanvasSize> panes() const;
    GridSize gridSizeFor(const CanvasSize &size) const;
    CropRect cropFor(const CanvasSize &size) const;
    const CanvasGrid *gridFor(const CanvasSize &size) const;
    bool gridFailed(const CanvasSize &size) const;
    QRectF pictureBounds() const;
    CanvasView viewFor(const QSizeF &pane);
    std::optional<QRectF> shownPictureRect();
    // 0 shows the whole picture, 1 the deepest zoom; none before the first layout.
    std::optional<double> zoomLevel();

    void selectChip(const CanvasSize &size);
    void addOtherSize(double width, double height);
    void pick(const CanvasSize &size);
    void setUnit(SizeMeasureUnit unit);
    void setShape(DrillShape shape);
    void compareSizes();
    void usePickedForKit();

    bool zoomView(double factor, const QPointF &focal, const QSizeF &pane);
    bool moveView(const QPointF &offset, const QSizeF &pane);
    void centerViewOn(const QPointF &point);
    void setZoomLevel(double level);

    // Starts loading the drills shader on first call; every call gives the same future, which
    // completes with none when the shader is unavailable.
    ShaderFuture drillShader(const ShaderLoader &loader);
    void reportCloseup(bool shaderAvailable);
    void reportAction(const QString &action);
    void reportClosed();
    void reportPhotoCropped();

    // Frees the images and stops notifying; running builds are told to stop and their late
    // results are dropped.
    void dispose();

Q_SIGNALS:
    void changed();
    // A pane laid out at a new size (the zoom level depends on it), after the paint that
    // measured it; queued, once for any number of new sizes before it arrives.
    void paneSizeChanged();

private:
    void select(const CanvasSize &size, bool other);
    void pickBy(const CanvasSize &size, const QString &by);
    CanvasSize turned(const CanvasSize &size) const;
    void buildShown();
    QCoro::Task<> build(CanvasGridKey key);
    bool setView(const CanvasView &view, const QSizeF &pane, const QString &how);
    CanvasView limited(const CanvasView &view, const QSizeF &pane);
    std::pair<double, double> viewWidths(const QSizeF &pane) const;
    void notify();

    PicturePixels m_pixels;
    QImage m_picture;
    QList<quint32> m_colorSet;
    SizeMeasureUnit m_unit;
    DrillShape m_shape;
    std::optional<CanvasSize> m_kitSize;
    bool m_comparing;
    QList<CanvasSize> m_shown;
    CanvasSize m_picked;
    QHash<SizeMeasureUnit, QList<CanvasSize>> m_otherSizes;
    CanvasView m_view;
    std::optional<QSizeF> m_paneSize;
    bool m_viewMovedReported = false;
    bool m_paneNoticeQueued = false;
    bool m_disposed = false;
    bool m_actionReported = false;
    QHash<CanvasGridKey, CanvasGrid> m_grids;
    QHash<CanvasGridKey, std::shared_ptr<std::atomic<bool>>> m_building; // with cancel flags
    QSet<CanvasGridKey> m_failed;
    std::optional<ShaderFuture> m_shaderProgram;
    CanvasSizesAnalytics &m_analytics;
    GridBuilder m_builder;
};

} // namespace dazz
