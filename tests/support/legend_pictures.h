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
    if (look.noised) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-28, 28);
        for (int y = 0; y < photo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                const int n = noise(random);
                const QRgb p = line[x];
                line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255),
                               std::clamp(qGreen(p) + n, 0, 255),
                               std::clamp(qBlue(p) + n, 0, 255));
            }
        }
    }
    return photo;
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
