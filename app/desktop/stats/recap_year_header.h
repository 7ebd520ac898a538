#pragma once

#include <cstdint>
#include <vector>

#include <QChar>

class QPainter;

namespace dazz {

// The year of the recap picture as a mosaic of drills on a 26 x 46 grid of 20-pixel cells:
// the cells of the year's digits are drills, every other cell a faint symbol. Fully set by
// the year: the same year always gives the same pixels.
class RecapYearGrid
{
public:
    static constexpr int kRows = 26;
    static constexpr int kColumns = 46;
    static constexpr int kCell = 20;
    // The framed box around the grid: 2 of border and 14 of padding on every side.
    static constexpr int kBoxWidth = 952;
    static constexpr int kBoxHeight = 552;
    static constexpr int kBoxInset = 16;

    explicit RecapYearGrid(int year);

    int year() const { return m_year; }

    bool isLit(int row, int column) const;
    int litCount() const;
    // The symbol an unlit cell shows.
    static QChar symbolAt(int row, int column);
    // The palette index (0 darkest to 5) of a lit cell, jitter included.
    static int shadeAt(int row, int column);

    // The 920 x 520 grid with its top-left corner at the painter's origin.
    void paintGrid(QPainter &painter) const;
    // The white, bordered, rounded box with the grid inside; top-left at the origin.
    void paintBox(QPainter &painter) const;

private:
    int m_year;
    std::vector<bool> m_lit;
};

// The cell hash of the mosaic (unsigned 32-bit arithmetic).
std::uint32_t recapCellMix(std::uint32_t value);

} // namespace dazz
