/*
 * Turns a year's digits into a grid of lit cells once, in the constructor, and paints from that
 * grid: lit cells as shaded drills, the others as faint symbols. Symbols and shade jitter come
 * from a hash of row and column instead of a random source, so repainting changes nothing.
 * paintBox() draws the frame and then calls paintGrid() shifted inwards; both restore the
 * painter's state.
 */
#include "desktop/stats/recap_year_header.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextLayout>

#include "desktop/stats/recap_style.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr char16_t kSymbols[] = u"AK3M7ZH5TXB9";
constexpr int kSymbolCount = 12;
constexpr std::array<QRgb, 6> kDrillPalette{
    0xFF6E1A78, 0xFF94078C, 0xFFBD009C, 0xFFE000B6, 0xFFFF3FCB, 0xFFFF86DC};
constexpr QRgb kSymbolColour = 0xFFCDC3D4;
constexpr QRgb kBorderColour = 0xFFEDE6F0;
constexpr QRgb kShadowColour = 0x38240A28;
// Digits are 7 dots of 2 cells high, so they fill rows 6 to 19 and leave six rows free above and
// below.
constexpr int kFirstDigitRow = 6;

// Rows from the top, dots from the left; five dots wide, seven high.
constexpr std::array<std::array<const char *, 7>, 10> kDigits{{
    {"01110", "10001", "10001", "10001", "10001", "10001", "01110"},
    {"00100", "01100", "00100", "00100", "00100", "00100", "01110"},
    {"01110", "10001", "00001", "00010", "00100", "01000", "11111"},
    {"11110", "00001", "00001", "01110", "00001", "00001", "11110"},
    {"00010", "00110", "01010", "10010", "11111", "00010", "00010"},
    {"11111", "10000", "11110", "00001", "00001", "10001", "01110"},
    {"00110", "01000", "10000", "11110", "10001", "10001", "01110"},
    {"11111", "00001", "00010", "00100", "01000", "01000", "01000"},
    {"01110", "10001", "10001", "01110", "10001", "10001", "01110"},
    {"01110", "10001", "10001", "01111", "00001", "00010", "01100"},
}};

// The casts come before the multiplication, so large products wrap modulo 2^32 instead of
// overflowing a signed int.
std::uint32_t symbolValue(int row, int column)
{
    return recapCellMix(std::uint32_t(column) * 374761393u + std::uint32_t(row) * 668265263u);
}

// The factors are swapped against symbolValue(), so the two patterns differ wherever row and
// column do, barring hash collisions.
std::uint32_t jitterValue(int row, int column)
{
    return recapCellMix(std::uint32_t(row) * 374761393u + std::uint32_t(column) * 668265263u);
}

} // namespace

std::uint32_t recapCellMix(std::uint32_t value)
{
    // The shifts carry high bits down into the low ones, which matter because callers take small
    // remainders. Zero stays zero, so cell (0, 0) gets the first symbol, A.
    std::uint32_t h = value;
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    return h;
}

RecapYearGrid::RecapYearGrid(int year)
    : m_year(year)
    , m_lit(std::size_t(kRows * kColumns), false)
{
    const QString text = QString::number(year);
    const int n = int(text.size());
    // Each digit takes 10 columns plus a gap of 2, with no gap after the last. Four digits need 46
    // and start at 0; three need 34 and start at 6; five need 58 and start at -6, so both ends are
    // cut off.
    const int first = (kColumns - (12 * n - 2)) / 2; // truncates toward zero, as C++ does
    for (int i = 0; i < n; ++i) {
        const QChar character = text.at(i);
        if (!character.isDigit())
            continue; // keeps its slot
        const auto &glyph = kDigits[std::size_t(character.digitValue())];
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 5; ++x) {
                if (glyph[std::size_t(y)][x] != '1')
                    continue;
                // Each dot becomes 2 x 2 cells: in the first of four digits, the dot x = 2, y = 0
                // lights rows 6 and 7, columns 4 and 5. Rows cannot leave the grid, but columns of
                // longer years can, hence the check.
                for (const int row : {kFirstDigitRow + 2 * y, kFirstDigitRow + 1 + 2 * y}) {
                    for (const int column : {first + 12 * i + 2 * x, first + 12 * i + 2 * x + 1}) {
                        if (column >= 0 && column < kColumns)
                            m_lit[std::size_t(row * kColumns + column)] = true;
                    }
                }
            }
        }
    }
}

