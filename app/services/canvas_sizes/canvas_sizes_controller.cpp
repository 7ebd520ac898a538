/*
 * Keeps the two sizes on show, the picked one and one view of the picture, and turns the user's
 * choices into state, analytics events and grid builds. A new size, unit or shape updates the
 * state, lets buildShown() start the grids that are neither stored nor under way, then calls
 * notify(). A build() that succeeds stores its grid in m_grids and notifies again, so a screen
 * reads gridFor() and redraws on changed(). View changes pass through setView() and limited(),
 * which also records the pane size that the zoom level and centerViewOn() depend on. After
 * dispose() no signal is emitted.
 */
#include "services/canvas_sizes/canvas_sizes_controller.h"

#include <algorithm>
#include <cmath>

#include <qcorofuture.h>

#include <QHashFunctions>
#include <QPointer>
#include <QPromise>

#include "services/canvas_sizes/canvas_sizes_analytics.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// At the deepest zoom one drill of the smallest drills shown spans this many pane pixels.
constexpr double kDeepestDrillPixels = 12;
constexpr qsizetype kShaderErrorLength = 120;

} // namespace

// Hashes the same two fields that operator== compares, so equal keys land on the same entry in
// m_grids, m_building and m_failed.
std::size_t qHash(const CanvasGridKey &key, std::size_t seed) noexcept
{
    return qHashMulti(seed, key.size, static_cast<int>(key.shape));
}

CanvasSizesController::CanvasSizesController(QList<quint32> colorSet,
                                             std::optional<CanvasSize> kitSize,
                                             PicturePixels pixels,
                                             QImage picture,
                                             DrillShape shape,
                                             SizeMeasureUnit unit,
                                             CanvasSizesAnalytics &analytics,
                                             GridBuilder builder,
                                             QObject *parent)
    : QObject(parent)
    , m_pixels(std::move(pixels))
    , m_picture(std::move(picture))
    , m_colorSet(std::move(colorSet))
    , m_unit(unit)
    , m_shape(shape)
    , m_kitSize(kitSize)
    , m_comparing(!kitSize)
    , m_view(CanvasView::opening(m_pixels.width(), m_pixels.height()))
    , m_analytics(analytics)
    , m_builder(builder ? std::move(builder) : GridBuilder(&buildDrillGridInBackground))
{
    // m_shown holds two sizes from here on, and select() relies on it by reading at(1). With a
    // kit, its size takes the second place and starts as the picked one.
    if (m_kitSize) {
        m_shown = {sizeBesideKit(*m_kitSize, canvasSizeChips(isSquare(), m_unit)), *m_kitSize};
        m_picked = *m_kitSize;
    } else {
        m_shown = startingCanvasSizes(isSquare(), m_unit);
        m_picked = m_shown.at(1);
    }
    buildShown();
}

CanvasSizesController::~CanvasSizesController()
{
    // The flags are shared with the running builds, so setting them here stays valid for a worker
    // that outlives the controller.
    for (const auto &cancel : std::as_const(m_building))
        cancel->store(true);
}

bool CanvasSizesController::isSquare() const
{
    if (m_kitSize)
        return isSquarish(m_kitSize->width(), m_kitSize->height());
    return isSquarish(m_pixels.width(), m_pixels.height());
}

QList<CanvasSize> CanvasSizesController::chips() const
{
    QList<CanvasSize> chips;
    if (m_kitSize)
        chips.append(*m_kitSize);
    const QList<CanvasSize> offered =
        canvasSizeChips(isSquare(), m_unit) + m_otherSizes.value(m_unit);
    for (const CanvasSize &size : offered) {
        // Without a kit the optional is empty and differs from any size, so nothing is filtered
        // out.
        if (size != m_kitSize)
            chips.append(size);
    }
    return chips;
}

QList<CanvasSize> CanvasSizesController::panes() const
{
    QList<CanvasSize> panes = m_shown;
    // Sorts a copy, because the order of m_shown records which size came last and select() needs
    // that. Sizes of equal area keep their shown order.
    std::stable_sort(panes.begin(), panes.end(), [](const CanvasSize &a, const CanvasSize &b) {
        return a.areaMm2() < b.areaMm2();
    });
    return panes;
}

// Geometry uses the turned size, while keys, chips and the picked size keep the unturned one.
CanvasSize CanvasSizesController::turned(const CanvasSize &size) const
{
    return size.turnedLike(m_pixels.width(), m_pixels.height());
}

