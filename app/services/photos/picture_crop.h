#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include "utils/error.h"

namespace dazz {

// A crop rectangle that leaves less than a pixel of the picture.
class CropOutsideError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// The size of a `cut`-sized crop whose longer side is at most `maxSide` (never enlarged;
// halves rounded away from zero, each side at least 1 px).
QSize croppedSize(QSizeF cut, int maxSide);

// Turns `picture` clockwise by `quarterTurns` quarter turns, cuts `rect` (in pixels of the
// turned picture, clipped to it) and scales the cut to croppedSize() with smooth filtering.
// Throws CropOutsideError when less than 1 × 1 px of the picture remains. Any thread.
QImage cropPicture(const QImage &picture, const QRectF &rect, int quarterTurns, int maxSide);

// The same, encoded as PNG and written to "kit_check_<ms since the epoch>.png" in `folder`;
// returns the path. Throws CropOutsideError or Error when the file cannot be written.
QString writeCroppedPng(const QImage &picture,
                        const QRectF &rect,
                        int quarterTurns,
                        int maxSide,
                        const QString &folder);

} // namespace dazz
