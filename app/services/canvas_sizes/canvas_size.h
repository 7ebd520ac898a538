#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "models/project_enums.h"

namespace dazz {

class Project;

// The canvas's drill shapes; each carries the distance between drill centres.
enum class DrillShape
{
    Square,
    Round,
};

double drillPitchMm(DrillShape shape);
// "square" or "round", the name analytics events carry.
QString drillShapeName(DrillShape shape);

// Drills across and down.
struct GridSize
{
    int columns = 1;
    int rows = 1;
    bool operator==(const GridSize &) const = default;
};

// Drills across and down of a canvas: each side divided by the pitch, rounded half away from
// zero, at least 1.
GridSize drillGridSize(DrillShape shape, double widthMm, double heightMm);

// A physical canvas size. A size and its turned copy are different sizes.
class CanvasSize
{
public:
    CanvasSize() = default;

    CanvasSize(double width, double height, SizeMeasureUnit unit)
        : m_width(width)
        , m_height(height)
        , m_unit(unit)
    {}

    double width() const { return m_width; }

    double height() const { return m_height; }

    SizeMeasureUnit unit() const { return m_unit; }

    double widthMm() const;
    double heightMm() const;

    double areaMm2() const { return widthMm() * heightMm(); }

    // Smaller side, "×", larger side, without the unit ("30×40", "12.5×16").
    QString dimensions() const;
    // The same with an ASCII "x": the size's name in analytics events.
    QString eventName() const;
    // "CanvasSize(30.0×40.0 cm)", for log lines.
    QString toString() const;

    CanvasSize shortSideFirst() const;
    // Oriented like a picture of these pixel sides: landscape pictures get landscape canvases.
    CanvasSize turnedLike(int pictureWidth, int pictureHeight) const;
    GridSize gridSize(DrillShape shape) const;

    bool operator==(const CanvasSize &) const = default;

private:
    double m_width = 0;
    double m_height = 0;
    SizeMeasureUnit m_unit = SizeMeasureUnit::Cm;
};

std::size_t qHash(const CanvasSize &size, std::size_t seed = 0) noexcept;

// The squareness rule: the shorter side is at least 0.9 times the longer one.
bool isSquarish(double side1, double side2);

// The sizes offered per squareness and unit, every entry portrait.
QList<CanvasSize> canvasSizeChips(bool square, SizeMeasureUnit unit);
// The two sizes shown first; the second is the larger.
QList<CanvasSize> startingCanvasSizes(bool square, SizeMeasureUnit unit);
// The candidate whose area is nearest; the first of equally near ones. Candidates non-empty.
CanvasSize nearestCanvasSize(const CanvasSize &size, const QList<CanvasSize> &candidates);
// The size shown beside a kit's own size: the smallest table entry larger than it, else the
// largest entry other than it.
CanvasSize sizeBesideKit(const CanvasSize &kitSize, const QList<CanvasSize> &table);

// What the canvas sizes feature reads of a kit.
struct CanvasKit
{
    struct Dimensions
    {
        std::optional<double> width;
        std::optional<double> height;
        SizeMeasureUnit unit = SizeMeasureUnit::Cm;
        bool operator==(const Dimensions &) const = default;
    };

    QString imageUrl;
    std::optional<Dimensions> dimensions;
    bool roundDrills = false; // drill type Round or CrystalRound
    bool operator==(const CanvasKit &) const = default;
};

// What the feature reads of a stored kit.
CanvasKit canvasKitOf(const Project &kit);

// The kit's canvas size, short side first, when both sides are set and within range
// (inch 0.5 to 80, cm 1 to 200).
std::optional<CanvasSize> kitCanvasSize(const CanvasKit &kit);
// Inch when more kits with complete dimensions are in inch than in cm, else cm.
SizeMeasureUnit mostUsedSizeUnit(const QList<CanvasKit> &kits);
// The kit has a cover picture but incomplete dimensions: offer to try sizes for it.
bool kitTriesSizes(const CanvasKit &kit);
// The kit has a cover picture and a usable canvas size: offer to see it in drills.
bool kitShowsInDrills(const CanvasKit &kit);

// The drill count shown to users: above 999 rounded to hundreds (half away from zero).
long long roundedDrillCount(long long count);

// A double as log lines show it: the shortest form, whole numbers with ".0" (30 → "30.0").
QString doubleLogText(double value);

// No decimals for whole numbers, else one decimal (ties away from zero).
QString formattedSizeNumber(double value);

} // namespace dazz
