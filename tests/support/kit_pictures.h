#pragma once

#include <algorithm>
#include <random>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>

#include "legend_pictures.h"

namespace dazz::test {

// Whole numbers from `low` to `high` drawn from one seed, the same ones for that seed.
class SeededPick
{
public:
    explicit SeededPick(unsigned seed)
        : m_random(seed)
    {}

    int operator()(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

private:
    std::mt19937 m_random;
};

// A kit cover drawn from `seed`: gradients, shapes and text, detailed like a printed cover.
inline QImage renderKitCover(unsigned seed, QSize size = QSize(1200, 1600))
{
    SeededPick pick(seed);
    QImage cover(size, QImage::Format_RGB32);
    QPainter painter(&cover);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor::fromHsv(pick(0, 359), pick(80, 200), pick(150, 255)));
    sky.setColorAt(1, QColor::fromHsv(pick(0, 359), pick(80, 200), pick(60, 200)));
    painter.fillRect(cover.rect(), sky);
    for (int i = 0; i < 90; ++i) {
        painter.setPen(QPen(QColor::fromHsv(pick(0, 359), pick(0, 255), pick(0, 255)), pick(2, 9)));
        painter.setBrush(
            QColor::fromHsv(pick(0, 359), pick(60, 255), pick(40, 255), pick(120, 255)));
        const QRect box(
            pick(-100, size.width()), pick(-100, size.height()), pick(30, 260), pick(30, 260));
        switch (pick(0, 2)) {
        case 0:
            painter.drawEllipse(box);
            break;
        case 1:
            painter.drawRect(box);
            break;
        default:
            painter.drawPolygon(QPolygonF{QPointF(box.left(), box.bottom()),
                                          QPointF(box.center().x(), box.top()),
                                          QPointF(box.right(), box.bottom())});
        }
    }
    QFont font = painter.font();
    for (int i = 0; i < 12; ++i) {
        font.setPixelSize(pick(40, 120));
        font.setBold(pick(0, 1) == 1);
        painter.setFont(font);
        painter.setPen(QColor::fromHsv(pick(0, 359), pick(0, 255), pick(0, 255)));
        painter.drawText(pick(0, std::max(0, size.width() - 300)),
                         pick(80, size.height()),
                         QString::number(pick(1000, 99999), 36).toUpper());
    }
    return cover;
}

// `cover` as a phone photo of a shop listing shows it: turned in perspective inside a
// screenshot-like frame with a title bar, price lines and buttons, with sensor noise.
inline QImage photographAtAngle(const QImage &cover, unsigned seed = 11)
{
    QImage shot(1280, 1000, QImage::Format_RGB32);
    shot.fill(QColor(246, 246, 248));
    QPainter painter(&shot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(QRect(0, 0, 1280, 70), QColor(40, 44, 52));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(30);
    painter.setFont(font);
    painter.drawText(
        QRect(24, 0, 900, 70), Qt::AlignVCenter, QString::fromUtf8("Diamond painting kit 40x50"));
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(
        QRect(760, 160, 480, 60), Qt::AlignLeft, QString::fromUtf8("Full drill, round"));
    painter.drawText(QRect(760, 240, 480, 60), Qt::AlignLeft, QString::fromUtf8("$ 24.99"));
    painter.fillRect(QRect(760, 340, 360, 70), QColor(200, 0, 159));
    painter.setPen(Qt::white);
    painter.drawText(QRect(760, 340, 360, 70), Qt::AlignCenter, QString::fromUtf8("Add to cart"));
    const QPolygonF from(QRectF(QPointF(0, 0), QSizeF(cover.size())));
    const QPolygonF to{QPointF(90, 150), QPointF(640, 110), QPointF(700, 900), QPointF(60, 940)};
    QTransform warp;
    QTransform::quadToQuad(from, to, warp);
    painter.setTransform(warp);
    painter.drawImage(0, 0, cover);
    painter.end();
    addSensorNoise(shot, seed, 12);
    return shot;
}

// `cover` with the shop's own label across its foot, as every cover of one shop carries it:
// a band with the brand, a logo and the kit's size.
inline QImage withShopLabel(QImage cover)
{
    QPainter painter(&cover);
    painter.setRenderHint(QPainter::Antialiasing);
    const int band = cover.height() / 6;
    const QRect foot(0, cover.height() - band, cover.width(), band);
    painter.fillRect(foot, QColor(250, 250, 250));
    painter.setPen(QPen(QColor(20, 20, 20), 4));
    painter.setBrush(QColor(200, 0, 90));
    const int logo = band * 7 / 10;
    painter.drawEllipse(QRect(foot.left() + band / 6, foot.top() + band * 3 / 20, logo, logo));
    QFont font = painter.font();
    font.setPixelSize(band * 2 / 5);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(
        foot.adjusted(band, 0, 0, 0), Qt::AlignCenter, QStringLiteral("DAZZ ART 40x50"));
    return cover;
}

// Copies of `cover` as they reach a kit check: cut to its middle, made small, compressed hard.
inline QImage croppedCopy(const QImage &cover)
{
    return cover.copy(cover.rect().adjusted(
        cover.width() / 10, cover.height() / 12, -cover.width() / 8, -cover.height() / 10));
}

inline QImage resizedCopy(const QImage &cover)
{
    return cover.scaledToWidth(cover.width() * 2 / 5, Qt::SmoothTransformation);
}

inline QImage recompressedCopy(const QImage &cover)
{
    QImage copy;
    copy.loadFromData(jpegOf(cover.scaledToWidth(cover.width() / 2, Qt::SmoothTransformation), 20),
                      "JPEG");
    return copy;
}

// A cover with little texture, as simple drawings are: a background and a few large fields of
// flat colour, with a little sensor noise. Different seeds give different colours and fields.
inline QImage renderFlatCover(unsigned seed, QSize size = QSize(600, 800))
{
    SeededPick pick(seed);
    QImage cover(size, QImage::Format_RGB32);
    cover.fill(QColor::fromHsv(pick(0, 359), pick(40, 160), pick(170, 250)));
    QPainter painter(&cover);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int w = size.width();
    const int h = size.height();
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(QColor::fromHsv(pick(0, 359), pick(90, 255), pick(60, 240)));
        const QRect box(pick(-w / 4, w / 2),
                        pick(-h / 4, h * 2 / 3),
                        pick(w / 3, w * 3 / 4),
                        pick(h / 4, h / 2));
        if (pick(0, 1) == 0)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    painter.end();
    addSensorNoise(cover, seed, 6);
    return cover;
}

// A cover that is all soft colour: a linear gradient between two colours at an angle of its
// own and one large radial glow.
inline QImage renderGradientCover(unsigned seed, QSize size = QSize(600, 800))
{
    SeededPick pick(seed);
    QImage cover(size, QImage::Format_RGB32);
    QPainter painter(&cover);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();
    QLinearGradient wash(pick(0, w), 0, pick(0, w), h);
    wash.setColorAt(0, QColor::fromHsv(pick(0, 359), pick(60, 220), pick(160, 255)));
    wash.setColorAt(1, QColor::fromHsv(pick(0, 359), pick(60, 220), pick(40, 160)));
    painter.fillRect(cover.rect(), wash);
    const QPointF centre(pick(w / 5, w * 4 / 5), pick(h / 5, h * 4 / 5));
    QRadialGradient glow(centre, pick(w / 4, w / 2));
    const QColor light = QColor::fromHsv(pick(0, 359), pick(40, 200), 255);
    glow.setColorAt(0, light);
    glow.setColorAt(1, QColor(light.red(), light.green(), light.blue(), 0));
    painter.fillRect(cover.rect(), glow);
    painter.end();
    addSensorNoise(cover, seed, 4);
    return cover;
}

// `cover` turned by `degrees` on a canvas grown to hold it, the corners white, as an image
// editor turns a picture.
inline QImage turnedCopy(const QImage &cover, double degrees)
{
    QTransform turn;
    turn.rotate(degrees);
    const QRect bounds = turn.mapRect(QRectF(cover.rect())).toAlignedRect();
    QImage turned(bounds.size(), QImage::Format_RGB32);
    turned.fill(Qt::white);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(turned.width() / 2.0, turned.height() / 2.0);
    painter.rotate(degrees);
    painter.drawImage(QPointF(-cover.width() / 2.0, -cover.height() / 2.0), cover);
    return turned;
}

// `cover` saved again as a JPEG of `quality`.
inline QImage compressedCopy(const QImage &cover, int quality)
{
    QImage copy;
    copy.loadFromData(jpegOf(cover, quality), "JPEG");
    return copy;
}

// A picture with nothing for features to hold on to: one flat colour with a soft gradient.
inline QImage renderPlainCover(QColor colour, QSize size = QSize(600, 800))
{
    QImage cover(size, QImage::Format_RGB32);
    QPainter painter(&cover);
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, colour.lighter(130));
    shade.setColorAt(1, colour.darker(130));
    painter.fillRect(cover.rect(), shade);
    return cover;
}

} // namespace dazz::test
