#pragma once

#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <optional>

#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include "services/photos/picture_crop.h"
#include "widgets/crop_editor.h"

namespace dazz {

// The settings of the legend's crop editor: a free frame, the shared look.
CropEditorSettings legendCropSettings();

// The framed part of `picture` turned by `quarterTurns` clockwise (cropPicture): `rect` is in
// pixels of the turned picture; the result is at most 2400 px on its long side and never
// enlarged. Throws CropOutsideError when `rect` leaves less than a pixel inside. Any thread.
QImage cutLegendPictureNow(const QImage &picture, const QRectF &rect, int quarterTurns);
// The same on a worker.
QCoro::Task<QImage> cutLegendPicture(QImage picture, QRectF rect, int quarterTurns);

// Drives the crop step's editor: cuts the framed part on a worker, one cut at a time.
// Owned by the crop step; UI thread.
class LegendCropController final : public QObject
{
    Q_OBJECT
public:
    explicit LegendCropController(CropEditor *editor, QObject *parent = nullptr);

    bool isCutting() const { return m_cutting; }

    // None when there is no picture or frame yet, a cut runs, or cutting failed (logged).
    QCoro::Task<std::optional<QImage>> cut();
    // A quarter turn clockwise, unless a cut runs.
    void turn();

    static constexpr int kMaxSide = 2400;

Q_SIGNALS:
    void changed();

private:
    void setCutting(bool cutting);

    QPointer<CropEditor> m_editor;
    bool m_cutting = false;
};

} // namespace dazz
