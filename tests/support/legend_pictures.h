#pragma once

#include <algorithm>
#include <random>

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QString>
#include <QTransform>

namespace dazz::test {

// One printed legend line: symbol, colour code, drill count.
struct LegendLine
{
    QString symbol;
    QString code;
    QString count;
};

// Twenty lines of DMC codes in ascending order; some counts are DMC codes too.
inline QList<LegendLine> sampleLegend()
{
    const char *const codes[] = {"154",  "224",  "335",  "414",  "503",  "597", "666",
                                 "732",  "778",  "815",  "841",  "913",  "945", "975",
                                 "3041", "3362", "3733", "3778", "3816", "3838"};
    const char *const counts[] = {"310",  "1250", "820",  "415", "96",   "3021", "744",
                                  "150",  "2210", "600",  "38",  "1875", "702",  "466",
                                  "1102", "93",   "5120", "327", "888",  "2405"};
    const QString symbols = QStringLiteral("ABCDEFGHJKMNPRTUVWXY");
    QList<LegendLine> lines;
    for (int i = 0; i < 20; ++i) {
        lines.append(
            {QString(symbols[i]), QString::fromLatin1(codes[i]), QString::fromLatin1(counts[i])});
    }
    return lines;
}

// Thirty lines whose symbols mix letters with the solid shapes kits print, over codes that
// OCR confuses (327 as S27, 779 as 719, 3799 beside a count of 2460).
inline QList<LegendLine> shapesLegend()
{
    const char *const codes[] = {"150", "208",  "310",  "327",  "333",  "349", "400", "436",
                                 "498", "518",  "597",  "612",  "666",  "702", "727", "741",
                                 "779", "798",  "813",  "869",  "890",  "904", "938", "964",
                                 "977", "3011", "3348", "3705", "3799", "3865"};
    const QString symbols = QStringLiteral("▲A●B♦C★D♥E♣F■G▼H♠JKMNPRTUVWXYZ");
    QList<LegendLine> lines;
    for (int i = 0; i < 30; ++i) {
        lines.append({QString(symbols[i]),
                      QString::fromLatin1(codes[i]),
                      QString::number(i == 28 ? 2460 : 40 + (i * 397) % 2900)});
    }
    return lines;
}

// Grey noise of up to ± `amplitude` on every pixel, the same for one `seed`.
inline void addSensorNoise(QImage &picture, unsigned seed, int amplitude)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int n = noise(random);
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255),
                           std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
}

// How the photo of the legend was taken.
struct LegendLook
{
    double turnDegrees = 0;
    bool shaded = false;  // light falls off towards one corner
    bool noised = false;  // sensor noise
    bool blurred = false; // slightly out of focus
};

inline constexpr int kLegendRowHeight = 56;
inline constexpr int kLegendTop = 40;

// The legend drawn black on white, 700 px wide, one row every kLegendRowHeight px.
inline QImage renderLegend(const QList<LegendLine> &lines, const LegendLook &look = {})
{
    const int height = kLegendTop * 2 + kLegendRowHeight * static_cast<int>(lines.size());
    QImage page(700, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(32);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int top = kLegendTop + static_cast<int>(i) * kLegendRowHeight;
            const QRect row(0, top, 700, kLegendRowHeight);
            painter.drawText(row.adjusted(60, 0, 0, 0), Qt::AlignVCenter, lines[i].symbol);
            painter.drawText(row.adjusted(200, 0, 0, 0), Qt::AlignVCenter, lines[i].code);
            painter.drawText(row.adjusted(480, 0, 0, 0), Qt::AlignVCenter, lines[i].count);
        }
    }
    QImage photo = page;
    if (look.turnDegrees != 0) {
        photo = QImage(page.width() + 120, page.height() + 120, QImage::Format_RGB32);
        photo.fill(Qt::white);
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(photo.width() / 2.0, photo.height() / 2.0);
        painter.rotate(look.turnDegrees);
        painter.drawImage(QPointF(-page.width() / 2.0, -page.height() / 2.0), page);
    }
    if (look.shaded) {
        QPainter painter(&photo);
        QLinearGradient shade(0, 0, photo.width(), photo.height());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(60, 40, 20, 130));
        painter.fillRect(photo.rect(), shade);
    }
    if (look.blurred) {
        const QSize size = photo.size();
        photo = photo.scaled(size * 0.6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (look.noised)
        addSensorNoise(photo, 7, 28);
    return photo;
}

// `legend` as a 12-megapixel phone camera shows it: enlarged on a sheet of paper, turned,
// with sensor noise over the whole frame.
inline QImage cameraShotOf(const QImage &legend, double turnDegrees = 3)
{
    QImage shot(3000, 4000, QImage::Format_RGB32);
    shot.fill(QColor(228, 224, 216));
    {
        QPainter painter(&shot);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(QRect(250, 200, 2500, 3600), QColor(250, 250, 247));
        painter.translate(shot.width() / 2.0, shot.height() / 2.0);
        painter.rotate(turnDegrees);
        const double scale = std::min(2200.0 / legend.width(), 3300.0 / legend.height());
        painter.scale(scale, scale);
        painter.drawImage(QPointF(-legend.width() / 2.0, -legend.height() / 2.0), legend);
    }
    addSensorNoise(shot, 5, 14);
    return shot;
}

inline QByteArray jpegOf(const QImage &image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

} // namespace dazz::test