GridSize CanvasSizesController::gridSizeFor(const CanvasSize &size) const
{
    return turned(size).gridSize(m_shape);
}

CropRect CanvasSizesController::cropFor(const CanvasSize &size) const
{
    const CanvasSize t = turned(size);
    return canvasCrop(m_pixels.width(), m_pixels.height(), t.widthMm(), t.heightMm());
}

// The pointer leads into m_grids, so it must not be kept across a later insert or dispose(); fetch
// it again after each changed().
const CanvasGrid *CanvasSizesController::gridFor(const CanvasSize &size) const
{
    const auto found = m_grids.constFind(CanvasGridKey{size, m_shape});
    return found == m_grids.cend() ? nullptr : &found.value();
}

bool CanvasSizesController::gridFailed(const CanvasSize &size) const
{
    return m_failed.contains(CanvasGridKey{size, m_shape});
}

QRectF CanvasSizesController::pictureBounds() const
{
    return {QPointF(0, 0), QSizeF(m_pixels.width(), m_pixels.height())};
}

CanvasView CanvasSizesController::viewFor(const QSizeF &pane)
{
    return limited(m_view, pane);
}

// The view can reach beyond the picture when the whole of it is shown, hence the intersection.
std::optional<QRectF> CanvasSizesController::shownPictureRect()
{
    if (!m_paneSize)
        return std::nullopt;
    const QSizeF pane = *m_paneSize;
    return viewFor(pane).pictureRect(pane).intersected(pictureBounds());
}

std::optional<double> CanvasSizesController::zoomLevel()
{
    if (!m_paneSize)
        return std::nullopt;
    const QSizeF pane = *m_paneSize;
    const auto [narrowest, widest] = viewWidths(pane);
    // Equal limits leave no room to zoom, and the division below would be 0 / 0.
    if (narrowest >= widest)
        return 0.0;
    const double width = viewFor(pane).width();
    // The level is logarithmic, so equal steps zoom by equal factors: with limits 1600 and 100, a
    // width of 400 gives log 4 / log 16 = 0.5.
    return std::clamp(std::log(widest / width) / std::log(widest / narrowest), 0.0, 1.0);
}

void CanvasSizesController::selectChip(const CanvasSize &size)
{
    select(size, false);
}

void CanvasSizesController::addOtherSize(double width, double height)
{
    // The size takes its short-side-first form before the look-up, so the comparison and the
    // stored entry use the same form and a repeated entry adds no second chip.
    const CanvasSize size = CanvasSize(width, height, m_unit).shortSideFirst();
    if (!chips().contains(size))
        m_otherSizes[m_unit].append(size);
    select(size, true);
}

void CanvasSizesController::select(const CanvasSize &size, bool other)
{
    // A size already on show is merely picked, even when it was typed in; no pane is replaced.
    if (m_shown.contains(size)) {
        pickBy(size, u"chip"_s);
        return;
    }
    // The older of the two sizes drops out and the new one goes last: from {A, B}, choosing C
    // gives {B, C}, then D gives {C, D}. The kit size can drop out this way too.
    m_shown = {m_shown.at(1), size};
    m_picked = size;
    m_analytics.canvasSizesSizeChanged(size.eventName(), rawStringValue(m_unit), other);
    buildShown();
    notify();
}

void CanvasSizesController::pick(const CanvasSize &size)
{
    pickBy(size, u"radio"_s);
}

void CanvasSizesController::pickBy(const CanvasSize &size, const QString &by)
{
    if (size == m_picked || !m_shown.contains(size))
        return;
    m_picked = size;
    m_analytics.canvasSizesSizePicked(size.eventName(), by);
    notify();
}

void CanvasSizesController::setUnit(SizeMeasureUnit unit)
{
    if (unit == m_unit)
        return;
    // The picked size is remembered by its place, since its value may be replaced by the nearest
    // one in the new unit.
    const qsizetype pickedAt = m_shown.indexOf(m_picked);
    m_unit = unit;
    QList<CanvasSize> candidates = chips();
    // chips() lists the kit size first; left among the candidates, it could be matched to the
    // other pane and appear twice.
    if (m_kitSize)
        candidates.removeAll(*m_kitSize);
    QList<CanvasSize> shown;
    for (const CanvasSize &size : std::as_const(m_shown)) {
        if (size == m_kitSize) {
            shown.append(size);
            continue;
        }
        const CanvasSize nearest = nearestCanvasSize(size, candidates);
        // Taking the match out keeps both panes from landing on the same size when their nearest
        // sizes coincide.
        candidates.removeOne(nearest);
        shown.append(nearest);
    }
    m_shown = shown;
    m_picked = m_shown.at(std::max<qsizetype>(pickedAt, 0));
    buildShown();
    notify();
}

