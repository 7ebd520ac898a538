/*
 * Turns picture files into JPEG bytes of a wanted size, with decoding and encoding run on a
 * worker. encodeJpegs is the core: it decodes the upright picture once, through Qt or else through
 * the HEIF functions, then scales, strips and writes it for each short side asked for. The public
 * methods choose sides and quality around it. encodeRenditions also makes a rendition that is over
 * its cap again at lower quality. Failures travel as exceptions through the awaited task.
 */
#include "services/photos/photo_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "services/photos/heif_pictures.h"
#include "utils/background_task.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Qt refuses pictures over 256 MB by default; photos of large cameras need more while decoding
constexpr int kAllocationLimitMb = 1024;
// A limit for the longer side; encodeForLegendScan converts it to the short side that the encoder
// works with.
constexpr int kLegendScanLongSide = 2400;
constexpr int kLegendScanQuality = 85;
constexpr int kKitCheckShortSide = 512;
// Tried in this order once the first encoding is over its cap.
constexpr std::array kReencodeQualities = {60, 40};

// Doubles as a signal: decodeUpright and headerSize compare messages with this text to decide
// whether to try HEIF, so errors about damaged pictures must carry another text.
const QString kUnsupported = u"Unsupported image format"_s;

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(u"cannot open %1: %2"_s.arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so without this check a truncated
    // picture would go on to the decoder.
    if (file.error() != QFileDevice::NoError)
        throw FileReadError(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    return bytes;
}

// Runs `use` on a reader over the whole file, its format decided from the bytes; throws the
// format error when no decoder knows them.
template <typename Use>
auto withReader(const QString &path, Use use)
{
    // The reader draws on the buffer and the buffer on these bytes, so all three stay in scope
    // until the callable returns; its result must not refer to the reader.
    QByteArray bytes = readWholeFile(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        throw ImageFormatError(kUnsupported, path);
    return use(reader);
}

// The upright picture and its size before any reduction.
struct Decoded
{
    QImage image;
    QSize original;
};

// Decodes with Qt's readers (see decodeUpright).
Decoded decodeQtUpright(const QString &path, int largestShortSide)
{
    return withReader(path, [&path, largestShortSide](QImageReader &reader) {
        reader.setAutoTransform(true); // bakes the EXIF orientation into the pixels
        reader.setAllocationLimit(kAllocationLimitMb);
        // The size as stored, before the EXIF turn; it is invalid when the format cannot tell it
        // without decoding.
        const QSize stored = reader.size();
        // The 270 degree turn and the mirrored quarter turns contain this bit too, so the test
        // covers each case where width and height swap.
        const bool turned =
            (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
        const QSize original = turned ? stored.transposed() : stored;
        if (stored.isValid()) {
            const auto [w, h] =
                PhotoEncoder::shrunkSize(original.width(), original.height(), largestShortSide);
            // Scaling works on the stored orientation, so the upright target is swapped back. For
            // 4000 × 3000 stored with a quarter turn and a limit of 1000, the original is 3000 ×
            // 4000, the upright target 1000 × 1333 and the scaled size 1333 × 1000.
            const QSize target = turned ? QSize(h, w) : QSize(w, h);
            if (target != stored)
                reader.setScaledSize(target); // scaling comes before the turn
        }
        QImage image = reader.read();
        if (image.isNull()) {
            // Gets the same text as a failed canRead, so the HEIF path is tried; other read errors
            // are final.
            if (reader.error() == QImageReader::UnsupportedFormatError)
                throw ImageFormatError(kUnsupported, path);
            throw ImageFormatError(u"Undecodable picture: "_s + reader.errorString(), path);
        }
        // Without a stored size nothing was reduced, so the decoded picture's own size is the
        // original.
        return Decoded{image, original.isValid() ? original : image.size()};
    });
}

// The HEIC/HEIF path of decodeUpright; rethrows the format error for anything else.
Decoded decodeHeifUpright(const QString &path, int largestShortSide, const ImageFormatError &error)
{
    const std::optional<QImage> image = decodeHeif(readWholeFile(path));
    // The caller then sees the error from Qt's attempt, not a separate one about HEIF.
    if (!image)
        throw error;
    // This picture is already upright and decoded in full, so no sides are swapped and the
    // reduction follows afterwards.
    const auto [w, h] = PhotoEncoder::shrunkSize(image->width(), image->height(), largestShortSide);
    const QImage scaled =
        QSize(w, h) == image->size()
            ? *image
            : image->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Decoded{scaled, image->size()};
}

// Decodes the upright picture at no more than `largestShortSide`: JPEG then decodes at a
// fraction of its size, which is most of the time a camera photo takes.
Decoded decodeUpright(const QString &path, int largestShortSide)
{
    try {
        return decodeQtUpright(path, largestShortSide);
    } catch (const ImageFormatError &e) {
        if (e.message() != kUnsupported)
            throw;
        return decodeHeifUpright(path, largestShortSide, e);
    }
}

// A new image holding only the pixels: the decoder's texts (JPEG comments, EXIF leftovers) and
// colour space stay behind, so the writer has nothing to copy out.
QImage pixelsOnly(const QImage &image)
{
    // Both formats use four bytes per pixel, so rows can be copied whole below. Premultiplied
    // alpha is also what the blending in writeJpeg relies on.
    const QImage rgb = image.hasAlphaChannel()
                           ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                           : image.convertToFormat(QImage::Format_RGB32);
    QImage fresh(rgb.size(), rgb.format());
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), rgb.bytesPerLine(), fresh.scanLine(y));
    return fresh;
}

QByteArray writeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        // JPEG has no alpha: transparent parts become white, not black
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y) {
            // Reads the pixels as premultiplied ARGB, the format pixelsOnly gives to pictures with
            // alpha.
            const auto *src = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            auto *dst = reinterpret_cast<QRgb *>(opaque.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(src[x]);
                // Over white, a premultiplied channel just gains what the alpha leaves open.
                // Half-transparent red with alpha 128 is stored as 128, 0, 0 and becomes 255, 127,
                // 127; the sum cannot pass 255 because a premultiplied channel is at most its
                // alpha.
                const auto blend = [a](int premultiplied) { return premultiplied + (255 - a); };
                dst[x] = qRgb(blend(qRed(src[x])), blend(qGreen(src[x])), blend(qBlue(src[x])));
            }
        }
    }
    if (!writer.write(opaque))
        throw PhotoEncodingException(u"JPEG encoding failed: "_s + writer.errorString());
    return bytes;
}

