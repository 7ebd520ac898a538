/*
 * Cuts the framed part out of a legend photo on a worker and reports the editor as busy meanwhile.
 * cut() takes picture, frame and turns from the editor, runs cropPicture in the background and
 * hands back the result or none. The flag it shares with turn() keeps out a second cut or a turn
 * until the first is done.
 */
#include "desktop/legend_scan/legend_crop_view.h"

#include "utils/background_task.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

CropEditorSettings legendCropSettings()
{
    CropEditorSettings settings;
    settings.aspectRatio = std::nullopt;
    return settings;
}

QImage cutLegendPictureNow(const QImage &picture, const QRectF &rect, int quarterTurns)
{
    return cropPicture(picture, rect, quarterTurns, LegendCropController::kMaxSide);
}

QCoro::Task<QImage> cutLegendPicture(QImage picture, QRectF rect, int quarterTurns)
{
    // named first: g++ 12 mishandles a capturing lambda inside a co_await expression
    const auto work = [picture = std::move(picture), rect, quarterTurns] {
        return cutLegendPictureNow(picture, rect, quarterTurns);
    };
    co_return co_await runInBackground<QImage>(work);
}

LegendCropController::LegendCropController(CropEditor *editor, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
{}

void LegendCropController::setCutting(bool cutting)
{
    m_cutting = cutting;
    Q_EMIT changed();
}

void LegendCropController::turn()
{
    if (!m_cutting && m_editor)
        m_editor->turn();
}

QCoro::Task<std::optional<QImage>> LegendCropController::cut()
{
    if (m_cutting || !m_editor || !m_editor->hasImage())
        co_return std::nullopt;
    const std::optional<QRectF> frame = m_editor->cropRect();
    // An empty or inverted frame ends here, before the flag is raised, so changed() is not
    // emitted.
    if (!frame || frame->left() >= frame->right() || frame->top() >= frame->bottom())
        co_return std::nullopt;
    const QPointer<LegendCropController> self(this);
    setCutting(true);
    std::optional<QImage> cut;
    try {
        // Copies taken before the first suspension: the worker does not touch the editor.
        const QImage picture = m_editor->image();
        const QRectF rect = *frame;
        const int turns = m_editor->quarterTurns();
        cut = co_await cutLegendPicture(picture, rect, turns);
    } catch (const std::exception &error) {
        logger().warning(u"Cropping the legend photo failed: "_s + describeException(error));
    }
    if (!self)
        co_return std::nullopt; // the step went away: the picture goes with this frame
    // Reached after a failure too, with `cut` still empty, so another cut can be started.
    setCutting(false);
    co_return cut;
}

} // namespace dazz