// Grids of the former shape stay in m_grids under their own key, so switching back needs no new
// build for those already finished.
void CanvasSizesController::setShape(DrillShape shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    m_analytics.canvasSizesShapeChanged(drillShapeName(shape));
    buildShown();
    notify();
}

void CanvasSizesController::compareSizes()
{
    if (m_comparing)
        return;
    m_comparing = true;
    m_analytics.canvasSizesCompared();
    buildShown();
}

void CanvasSizesController::usePickedForKit()
{
    if (m_kitSize == m_picked)
        return;
    m_kitSize = m_picked;
    reportAction(u"use_size"_s);
    notify();
}

bool CanvasSizesController::zoomView(double factor, const QPointF &focal, const QSizeF &pane)
{
    // Starts from the limited view, which is what the pane shows; m_view may still lie outside the
    // limits of this pane.
    return setView(viewFor(pane).zoomed(focal, pane, factor), pane, u"pinch"_s);
}

bool CanvasSizesController::moveView(const QPointF &offset, const QSizeF &pane)
{
    return setView(viewFor(pane).moved(offset, pane), pane, u"drag"_s);
}

void CanvasSizesController::centerViewOn(const QPointF &point)
{
    if (!m_paneSize)
        return;
    const QSizeF pane = *m_paneSize;
    setView(CanvasView(point.x(), point.y(), viewFor(pane).width()), pane, u"map"_s);
}

void CanvasSizesController::setZoomLevel(double level)
{
    if (!m_paneSize)
        return;
    const QSizeF pane = *m_paneSize;
    level = std::clamp(level, 0.0, 1.0);
    const auto [narrowest, widest] = viewWidths(pane);
    const CanvasView current = viewFor(pane);
    // The inverse of zoomLevel(): with limits 1600 and 100, level 0.5 gives 1600 × (1/16)^0.5 =
    // 400.
    const double width = widest * std::pow(narrowest / widest, level);
    setView(CanvasView(current.centerX(), current.centerY(), width), pane, u"slider"_s);
}

bool CanvasSizesController::setView(const CanvasView &view, const QSizeF &pane, const QString &how)
{
    const CanvasView next = limited(view, pane);
    // A drag against the picture's edge ends here: the limits bring the view back to where it was,
    // so there is no event and no repaint.
    if (next == m_view)
        return false;
    m_view = next;
    // One event per controller, naming the gesture that first moved the view.
    if (!m_viewMovedReported) {
        m_viewMovedReported = true;
        m_analytics.canvasSizesViewMoved(how);
    }
    notify();
    return true;
}

CanvasView CanvasSizesController::limited(const CanvasView &view, const QSizeF &pane)
{
    const auto [narrowest, widest] = viewWidths(pane);
    if (m_paneSize != pane) {
        m_paneSize = pane;
        // measured while a pane paints: listeners hear of it afterwards, and only a view that
        // does not repaint the panes (the zoom control) listens, so nothing loops
        if (!m_paneNoticeQueued) {
            m_paneNoticeQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_paneNoticeQueued = false;
                    if (!m_disposed)
                        Q_EMIT paneSizeChanged();
                },
                Qt::QueuedConnection);
        }
    }
    return view.clamped(pictureBounds(), pane, widest, narrowest);
}

// The shown size that needs the narrowest view sets the limit for both panes, as they share one
// view. Starting from the widest keeps narrowest at or below it.
std::pair<double, double> CanvasSizesController::viewWidths(const QSizeF &pane) const
{
    const double widest = wholeViewWidth(pictureBounds(), pane);
    double narrowest = widest;
    for (const CanvasSize &size : m_shown) {
        const double width =
            viewWidthFor(gridSizeFor(size).columns, cropFor(size), pane, kDeepestDrillPixels);
        narrowest = std::min(narrowest, width);
    }
    return {narrowest, widest};
}

void CanvasSizesController::buildShown()
{
    // Until sizes are compared, a kit needs its own grid and no other.
    const QList<CanvasSize> sizes =
        m_comparing || !m_kitSize ? m_shown : QList<CanvasSize>{*m_kitSize};
    for (const CanvasSize &size : sizes) {
        const CanvasGridKey key{size, m_shape};
        if (m_grids.contains(key) || m_building.contains(key))
            continue;
        // Must come before build(), which looks its cancel flag up in m_building; the entry also
        // stops a second build of the same key.
        m_building.insert(key, std::make_shared<std::atomic<bool>>(false));
        // An earlier failure does not block a new attempt, so the next buildShown() that covers
        // this key retries it.
        m_failed.remove(key);
        fireAndForget(build(key), u"Building a drill grid"_s);
    }
}

