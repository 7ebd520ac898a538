#pragma once

#include <algorithm>
#include <random>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QString>
#include <QTransform>

namespace dazz::test {

// One printed legend line: symbol, colour code, drill count, and the colour's swatch when the
// legend prints one between the symbol and the code.
struct LegendLine
{
    QString symbol;
    QString code;
    QString count;
    QColor swatch = QColor();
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

// Thirty lines of DMC codes in ascending order, each with the colour's swatch beside its code:
// black, dark and pale ones among them (747 is nearly the paper's white).
inline QList<LegendLine> swatchLegend()
{
    const std::pair<const char *, QRgb> colours[] = {
        {"150", 0xAB0249},  {"310", 0x000000},  {"321", 0xC72B3B},  {"347", 0xBF2D2D},
        {"413", 0x565656},  {"434", 0x985E33},  {"451", 0x917B73},  {"472", 0xD8E498},
        {"500", 0x044D33},  {"517", 0x3B768F},  {"550", 0x5C184E},  {"580", 0x888D33},
        {"603", 0xFFA4BE},  {"699", 0x056517},  {"721", 0xF27842},  {"747", 0xE5FCFD},
        {"754", 0xF7CBBF},  {"800", 0xC0CCDE},  {"820", 0x0E365C},  {"900", 0xD15807},
        {"920", 0xAC5414},  {"931", 0x6A859E},  {"963", 0xFFD7D7},  {"996", 0x30C2EC},
        {"3325", 0xB8D2E6}, {"3345", 0x1B5915}, {"3371", 0x1E1108}, {"3607", 0xC54989},
        {"3685", 0x881531}, {"3746", 0x776B98}};
    const QString symbols = QStringLiteral("AB●CDE▲FGH■JKM▼NPRTUVWXYZ♦QSL♥");
    QList<LegendLine> lines;
    for (int i = 0; i < 30; ++i) {
        lines.append({QString(symbols[i]),
                      QString::fromLatin1(colours[i].first),
                      QString::number(60 + (i * 271) % 2400),
                      QColor::fromRgb(colours[i].second)});
    }
    return lines;
}

// Thirty lines of swatchLegend's codes whose symbols are the ones a reader takes for one
// another: the solid shapes and letters that fill their box when printed bold or blurred (B, E,
// N, R for ■; Y, V for ▼; A for ▲; O and D for ●).
inline QList<LegendLine> confusableLegend()
{
    QList<LegendLine> lines = swatchLegend();
    const QString symbols = QStringLiteral("■B▲C▼E●NRYOVADHKMPUXZGQWTJFLS♦");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        lines[i].symbol = QString(symbols[i]);
        lines[i].count = QString::number(80 + (i * 463) % 2600);
        lines[i].swatch = QColor();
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
    bool bold = false;    // printed in a bold face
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
        font.setBold(look.bold);
        painter.setFont(font);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int top = kLegendTop + static_cast<int>(i) * kLegendRowHeight;
            const QRect row(0, top, 700, kLegendRowHeight);
            if (lines[i].swatch.isValid()) {
                // a swatch as printers draw it: the colour in a thin grey frame
                painter.setPen(QPen(QColor(110, 110, 110), 1));
                painter.setBrush(lines[i].swatch);
                painter.drawRect(QRect(118, top + 10, 44, 36));
                painter.setBrush(Qt::NoBrush);
            }
            painter.setPen(Qt::black);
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
