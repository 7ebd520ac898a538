/*
 * Holds the arithmetic of canvas sizes: units, drill counts, the tables of offered sizes, the
 * choice among them and the texts that show them. Sizes keep the unit they were entered in and are
 * converted to millimetres only for areas and drill grids, which lets cm and inch sizes be
 * compared. The kit functions share one test for complete dimensions, and kitCanvasSize adds the
 * range check on top. All functions are free of shared state.
 */
#include "services/canvas_sizes/canvas_size.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMmPerCm = 10;

double toMm(double side, SizeMeasureUnit unit)
{
    return side * (unit == SizeMeasureUnit::Inch ? kMmPerInch : kMmPerCm);
}

QString shortestText(double value)
{
    std::array<char, 64> buffer{};
    // to_chars gives the shortest digits that read back as the same double, whatever the locale.
    // It writes no terminating zero, so the length comes from the end pointer.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QList<CanvasSize> sizesOf(std::initializer_list<std::pair<double, double>> sides,
                          SizeMeasureUnit unit)
{
    QList<CanvasSize> sizes;
    sizes.reserve(static_cast<qsizetype>(sides.size()));
    for (const auto &[width, height] : sides)
        sizes.append(CanvasSize(width, height, unit));
    return sizes;
}

bool bothSides(const CanvasKit &kit)
{
    return kit.dimensions && kit.dimensions->width && kit.dimensions->height;
}

} // namespace

QString doubleLogText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e21)
        return shortestText(value) + u".0"_s;
    return shortestText(value);
}

double drillPitchMm(DrillShape shape)
{
    return shape == DrillShape::Round ? 2.8 : 2.5;
}

QString drillShapeName(DrillShape shape)
{
    return shape == DrillShape::Round ? u"round"_s : u"square"_s;
}

// A 30×40 cm canvas has 300 / 2.5 = 120 by 160 square drills, or 107 by 143 round ones (107.14 and
// 142.86 before rounding). A zero side still gives one drill, so callers never get an empty grid.
GridSize drillGridSize(DrillShape shape, double widthMm, double heightMm)
{
    const double pitch = drillPitchMm(shape);
    // std::round rounds half away from zero, as the drill counts are defined
    return {std::max(1, static_cast<int>(std::round(widthMm / pitch))),
            std::max(1, static_cast<int>(std::round(heightMm / pitch)))};
}

double CanvasSize::widthMm() const
{
    return toMm(m_width, m_unit);
}

double CanvasSize::heightMm() const
{
    return toMm(m_height, m_unit);
}

QString CanvasSize::dimensions() const
{
    // std::minmax returns references to its arguments. That works here because both are members;
    // passing temporaries would leave the references dangling.
    const auto [small, large] = std::minmax(m_width, m_height);
    return formattedSizeNumber(small) + u"×"_s + formattedSizeNumber(large);
}

QString CanvasSize::eventName() const
{
    const auto [small, large] = std::minmax(m_width, m_height);
    return formattedSizeNumber(small) + u"x"_s + formattedSizeNumber(large);
}

QString CanvasSize::toString() const
{
    return u"CanvasSize("_s + doubleLogText(m_width) + u"×"_s + doubleLogText(m_height) + u" "_s
           + rawStringValue(m_unit) + u")"_s;
}

CanvasSize CanvasSize::shortSideFirst() const
{
    return m_width <= m_height ? *this : CanvasSize(m_height, m_width, m_unit);
}

// A 30×40 canvas for a 1600×900 picture becomes 40×30. When the picture or the canvas is square
// there is nothing to match, and the size stays as it is.
CanvasSize CanvasSize::turnedLike(int pictureWidth, int pictureHeight) const
{
    if (pictureWidth == pictureHeight || m_width == m_height)
        return *this;
    const bool pictureLandscape = pictureWidth > pictureHeight;
    const bool sizeLandscape = m_width > m_height;
    return pictureLandscape == sizeLandscape ? *this : CanvasSize(m_height, m_width, m_unit);
}

GridSize CanvasSize::gridSize(DrillShape shape) const
{
    return drillGridSize(shape, widthMm(), heightMm());
}

std::size_t qHash(const CanvasSize &size, std::size_t seed) noexcept
{
    // Uses the same three fields as operator==, so equal sizes hash alike; a field added to one
    // must be added to the other.
    return qHashMulti(seed, size.width(), size.height(), static_cast<int>(size.unit()));
}

bool isSquarish(double side1, double side2)
{
    const auto [small, large] = std::minmax(side1, side2);
    return small >= 0.9 * large;
}

// Entries must stay in order of growing area, with at least three per table, because
// startingCanvasSizes picks neighbours by index and promises that the second is the larger.
QList<CanvasSize> canvasSizeChips(bool square, SizeMeasureUnit unit)
{
    if (unit == SizeMeasureUnit::Cm) {
        if (square)
            return sizesOf({{20, 20}, {30, 30}, {40, 40}, {50, 50}, {60, 60}}, unit);
        return sizesOf({{20, 30}, {30, 40}, {40, 50}, {40, 60}, {50, 70}, {60, 80}}, unit);
    }
    if (square)
        return sizesOf({{12, 12}, {16, 16}, {22, 22}}, unit);
    return sizesOf({{8, 12}, {12, 16}, {16, 20}, {22, 28}, {24, 32}}, unit);
}