bool RecapYearGrid::isLit(int row, int column) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return false;
    return m_lit[std::size_t(row * kColumns + column)];
}

int RecapYearGrid::litCount() const
{
    return int(std::count(m_lit.begin(), m_lit.end(), true));
}

QChar RecapYearGrid::symbolAt(int row, int column)
{
    return QChar(kSymbols[symbolValue(row, column) % kSymbolCount]);
}

int RecapYearGrid::shadeAt(int row, int column)
{
    // Runs from 0 at the digits' top left to 1 at their bottom right, three quarters of it by
    // column. Row 13, column 30 gives 0.5 + 0.135 = 0.635, times 6 is 3.8, so shade 3. At exactly
    // 1 the floor is 6, which the clamp brings back to 5.
    const double position = 0.75 * column / 45.0 + 0.25 * (row - kFirstDigitRow) / 13.0;
    int shade = std::clamp(int(std::floor(position * 6)), 0, 5);
    // Two of the seven remainders move the shade by one step, and the ends of the palette hold:
    // shade 3 becomes 2, 4 or stays 3.
    const std::uint32_t jitter = jitterValue(row, column) % 7;
    if (jitter == 0 && shade > 0)
        --shade;
    else if (jitter == 1 && shade < 5)
        ++shade;
    return shade;
}

void RecapYearGrid::paintGrid(QPainter &painter) const
{
    const QFont font = recapFont(QString::fromUtf16(kRecapFontFamily), 10, 500);
    // Each symbol is laid out once and drawn many times. The layouts are filled in place because
    // QTextLayout cannot be copied.
    std::array<QTextLayout, kSymbolCount> symbols;
    std::array<QSizeF, kSymbolCount> sizes;
    for (int i = 0; i < kSymbolCount; ++i) {
        QTextLayout &layout = symbols[std::size_t(i)];
        layout.setText(QString(QChar(kSymbols[i])));
        layout.setFont(font);
        layout.setCacheEnabled(true);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        sizes[std::size_t(i)] = QSizeF(line.naturalTextWidth(), line.height());
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor::fromRgba(kSymbolColour));
    const QColor highlight(255, 255, 255, 153);
    const QColor shadow = QColor::fromRgba(kShadowColour);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (!isLit(r, c)) {
                const auto index = std::size_t(symbolValue(r, c) % kSymbolCount);
                const QSizeF size = sizes[index];
                const QPointF at(kCell * c + (kCell - size.width()) / 2,
                                 kCell * r + (kCell - size.height()) / 2);
                symbols[index].draw(&painter, at);
                continue;
            }
            // A drill is 18 wide in its 20-pixel cell, which leaves 2 pixels between neighbours.
            const double x = kCell * c + 1;
            const double y = kCell * r + 1;
            QPainterPath drill;
            drill.addRoundedRect(QRectF(x, y, 18, 18), 3, 3);
            // Saved for each drill because of the clip: without the restore, the symbols that
            // follow would be clipped to this drill and vanish.
            painter.save();
            painter.setClipPath(drill);
            painter.fillRect(QRectF(x, y, 18, 18),
                             QColor::fromRgba(kDrillPalette[std::size_t(shadeAt(r, c))]));
            QPainterPath shine;
            shine.moveTo(x, y);
            shine.lineTo(x + 8.64, y);
            shine.lineTo(x, y + 8.64);
            shine.closeSubpath();
            painter.fillPath(shine, highlight);
            painter.fillRect(QRectF(x, y + 16, 18, 2), shadow);
            painter.restore();
        }
    }
    painter.restore();
}

void RecapYearGrid::paintBox(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath outer;
    outer.addRoundedRect(QRectF(0, 0, kBoxWidth, kBoxHeight), 20, 20);
    QPainterPath inner;
    // The inner radius is the outer one less the 2 of border, so the ring keeps its width around
    // the corners.
    inner.addRoundedRect(QRectF(2, 2, kBoxWidth - 4, kBoxHeight - 4), 18, 18);
    painter.fillPath(inner, Qt::white);
    painter.fillPath(outer.subtracted(inner), QColor::fromRgba(kBorderColour));
    // The inset on both sides completes the box: 920 + 32 = 952 wide and 520 + 32 = 552 high.
    painter.translate(kBoxInset, kBoxInset);
    paintGrid(painter);
    painter.restore();
}

} // namespace dazz
