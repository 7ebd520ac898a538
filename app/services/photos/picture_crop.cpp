/*
 * Turns, cuts and shrinks a picture in one painter pass and can store the result as a PNG.
 * writeCroppedPng() gets its pixels from cropPicture(), which takes its output size from
 * croppedSize(), so the rounding rule lives in one place. No state is kept between calls.
 */
#include "services/photos/picture_crop.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QTransform>

using namespace Qt::StringLiterals;

namespace dazz {

QString CropOutsideError::typeName() const
{
    return u"CropOutsideError"_s;
}

QSize croppedSize(QSizeF cut, int maxSide)
{
    // A 4000 x 3000 cut with maxSide 1000 has scale 0.25 and becomes 1000 x 750. An empty cut
    // keeps scale 1, which avoids a division by zero.
    const double longer = std::max(cut.width(), cut.height());
    const double scale = longer > 0 ? std::min(1.0, maxSide / longer) : 1.0;
    // std::round rounds halves away from zero
    return {std::max(1, int(std::round(cut.width() * scale))),
            std::max(1, int(std::round(cut.height() * scale)))};
}

QImage cropPicture(const QImage &picture, const QRectF &rect, int quarterTurns, int maxSide)
{
    // The % operator keeps the sign, so -1 needs the added 4 to become 3: one turn back equals
    // three forward.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    const QSizeF turned =
        turns % 2 ? QSizeF(picture.height(), picture.width()) : QSizeF(picture.size());
    const QRectF cut = rect.normalized().intersected(QRectF(QPointF(0, 0), turned));
    if (picture.isNull() || cut.width() < 1 || cut.height() < 1)
        throw CropOutsideError(u"Outside the picture"_s);
    const QSize out = croppedSize(cut.size(), maxSide);
    QImage result(out, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // picture → turned frame → the cut's corner at the origin → the output size
    QTransform transform;
    // Each QTransform call acts before the ones already made, so the steps run from the last line
    // up; reordering them changes the result.
    transform.scale(out.width() / cut.width(), out.height() / cut.height());
    transform.translate(-cut.left(), -cut.top());
    transform.translate(turned.width() / 2, turned.height() / 2);
    transform.rotate(90.0 * turns);
    transform.translate(-picture.width() / 2.0, -picture.height() / 2.0);
    painter.setTransform(transform);
    painter.drawImage(QPointF(0, 0), picture);
    painter.end();
    return result;
}

QString writeCroppedPng(
    const QImage &picture, const QRectF &rect, int quarterTurns, int maxSide, const QString &folder)
{
    const QImage cut = cropPicture(picture, rect, quarterTurns, maxSide);
    const QString path =
        QDir(folder).filePath(u"kit_check_%1.png"_s.arg(QDateTime::currentMSecsSinceEpoch()));
    // QSaveFile puts the file in place at commit(), so a failed save leaves no half-written PNG at
    // this path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !cut.save(&file, "PNG") || !file.commit())
        throw Error(u"cannot write the cropped picture: "_s + file.errorString());
    return path;
}

} // namespace dazz