QList<CanvasSize> startingCanvasSizes(bool square, SizeMeasureUnit unit)
{
    const QList<CanvasSize> table = canvasSizeChips(square, unit);
    // the square inch table has only three entries, so it starts at its smallest
    const qsizetype first = square && unit == SizeMeasureUnit::Inch ? 0 : 1;
    return {table.at(first), table.at(first + 1)};
}

CanvasSize nearestCanvasSize(const CanvasSize &size, const QList<CanvasSize> &candidates)
{
    Q_ASSERT(!candidates.isEmpty());
    const double area = size.areaMm2();
    CanvasSize best = candidates.first();
    double bestDistance = std::abs(best.areaMm2() - area);
    for (const CanvasSize &candidate : candidates) {
        const double distance = std::abs(candidate.areaMm2() - area);
        // Strictly less, so the earlier of two equally near candidates stays. For 25×35 cm (87500
        // mm²), 20×30 is 27500 away and 30×40 is 32500 away, so 20×30 wins.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

CanvasSize sizeBesideKit(const CanvasSize &kitSize, const QList<CanvasSize> &table)
{
    QList<CanvasSize> others;
    for (const CanvasSize &size : table) {
        // Equality includes orientation and unit, so a turned copy of the kit's size is not
        // dropped here. Sizes from kitCanvasSize are short side first, like the table entries.
        if (size != kitSize)
            others.append(size);
    }
    std::stable_sort(others.begin(), others.end(), [](const CanvasSize &a, const CanvasSize &b) {
        return a.areaMm2() < b.areaMm2();
    });
    const double area = kitSize.areaMm2();
    for (const CanvasSize &size : others) {
        if (size.areaMm2() > area)
            return size;
    }
    // A 60×80 cm kit has nothing larger in the portrait cm table and gets 50×70. With no other
    // entry at all the kit's own size comes back.
    return others.isEmpty() ? kitSize : others.last();
}

std::optional<CanvasSize> kitCanvasSize(const CanvasKit &kit)
{
    if (!bothSides(kit))
        return std::nullopt;
    const CanvasKit::Dimensions &dimensions = *kit.dimensions;
    const bool inch = dimensions.unit == SizeMeasureUnit::Inch;
    const double low = inch ? 0.5 : 1;
    const double high = inch ? 80 : 200;
    // Both limits are included. If they are raised, largestDrillGrid has to follow.
    const auto inRange = [&](double side) { return side >= low && side <= high; };
    if (!inRange(*dimensions.width) || !inRange(*dimensions.height))
        return std::nullopt;
    return CanvasSize(*dimensions.width, *dimensions.height, dimensions.unit).shortSideFirst();
}

SizeMeasureUnit mostUsedSizeUnit(const QList<CanvasKit> &kits)
{
    int inch = 0;
    int cm = 0;
    for (const CanvasKit &kit : kits) {
        // Only completeness counts here, so a kit with sides out of range still votes for its
        // unit. A tie or an empty list gives cm.
        if (!bothSides(kit))
            continue;
        ++(kit.dimensions->unit == SizeMeasureUnit::Inch ? inch : cm);
    }
    return inch > cm ? SizeMeasureUnit::Inch : SizeMeasureUnit::Cm;
}

bool kitTriesSizes(const CanvasKit &kit)
{
    // Not the opposite of kitShowsInDrills: a kit with both sides set but out of range gets
    // neither offer.
    return !kit.imageUrl.isEmpty() && !bothSides(kit);
}

bool kitShowsInDrills(const CanvasKit &kit)
{
    return !kit.imageUrl.isEmpty() && kitCanvasSize(kit).has_value();
}

long long roundedDrillCount(long long count)
{
    if (count <= 999)
        return count;
    // 1049 becomes 1000 and 1050 becomes 1100.
    return static_cast<long long>(std::round(static_cast<double>(count) / 100)) * 100;
}

QString formattedSizeNumber(double value)
{
    if (value == std::trunc(value))
        return QString::number(static_cast<long long>(value));
    // to_chars rounds exact binary ties (x.25, x.75) to even; sizes want them away from zero
    const double quarters = value * 4;
    if (quarters == std::trunc(quarters)) {
        const auto tenths = static_cast<long long>(std::round(value * 10));
        const long long whole = std::abs(tenths) / 10;
        // The sign is kept apart because a whole part of 0 would lose it: -0.25 gives -3 tenths
        // and "-0.3".
        const QString sign = tenths < 0 ? u"-"_s : QString();
        return sign + QString::number(whole) + u"."_s + QString::number(std::abs(tenths) % 10);
    }
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace dazz
