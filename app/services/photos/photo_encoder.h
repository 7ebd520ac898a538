#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include "utils/error.h"

namespace dazz {

// The two JPEG renditions of an uploaded photo; both share `contentType`.
struct PhotoRenditions
{
    QByteArray photo;
    QByteArray thumbnail;
    QString contentType;
    bool operator==(const PhotoRenditions &) const = default;
};

// A rendition stays over its cap, or the renditions have no common known media type.
class PhotoEncodingException : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// No decoder reads the file ("Unsupported image format"), or its pixels do not decode.
// `source` is the path.
class ImageFormatError : public Error
{
public:
    ImageFormatError(QString message, QString source);
    QString typeName() const override;

    const QString &source() const { return m_source; }

private:
    QString m_source;
};

// A picture file that cannot be opened or read.
class FileReadError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// Turns a picture file into the JPEG bytes that leave the device: decoded with its EXIF
// orientation baked into the pixels, shrunk (never enlarged) and written from a fresh image, so
// no EXIF, comment or colour profile segment of the source survives. Every decode and encode
// runs on a pool thread; the caller's thread only awaits the bytes. Stateless.
// Throws ImageFormatError, PhotoEncodingException, or FileReadError for a file it cannot read.
class PhotoEncoder
{
public:
    static constexpr int kPhotoShortSide = 1536;
    static constexpr int kThumbnailShortSide = 400;
    static constexpr int kQuality = 82;
    static constexpr qsizetype kPhotoCap = 8 * 1024 * 1024;
    static constexpr qsizetype kThumbnailCap = 1024 * 1024;

    using Reencode = std::function<QCoro::Task<QByteArray>(int quality)>;

    QCoro::Task<PhotoRenditions> encodeRenditions(QString sourcePath) const;
    QCoro::Task<QByteArray>
    encodeJpeg(QString sourcePath, int shortSide, int quality = kQuality) const;
    QCoro::Task<QByteArray> encodeForKitCheck(QString sourcePath) const;
    // Throws PhotoEncodingException "Unreadable picture: …" when the header does not read.
    QCoro::Task<QByteArray> encodeForLegendScan(QString sourcePath) const;

    // `bytes` when they fit `cap` (the cap itself fits), else the first of the re-encodes at
    // quality 60, then 40, that does; throws the size message when none does.
    static QCoro::Task<QByteArray> fitUnderCap(QByteArray bytes, qsizetype cap, Reencode reencode);
    // "image/jpeg", "image/webp" or none, from the first bytes.
    static std::optional<QString> contentTypeOf(const QByteArray &bytes);
    // The size a w × h picture is shrunk to for short side t (never enlarged).
    static std::pair<int, int> shrunkSize(int width, int height, int shortSide);
    // The short side that keeps the long side within `longSide`, at least 1.
    static int shortSideWithinLongSide(int width, int height, int longSide);
};

} // namespace dazz
