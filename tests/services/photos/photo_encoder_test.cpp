/*
 * Checks PhotoEncoder, which turns picture files into JPEG renditions of limited size. The tests
 * write pictures or raw bytes into a temporary folder, run an encoder task on the path and decode
 * the result again to compare sizes, pixels and header segments. The size arithmetic, the
 * re-encoding under a byte cap and the media type detection are static functions and are tested
 * without files. Small helpers build and read JPEG segments by hand, so that metadata can be
 * planted in an input and looked for in an output.
 */
#include "services/photos/photo_encoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include "dazz_build_paths.h"
#include "run_task.h"
#include "services/photos/heif_pictures.h"

using namespace Qt::StringLiterals;
using dazz::test::runTask;

namespace dazz {
namespace {

// Bytes that do not decode as JPEG leave the image null and give 0 x 0, so a size comparison also
// proves that the output is a readable JPEG.
QSize sizeOf(const QByteArray &jpeg)
{
    QImage image;
    image.loadFromData(jpeg, "JPEG");
    return image.size();
}

// The markers of a JPEG's header segments, up to the start of the scan.
QList<int> headerMarkers(const QByteArray &jpeg)
{
    QList<int> markers;
    // The first two bytes are the start-of-image marker, which has no length field.
    qsizetype at = 2;
    // Four bytes must remain, two for the marker and two for the length read below.
    while (at + 4 <= jpeg.size() && static_cast<uchar>(jpeg[at]) == 0xFF) {
        const int marker = static_cast<uchar>(jpeg[at + 1]);
        markers.append(marker);
        // The scan's compressed data follows this segment and cannot be walked by segment lengths.
        if (marker == 0xDA)
            break;
        const int length =
            (static_cast<uchar>(jpeg[at + 2]) << 8) | static_cast<uchar>(jpeg[at + 3]);
        // The big-endian length counts its own two bytes but not the marker's. A segment at offset
        // 2 with length 16 therefore puts the next marker at 2 + 2 + 16 = 20.
        at += 2 + length;
    }
    return markers;
}

// An APP1 segment holding EXIF with one entry: the orientation.
QByteArray exifOrientationSegment(quint16 orientation)
{
    // A little-endian TIFF header whose last four bytes say that the directory starts at offset 8,
    // right behind it. The explicit size is needed because the literal contains zero bytes, which
    // would otherwise end it early.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const auto le16 = [&tiff](quint16 v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto le32 = [&](quint32 v) {
        le16(quint16(v & 0xFFFF));
        le16(quint16(v >> 16));
    };
    le16(1);      // one entry
    le16(0x0112); // orientation
    le16(3);      // SHORT
    // The number of values in the entry.
    le32(1);
    le16(orientation);
    // The value field is four bytes wide and a SHORT fills the first two, so the rest is padded.
    le16(0);
    le32(0); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The payload is 6 + 8 + 2 + 12 + 4 = 32 bytes; with the length field itself that makes 34,
    // written high byte first as 00 22.
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

// Wraps finished bytes in a task, as the re-encoding callback must return one. Taking them by
// value keeps them alive inside the coroutine.
QCoro::Task<QByteArray> ready(QByteArray bytes)
{
    co_return bytes;
}

class PhotoEncoderTest : public testing::Test
{
protected:
    QString write(const QString &name, const QImage &image, const char *format = "jpeg")
    {
        const QString path = m_dir.filePath(name);
        QImageWriter writer(path, format);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path;
    }

    // The file is closed when the function returns, so the bytes are flushed before a caller opens
    // the path.
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QImage filled(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(120, 80, 200));
        return image;
    }