// The key is taken by value because it must outlive the suspension. The user may change shape or
// sizes meanwhile, so the result is stored under this key and not under the current state.
QCoro::Task<> CanvasSizesController::build(CanvasGridKey key)
{
    const QPointer<CanvasSizesController> alive(this);
    const std::shared_ptr<std::atomic<bool>> cancelled = m_building.value(key);
    const QString sizeText = key.size.toString();
    try {
        const CanvasSize t = turned(key.size);
        DrillGridRequest request{m_pixels, t.widthMm(), t.heightMm(), key.shape, m_colorSet};
        DrillGridOptions options;
        options.cancelled = cancelled;
        // Worked out before the await, while the controller is certain to exist.
        const CropRect crop = cropFor(key.size);
        QCoro::Task<DrillGrid> building = m_builder(std::move(request), std::move(options));
        DrillGrid grid = co_await std::move(building);
        if (alive && !m_disposed) {
            QImage image = drillGridImage(grid);
            m_grids.insert(key, CanvasGrid{std::move(grid), std::move(image), crop});
        }
    } catch (const DrillGridCancelled &) {
        // only a disposed or destroyed controller cancels; nothing to record
    } catch (const std::exception &e) {
        if (alive && !m_disposed) {
            logger().error(u"Building the drill grid of "_s + sizeText + u" failed: "_s
                           + describeException(e));
            m_failed.insert(key);
        }
    }
    // The controller may have been destroyed during the await; no member may be touched before
    // this check.
    if (!alive)
        co_return;
    m_building.remove(key);
    notify();
}

CanvasSizesController::ShaderFuture CanvasSizesController::drillShader(const ShaderLoader &loader)
{
    // Later calls ignore their loader, and a failed load is not retried: its null result is kept.
    if (m_shaderProgram)
        return *m_shaderProgram;
    auto promise = std::make_shared<QPromise<std::shared_ptr<const DrillShaderProgram>>>();
    m_shaderProgram = promise->future();
    promise->start();
    const QPointer<CanvasSizesController> alive(this);
    // The lambda takes everything as parameters and captures nothing: parameters are copied into
    // the coroutine's frame, whereas captures would die with the lambda object at the first
    // suspension.
    auto run = [](ShaderLoader load,
                  decltype(promise) done,
                  QPointer<CanvasSizesController> owner) -> QCoro::Task<> {
        std::shared_ptr<const DrillShaderProgram> program;
        try {
            QCoro::Task<std::shared_ptr<const DrillShaderProgram>> loading = load();
            program = co_await std::move(loading);
        } catch (const std::exception &e) {
            const QString error = describeException(e);
            logger().warning(u"The drills shader is unavailable, drawing flat: "_s + error);
            if (owner)
                owner->m_analytics.canvasSizesShaderFailed(error.left(kShaderErrorLength));
        }
        // Reached after a failure too, with a null program, and even when the controller is gone,
        // so whoever waits on the future is released.
        done->addResult(program);
        done->finish();
    };
    fireAndForget(run(loader, promise, alive), u"Loading the drills shader"_s);
    return *m_shaderProgram;
}

void CanvasSizesController::reportCloseup(bool shaderAvailable)
{
    m_analytics.canvasSizesCloseup(drillShapeName(m_shape), shaderAvailable);
}

void CanvasSizesController::reportAction(const QString &action)
{
    m_actionReported = true;
    m_analytics.canvasSizesAction(action);
}

void CanvasSizesController::reportClosed()
{
    // "close" is sent only if no other action was reported; usePickedForKit() counts as one.
    if (!m_actionReported)
        reportAction(u"close"_s);
}

void CanvasSizesController::reportPhotoCropped()
{
    m_analytics.kitPhotoCropped(u"preview"_s);
}

void CanvasSizesController::dispose()
{
    m_disposed = true;
    // The entries stay in m_building; each build removes its own when it comes back.
    for (const auto &cancel : std::as_const(m_building))
        cancel->store(true);
    m_grids.clear();
    m_picture = QImage();
    disconnect(this, &CanvasSizesController::changed, nullptr, nullptr);
}

void CanvasSizesController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

} // namespace dazz