// Decodes once, large enough for the biggest side, and returns the JPEGs in the order of
// shortSides, which encodeRenditions relies on. The list must not be empty, since its maximum is
// dereferenced.
QList<QByteArray> encodeJpegs(const QString &path, const QList<int> &shortSides, int quality)
{
    const Decoded decoded =
        decodeUpright(path, *std::max_element(shortSides.begin(), shortSides.end()));
    QList<QByteArray> encoded;
    for (const int side : shortSides) {
        // sizes follow from the original, so a reduced decode gives the same renditions
        const auto [w, h] =
            PhotoEncoder::shrunkSize(decoded.original.width(), decoded.original.height(), side);
        const QImage &image = decoded.image;
        // A decode already reduced to this size is used as it is, which saves a second resampling.
        const QImage shrunk =
            w == image.width() && h == image.height()
                ? image
                : image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        encoded.append(writeJpeg(pixelsOnly(shrunk), quality));
    }
    return encoded;
}

// Gives the size as stored, without the EXIF turn. That suffices for the legend scan, which only
// compares the longer side with the shorter one.
QSize headerSize(const QString &path)
{
    try {
        return withReader(path, [&path](QImageReader &reader) {
            const QSize size = reader.size();
            // A reader that cannot tell the size counts as not knowing the format, which leads to
            // the HEIF attempt below.
            if (!size.isValid())
                throw ImageFormatError(kUnsupported, path);
            return size;
        });
    } catch (const ImageFormatError &e) {
        if (e.message() != kUnsupported)
            throw;
        // the stored size is enough: no need to decode the pixels
        const std::optional<QSize> size = heifSize(readWholeFile(path));
        if (!size)
            throw;
        return *size;
    }
}

QCoro::Task<QByteArray> encodeOne(QString sourcePath, int shortSide, int quality)
{
    // named first: g++ 12 mishandles a capturing lambda inside a co_await expression
    const auto work = [sourcePath, shortSide, quality] {
        return encodeJpegs(sourcePath, {shortSide}, quality);
    };
    const QList<QByteArray> encoded = co_await runInBackground<QList<QByteArray>>(work);
    // An empty list gives an empty array here instead of an out-of-range access.
    co_return encoded.value(0);
}

int roundHalfAway(double value)
{
    return static_cast<int>(std::round(value));
}

} // namespace

QString PhotoEncodingException::typeName() const
{
    return u"PhotoEncodingException"_s;
}

ImageFormatError::ImageFormatError(QString message, QString source)
    : Error(std::move(message))
    , m_source(std::move(source))
{}

QString ImageFormatError::typeName() const
{
    return u"ImageFormatError"_s;
}

QString FileReadError::typeName() const
{
    return u"FileReadError"_s;
}

// Scales so that the shorter side becomes shortSide exactly and the longer one is rounded: 4000 ×
// 3000 at 1000 gives 1333 × 1000. It never enlarges, and for a shortSide of zero or more, a
// picture with a zero side returns before the division.
std::pair<int, int> PhotoEncoder::shrunkSize(int width, int height, int shortSide)
{
    const int shorter = std::min(width, height);
    if (shortSide >= shorter)
        return {width, height};
    const double factor = static_cast<double>(shortSide) / shorter;
    if (width >= height)
        return {roundHalfAway(factor * width), shortSide};
    return {shortSide, roundHalfAway(factor * height)};
}