    QTemporaryDir m_dir;
    PhotoEncoder m_encoder;
};

TEST_F(PhotoEncoderTest, RenditionsKeepShortSidesAndNeverEnlarge)
{
    struct Case
    {
        int w, h;
        QSize photo, thumbnail;
    };

    // The short side is limited to 1536 for the photo and 400 for the thumbnail, and the long side
    // follows. For 4000 x 3000 that is 4000 * 1536 / 3000 = 2048 and 4000 * 400 / 3000 = 533. At
    // 1000 x 800 the photo is already within its limit and keeps its size.
    const Case cases[] = {
        {4000, 3000, {2048, 1536}, {533, 400}},
        {3024, 4032, {1536, 2048}, {400, 533}},
        {1000, 800, {1000, 800}, {500, 400}},
        {1600, 1600, {1536, 1536}, {400, 400}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const QString path = write(u"in_%1.jpg"_s.arg(c.w), filled(c.w, c.h));
        const PhotoRenditions renditions = runTask(m_encoder.encodeRenditions(path));
        EXPECT_EQ(sizeOf(renditions.photo), c.photo);
        EXPECT_EQ(sizeOf(renditions.thumbnail), c.thumbnail);
        EXPECT_EQ(renditions.contentType, u"image/jpeg"_s);
    }
}

TEST_F(PhotoEncoderTest, ShrinkRulesForKitCheckAndLegendScan)
{
    // The third argument limits the short side: 3000 * 512 / 2000 = 768.
    EXPECT_EQ(PhotoEncoder::shrunkSize(3000, 2000, 512), std::make_pair(768, 512));
    EXPECT_EQ(PhotoEncoder::shrunkSize(500, 300, 512), std::make_pair(500, 300));
    // Here the limit is on the long side and the result is the matching short side: 4000 * 2400 /
    // 6000 = 1600.
    EXPECT_EQ(PhotoEncoder::shortSideWithinLongSide(6000, 4000, 2400), 1600);
    EXPECT_EQ(PhotoEncoder::shortSideWithinLongSide(2400, 1000, 2400), 1000);
    // The exact value is 0.72, but a side must not become 0. With a short side of 1, the next line
    // then gives 10000 / 3 = 3333, so an extreme strip stays longer than 2400.
    EXPECT_EQ(PhotoEncoder::shortSideWithinLongSide(10000, 3, 2400), 1);
    EXPECT_EQ(PhotoEncoder::shrunkSize(10000, 3, 1), std::make_pair(3333, 1));

    const QString path = write(u"kit.jpg"_s, filled(3000, 2000));
    EXPECT_EQ(sizeOf(runTask(m_encoder.encodeForKitCheck(path))), QSize(768, 512));
    const QString scan = write(u"legend.png"_s, filled(3000, 2000), "png");
    EXPECT_EQ(sizeOf(runTask(m_encoder.encodeForLegendScan(scan))), QSize(2400, 1600));
}

TEST_F(PhotoEncoderTest, TurnedPhotoComesOutUprightWithoutExifOrComment)
{
    // stored landscape, left half red: orientation 6 shows it turned clockwise, red on top
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    stored.setText(u"Description"_s, u"taken at home"_s); // Qt writes texts as COM segments
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(stored.save(&buffer, "JPEG", 95));
    // Makes sure the input does carry a comment; otherwise its absence from the output would prove
    // nothing.
    ASSERT_TRUE(headerMarkers(jpeg).contains(0xFE));
    // Offset 2 is just behind the start-of-image marker, ahead of the segments Qt wrote.
    jpeg.insert(2, exifOrientationSegment(6));
    const QString path = writeBytes(u"turned.jpg"_s, jpeg);

    const PhotoRenditions renditions = runTask(m_encoder.encodeRenditions(path));
    for (const QByteArray &out : {renditions.photo, renditions.thumbnail}) {
        QImage image;
        ASSERT_TRUE(image.loadFromData(out, "JPEG"));
        // The turn swaps 40 x 20 to 20 x 40. Both renditions have this size, because the picture
        // is below either limit and is not enlarged.
        EXPECT_EQ(image.size(), QSize(20, 40));
        // The colours meet at y = 20, so both samples lie well inside their halves, and the
        // threshold of 200 leaves room for JPEG loss.
        EXPECT_GT(qRed(image.pixel(10, 5)), 200);
        EXPECT_GT(qBlue(image.pixel(10, 35)), 200);
        const QList<int> markers = headerMarkers(out);
        EXPECT_FALSE(markers.contains(0xE1)) << "EXIF left";
        EXPECT_FALSE(markers.contains(0xFE)) << "comment left";
        EXPECT_TRUE(image.textKeys().isEmpty());
    }
}

TEST_F(PhotoEncoderTest, DecodesWebpAndTiff)
{
    for (const char *format : {"webp", "tiff"}) {
        SCOPED_TRACE(format);
        const QString path =
            write(u"in."_s + QString::fromLatin1(format), filled(900, 600), format);
        const PhotoRenditions renditions = runTask(m_encoder.encodeRenditions(path));
        EXPECT_EQ(sizeOf(renditions.photo), QSize(900, 600));
        EXPECT_EQ(sizeOf(renditions.thumbnail), QSize(600, 400));
    }
}

// A phone's HEIC photo (900 x 600, written by libheif's HEVC encoder). A build without libheif
// refuses it as it refuses any picture it cannot read.
TEST_F(PhotoEncoderTest, DecodesHeicWhereLibheifIsBuilt)
{
    QFile fixture(QString::fromUtf8(DAZZ_TEST_DATA) + QStringLiteral("/phone_photo.heic"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QString path = writeBytes(u"IMG_0001.HEIC"_s, fixture.readAll());
    // Both kinds of build are tested: without HEIC support the picture must be refused with the
    // usual format error, and the size checks below are skipped.
    if (!heifPicturesSupported()) {
        try {
            runTask(m_encoder.encodeRenditions(path));
            FAIL() << "no error";
        } catch (const ImageFormatError &e) {
            EXPECT_EQ(e.message(), u"Unsupported image format"_s);
        }
        return;
    }
    const PhotoRenditions renditions = runTask(m_encoder.encodeRenditions(path));
    EXPECT_EQ(sizeOf(renditions.photo), QSize(900, 600));
    EXPECT_EQ(sizeOf(renditions.thumbnail), QSize(600, 400));
    EXPECT_EQ(renditions.contentType, u"image/jpeg"_s);
    // the legend scan reads only the stored size before it encodes
    EXPECT_EQ(sizeOf(runTask(m_encoder.encodeForLegendScan(path))), QSize(900, 600));
}

TEST_F(PhotoEncoderTest, RefusesWhatIsNoPicture)
{
    const QString text = writeBytes(u"notes.jpg"_s, "just some words, not a picture\n");
    try {
        runTask(m_encoder.encodeRenditions(text));
        FAIL() << "no error";
    } catch (const ImageFormatError &e) {
        EXPECT_EQ(e.message(), u"Unsupported image format"_s);
        // The error carries the path of the refused file, while the legend scan below wraps the
        // same error in a PhotoEncodingException and puts its text in the message.
        EXPECT_EQ(e.source(), text);
    }
    try {
        runTask(m_encoder.encodeForLegendScan(text));
        FAIL() << "no error";
    } catch (const PhotoEncodingException &e) {
        EXPECT_EQ(e.message(), u"Unreadable picture: ImageFormatError: Unsupported image format"_s);
    }
    // A file that cannot be opened is reported as a read error, distinct from one that opens but
    // holds no picture.
    EXPECT_THROW(runTask(m_encoder.encodeRenditions(m_dir.filePath(u"missing.jpg"_s))),
                 FileReadError);
}

TEST_F(PhotoEncoderTest, CapKeepsExactSizeAndReencodesOneByteMore)
{
    std::vector<int> asked;
    // Builds a callback that notes each requested quality and returns the same bytes whatever the
    // quality, so the test decides whether an attempt fits.
    const auto reencode = [&asked](QByteArray result) {
        return PhotoEncoder::Reencode([&asked, result](int quality) {
            asked.push_back(quality);
            return ready(result);
        });
    };
    const qsizetype cap = PhotoEncoder::kPhotoCap;
    const QByteArray exact(cap, 'x');
    // The cap is inclusive: exactly cap bytes pass through without a call to the callback.
    EXPECT_EQ(runTask(PhotoEncoder::fitUnderCap(exact, cap, reencode({}))).size(), cap);
    EXPECT_TRUE(asked.empty());

    // One byte over asks for quality 60, and since that result fits, no lower quality is tried.
    EXPECT_EQ(runTask(PhotoEncoder::fitUnderCap(QByteArray(cap + 1, 'x'), cap, reencode("small"))),
              "small");
    EXPECT_THAT(asked, testing::ElementsAre(60));

    asked.clear();
    try {
        runTask(PhotoEncoder::fitUnderCap(
            QByteArray(cap + 1, 'x'), cap, reencode(QByteArray(cap + 5, 'y'))));
        FAIL() << "no error";
    } catch (const PhotoEncodingException &e) {
        // The size in the message is that of the last attempt, 8388608 + 5, not that of the
        // original, which was one byte over. Qualities 60 and 40 are both tried before giving up.
        EXPECT_EQ(e.message(), u"8388613 bytes is over the 8388608 cap"_s);
    }
    EXPECT_THAT(asked, testing::ElementsAre(60, 40));
}

TEST_F(PhotoEncoderTest, SniffsMediaTypes)
{
    EXPECT_EQ(PhotoEncoder::contentTypeOf("\xFF\xD8\xFF\xE0"), u"image/jpeg"_s);
    EXPECT_EQ(PhotoEncoder::contentTypeOf("\xFF\xD8\xFF"), u"image/jpeg"_s);
    EXPECT_EQ(PhotoEncoder::contentTypeOf("\xFF\xD8"), std::nullopt);
    // WebP is recognised by RIFF in the first four bytes and WEBP in the third four; the bytes
    // between may hold anything. Twelve bytes are enough and eleven are not, just as JPEG needs
    // its first three.
    EXPECT_EQ(PhotoEncoder::contentTypeOf("RIFF\1\2\3\4WEBPVP8 "), u"image/webp"_s);
    EXPECT_EQ(PhotoEncoder::contentTypeOf("RIFF\1\2\3\4WEBP"), u"image/webp"_s);
    EXPECT_EQ(PhotoEncoder::contentTypeOf("RIFF\1\2\3\4WEB"), std::nullopt);
    EXPECT_EQ(PhotoEncoder::contentTypeOf("GIF89a"), std::nullopt);
}

} // namespace
} // namespace dazz
