/*
 * Paints a fixed picture of coloured cells in a rounded, bordered box, with its geometry computed
 * from the side length given at construction.
 */
#include "desktop/stats/recap_mini_mosaic.h"

#include <array>

#include <QPainter>
#include <QPainterPath>

namespace dazz {

namespace {

constexpr std::array<QRgb, 6> kColours{
    0xFF9D0A86, 0xFFC4009E, 0xFFEC00BE, 0xFFFF5FD6, 0xFFFFA3E8, 0xFF5B2470};
constexpr QRgb kGrey = 0xFFE4DEE8;
constexpr QRgb kFill = 0xFFFBFAFC;
constexpr QRgb kBorder = 0xFFECE6EF;
constexpr int kCells = 6;
constexpr double kRecapMiniMosaicGap = 2;

} // namespace

RecapMiniMosaic::RecapMiniMosaic(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setObjectName(QStringLiteral("recapMiniMosaic"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double RecapMiniMosaic::cellSide(int size)
{
    // The 2 is the border on both sides and the 10 is five gaps of kRecapMiniMosaicGap, so a new
    // gap means a new 10 here. Size 64 gives (49.6 - 10) / 6 = 6.6. The result is positive from
    // size 15 up.
    return ((size - 2) * 0.8 - 10) / kCells;
}

void RecapMiniMosaic::paintEvent(QPaintEvent *)
{
    // the picture's own colours in both themes, like the recap picture itself
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset puts the 1-wide pen over whole pixels, so the border stays sharp.
    box.addRoundedRect(QRectF(0.5, 0.5, m_size - 1, m_size - 1), 7, 7);
    painter.fillPath(box, QColor::fromRgba(kFill));
    painter.setPen(QPen(QColor::fromRgba(kBorder), 1));
    painter.drawPath(box);
    painter.setPen(Qt::NoPen);
    const double side = cellSide(m_size);
    const double grid = kCells * side + (kCells - 1) * kRecapMiniMosaicGap;
    const double origin = (m_size - grid) / 2;
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            // Grey falls on the diagonals where i + j is 0, 5 or 10. Elsewhere, row 1 and column 2
            // give (2 + 2) % 6 = 4, the fifth colour.
            const QRgb colour = (i + j) % 5 == 0 ? kGrey : kColours[std::size_t((2 * i + j) % 6)];
            painter.setBrush(QColor::fromRgba(colour));
            painter.drawRoundedRect(QRectF(origin + j * (side + kRecapMiniMosaicGap),
                                           origin + i * (side + kRecapMiniMosaicGap),
                                           side,
                                           side),
                                    1,
                                    1);
        }
    }
}

} // namespace dazz