int PhotoEncoder::shortSideWithinLongSide(int width, int height, int longSide)
{
    const int longer = std::max(width, height);
    const int shorter = std::min(width, height);
    if (longSide >= longer)
        return shorter;
    // For 4000 × 3000 and a limit of 2400 this is 3000 × 2400 / 4000 = 1800. The cast comes first
    // so the product cannot overflow int, and the lower bound keeps thin strips alive: 10000 × 1
    // would round to 0.
    return std::max(1, roundHalfAway(static_cast<double>(shorter) * longSide / longer));
}

std::optional<QString> PhotoEncoder::contentTypeOf(const QByteArray &bytes)
{
    // The start-of-image marker and the first byte of the next one.
    if (bytes.size() > 2 && bytes.startsWith("\xFF\xD8\xFF"))
        return u"image/jpeg"_s;
    // A RIFF file has a four-byte length after its tag, so the WEBP tag stands at offset 8.
    if (bytes.size() > 11 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return u"image/webp"_s;
    return std::nullopt;
}

QCoro::Task<QByteArray>
PhotoEncoder::encodeJpeg(QString sourcePath, int shortSide, int quality) const
{
    return encodeOne(std::move(sourcePath), shortSide, quality);
}

// Returns the bytes untouched when they fit, and exactly the cap still fits. Otherwise it awaits
// one new encoding after the other and keeps the first that fits; when none does, the error names
// the size of the last attempt. The callable is taken by value, so it lives in the coroutine
// across the waits.
QCoro::Task<QByteArray>
PhotoEncoder::fitUnderCap(QByteArray bytes, qsizetype cap, Reencode reencode)
{
    if (bytes.size() <= cap)
        co_return bytes;
    QByteArray last;
    for (const int quality : kReencodeQualities) {
        last = co_await reencode(quality);
        if (last.size() <= cap)
            co_return last;
    }
    throw PhotoEncodingException(u"%1 bytes is over the %2 cap"_s.arg(last.size()).arg(cap));
}

QCoro::Task<PhotoRenditions> PhotoEncoder::encodeRenditions(QString sourcePath) const
{
    // one decode serves both renditions; only an over-cap rendition decodes again
    const auto work = [sourcePath] {
        return encodeJpegs(sourcePath, {kPhotoShortSide, kThumbnailShortSide}, kQuality);
    };
    const QList<QByteArray> encoded = co_await runInBackground<QList<QByteArray>>(work);
    // Guards the two indexed reads below.
    if (encoded.size() != 2)
        throw PhotoEncodingException(u"Unexpected output format"_s);
    // Encodes from the source file again, not from the JPEG that was too big, so losses do not add
    // up.
    const Reencode photoAgain = [sourcePath](int quality) {
        return encodeOne(sourcePath, kPhotoShortSide, quality);
    };
    const Reencode thumbnailAgain = [sourcePath](int quality) {
        return encodeOne(sourcePath, kThumbnailShortSide, quality);
    };
    QByteArray photo = co_await fitUnderCap(encoded[0], kPhotoCap, photoAgain);
    QByteArray thumbnail = co_await fitUnderCap(encoded[1], kThumbnailCap, thumbnailAgain);
    const auto photoType = contentTypeOf(photo);
    // PhotoRenditions carries a single type for both pictures, so they must agree; an unrecognised
    // thumbnail fails the comparison too.
    if (!photoType || photoType != contentTypeOf(thumbnail))
        throw PhotoEncodingException(u"Unexpected output format"_s);
    co_return PhotoRenditions{std::move(photo), std::move(thumbnail), *photoType};
}

QCoro::Task<QByteArray> PhotoEncoder::encodeForKitCheck(QString sourcePath) const
{
    co_return co_await encodeOne(std::move(sourcePath), kKitCheckShortSide, kQuality);
}

QCoro::Task<QByteArray> PhotoEncoder::encodeForLegendScan(QString sourcePath) const
{
    int shortSide = 0;
    try {
        // Even the header is read on the worker, because readWholeFile loads the entire file for
        // it.
        const auto work = [sourcePath] {
            const QSize size = headerSize(sourcePath);
            return shortSideWithinLongSide(size.width(), size.height(), kLegendScanLongSide);
        };
        shortSide = co_await runInBackground<int>(work);
    } catch (const Error &e) {
        // Covers finding the size only; an error from the encoding below leaves with its own type.
        throw PhotoEncodingException(u"Unreadable picture: "_s + e.toString());
    }
    // The path is moved only now, since the work above took its own copy.
    co_return co_await encodeOne(std::move(sourcePath), shortSide, kLegendScanQuality);
}

} // namespace dazz
