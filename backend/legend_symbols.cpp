/*
 * Finds and names a printed legend's symbols from ink geometry. glyphBeforeCode cuts a strip into
 * blobs and gives back one box, the form ShapeTemplates::read takes along with a mask. The
 * ShapeTemplates constructor draws its shapes once and passes them through squareCells, which read
 * also uses on the glyph, so the two compare cell by cell. swatchColumn works apart from these, on
 * a page's blob list, and two small rules weigh a letter by its height or its likeness to a shape.
 * Boxes are half-open: right and bottom lie one past the last ink pixel.
 */
#include "legend_symbols.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <string_view>

namespace dazz::backend {
namespace {

struct ShapePoint
{
    double x;
    double y;
};

// Even-odd rule: a ray runs from the point towards larger x, and each edge it crosses flips the
// answer. For an empty polygon j wraps round, but the loop body does not run and the answer is
// false.
bool insideShapePolygon(const std::vector<ShapePoint> &polygon, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const ShapePoint &a = polygon[i];
        const ShapePoint &b = polygon[j];
        // The first test passes only when the edge's ends lie on different sides of y, so b.y -
        // a.y is not zero in the division. Horizontal edges are skipped by it, and a corner shared
        // by two edges is not counted twice where the outline simply passes through y.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool insideShapeDisk(double x, double y, double cx, double cy, double r)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Ten corners, 36 degrees apart, alternate between the outer radius 0.5 and the inner 0.21. The
// first angle is -90 degrees, which is the top point because y grows downwards.
std::vector<ShapePoint> shapeStar()
{
    std::vector<ShapePoint> points;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 0.5 : 0.5 * 0.42;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        points.push_back({0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle)});
    }
    return points;
}

// The glyph's ink box brought to kSide × kSide: a cell is ink when most of what it covers is.
std::vector<std::uint8_t> squareCells(const InkMask &mask, const InkBox &box, int side)
{
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(side * side), 0);
    const double w = box.right - box.left;
    const double h = box.bottom - box.top;
    constexpr int kSamples = 3;
    for (int cy = 0; cy < side; ++cy) {
        for (int cx = 0; cx < side; ++cx) {
            int ink = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Width and height are scaled separately, so the glyph's proportions are lost
                    // here; read checks them beforehand. For a box 64 wide and 32 cells, cell 1's
                    // first sample is (1 + 0.167) * 64 / 32 = 2.33, so column 2 of the box. The
                    // clamp keeps the sample on the last column at most, which needs a box that is
                    // not empty.
                    const int x =
                        box.left
                        + std::min(box.right - box.left - 1,
                                   static_cast<int>((cx + (sx + 0.5) / kSamples) * w / side));
                    const int y =
                        box.top
                        + std::min(box.bottom - box.top - 1,
                                   static_cast<int>((cy + (sy + 0.5) / kSamples) * h / side));
                    ink += mask.at(x, y) ? 1 : 0;
                }
            }
            // Of nine samples at least five must be ink: 5 * 2 = 10 exceeds 9, while 4 * 2 = 8
            // does not.
            cells[static_cast<std::size_t>(cy * side + cx)] = ink * 2 > kSamples * kSamples ? 1 : 0;
        }
    }
    return cells;
}

InkBox inkBoxOfMask(const InkMask &mask)
{
    // Starts inside out so that the first ink pixel sets all four sides. A mask without ink leaves
    // it that way, and InkBox::empty() then holds.
    InkBox box{mask.width, mask.height, 0, 0};
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (!mask.at(x, y))
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

// Intersection over union. The bitwise operators count cells correctly only because the cells are
// 0 or 1, and b must have at least as many cells as a. Two blank grids give 0 rather than a
// division by zero.
double cellOverlap(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    int both = 0;
    int either = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        both += a[i] & b[i];
        either += a[i] | b[i];
    }
    return either == 0 ? 0 : static_cast<double>(both) / either;
}

} // namespace

// Labels the blobs, drops specks and ink outside the line's band, then grows one box from the
// rightmost blob that is left. An explicit stack replaces recursion, so a large blob cannot
// exhaust the call stack.
InkBox glyphBeforeCode(const InkMask &strip, int speck, int gap)
{
    // blobs of 8-connected ink, by flood fill
    std::vector<int> label(strip.ink.size(), -1);
    std::vector<InkBox> blobs;
    std::vector<int> sizes;
    std::vector<int> stack;
    for (int start = 0; start < static_cast<int>(strip.ink.size()); ++start) {
        if (!strip.ink[static_cast<std::size_t>(start)]
            || label[static_cast<std::size_t>(start)] >= 0)
            continue;
        const int id = static_cast<int>(blobs.size());
        InkBox box{strip.width, strip.height, 0, 0};
        int size = 0;
        stack.push_back(start);
        // Pixels are labelled when pushed, not when popped, so each enters the stack once and size
        // counts it once.
        label[static_cast<std::size_t>(start)] = id;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % strip.width;
            const int y = at / strip.width;
            ++size;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    // Without the column test, nx = -1 would index the last pixel of the row above
                    // and join ink from opposite edges of the strip.
                    if (nx < 0 || ny < 0 || nx >= strip.width || ny >= strip.height)
                        continue;
                    const auto next = static_cast<std::size_t>(ny * strip.width + nx);
                    if (strip.ink[next] && label[next] < 0) {
                        label[next] = id;
                        stack.push_back(static_cast<int>(next));
                    }
                }
            }
        }
        blobs.push_back(box);
        sizes.push_back(size);
    }
    std::vector<InkBox> kept;
    // the neighbouring lines' glyphs reach into the strip's top and bottom quarters only
    const int bandTop = strip.height / 4;
    // Taken from the height rather than as three times bandTop, so rounding leaves the band wider.
    // With a height of 40 the band is rows 10 to 29: a blob whose bottom is 10 ends on row 9 and
    // is dropped, one whose bottom is 11 stays.
    const int bandBottom = strip.height - strip.height / 4;
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        if (sizes[i] >= speck && blobs[i].bottom > bandTop && blobs[i].top < bandBottom)
            kept.push_back(blobs[i]);
    }
    if (kept.empty())
        return {};
    // from the rightmost blob leftwards, while the next blob is near enough
    std::sort(kept.begin(), kept.end(), [](const InkBox &a, const InkBox &b) {
        return a.right > b.right;
    });
    InkBox glyph = kept.front();
    // A blob skipped earlier can come within reach once the box has grown, so the passes repeat
    // until one adds nothing. Blobs already inside do not count as growth, or the loop would not
    // end.
    for (bool grew = true; grew;) {
        grew = false;
        for (const InkBox &blob : kept) {
            const bool inside = blob.left >= glyph.left && blob.right <= glyph.right
                                && blob.top >= glyph.top && blob.bottom <= glyph.bottom;
            // Only the distance across counts, so parts one above the other join whatever lies
            // between them. With a gap of 3 and glyph.left at 50, a blob ending at 47 joins (47 +
            // 3 = 50) and one ending at 46 does not.
            if (inside || blob.right + gap < glyph.left || blob.left > glyph.right + gap)
                continue;
            glyph.left = std::min(glyph.left, blob.left);
            glyph.top = std::min(glyph.top, blob.top);
            glyph.right = std::max(glyph.right, blob.right);
            glyph.bottom = std::max(glyph.bottom, blob.bottom);
            grew = true;
        }
    }
    return glyph;
}

// Lets each solid blob propose lines through itself at a range of slants and counts the solid
// blobs of its size on each line. The line with most wins, and the blobs on it are returned in the
// order they came in.
std::vector<InkBox> swatchColumn(const std::vector<InkBlob> &blobs)
{
    constexpr double kSolid = 0.82;
    constexpr double kSameSize = 0.35;
    // a photo turned a few degrees that deskewing left as it was slants the column
    constexpr double kMaxSlant = 0.09;
    constexpr double kSlantStep = 0.005;
    const auto width = [](const InkBox &b) { return b.right - b.left; };
    const auto height = [](const InkBox &b) { return b.bottom - b.top; };
    const auto centreX = [](const InkBox &b) { return (b.left + b.right) / 2.0; };
    const auto centreY = [](const InkBox &b) { return (b.top + b.bottom) / 2.0; };
    // `b` is of `a`'s size and on the line through `a` with the slant `slant`
    const auto alike = [&](const InkBox &a, const InkBox &b, double slant) {
        // Where the column's centre line should be at b's height: with a slant of 0.09, a swatch
        // 500 pixels lower is expected 45 pixels further right.
        const double along = centreX(a) + slant * (centreY(b) - centreY(a));
        // The tolerances are taken from a, so swapping the arguments can change the answer: a 20
        // pixel high swatch accepts one of 14 (6 against 7), but from the smaller one 6 exceeds
        // 4.9.
        return std::abs(along - centreX(b)) < width(a) / 2.0
               && std::abs(height(a) - height(b)) <= kSameSize * height(a)
               && std::abs(width(a) - width(b)) <= kSameSize * width(a);
    };
    // Points into blobs, which must stay unchanged while these pointers are in use.
    std::vector<const InkBox *> solid;
    for (const InkBlob &blob : blobs) {
        const int w = width(blob.box);
        const int h = height(blob.box);
        // letters are less solid; I, l, 1 and rules are thinner or flatter
        if ((blob.fill >= kSolid || blob.frame) && w >= 8 && h >= 8 && w * 2 >= h && w <= 3 * h)
            solid.push_back(&blob.box);
    }
    const InkBox *best = nullptr;
    double bestSlant = 0;
    std::size_t most = 0;
    for (const InkBox *one : solid) {
        // Tries 37 slants from -0.09 to 0.09. The small allowance keeps the last one in, since
        // repeated adding of 0.005 can end slightly above the limit.
        for (double slant = -kMaxSlant; slant <= kMaxSlant + 1e-9; slant += kSlantStep) {
            const auto count = static_cast<std::size_t>(
                std::count_if(solid.begin(), solid.end(), [&](const InkBox *other) {
                    return alike(*one, *other, slant);
                }));
            // the upright line wins a tie
            if (count > most || (count == most && std::abs(slant) < std::abs(bestSlant))) {
                most = count;
                best = one;
                bestSlant = slant;
            }
        }
    }
    std::vector<InkBox> column;
    // The count includes the proposing blob itself, so kMinSwatches means four swatches in all.
    // best stays null when nothing was solid.
    if (!best || most < static_cast<std::size_t>(kMinSwatches))
        return column;
    // Goes over all blobs again, not just the solid ones, so a swatch with a poor fill still joins
    // once the column is established by the others.
    for (const InkBlob &blob : blobs) {
        if (alike(*best, blob.box, bestSlant))
            column.push_back(blob.box);
    }
    return column;
}

bool letterCaseFits(char letter, double heightToCode)
{
    // a small letter's ink is about three quarters as tall as a digit's in legend fonts
    constexpr double kSmallBelow = 0.8;
    constexpr double kCapitalFrom = 0.82;
    // The cast matters because tolower is undefined for a negative char.
    const auto small = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (std::string_view("copsuvwxz").find(small) == std::string_view::npos)
        return true;
    // Between the two limits neither case fits: at 0.81 both o and O are turned down, at 0.75 only
    // o passes and at 0.9 only O.
    return letter == small ? small != 'p' && heightToCode < kSmallBelow
                           : heightToCode >= kCapitalFrom;
}

bool shapeLookAlike(const std::string &character, char letter)
{
    static const std::pair<std::string_view, std::string_view> kLookAlikes[] = {
        {"\u25CF", "Oo0Q"},
        {"\u25B2", "A"},
        {"\u25BC", "Vv"},
    };
    for (const auto &[shape, letters] : kLookAlikes) {
        if (shape == character)
            return letters.find(letter) != std::string_view::npos;
    }
    return false;
}

double ShapeTemplates::sureScore(const std::string &character)
{
    // The square's template has all cells set, so its score is simply the share of the box that is
    // ink. A disc covers about 0.785 of its box and would pass the ordinary 0.75.
    return character == "\u25A0" ? kSureSquare : kSure;
}

ShapeTemplates::ShapeTemplates()
{
    using Inside = std::function<bool(double, double)>;
    // Shapes are described in a unit square with y growing downwards. The functions below hold
    // these outlines by reference, which works because they are used only within this constructor.
    const std::vector<ShapePoint> star = shapeStar();
    const std::vector<ShapePoint> heartTip{{0.02, 0.36}, {0.98, 0.36}, {0.5, 1.0}};
    const std::vector<ShapePoint> spadeTip{{0.5, 0.0}, {0.02, 0.6}, {0.98, 0.6}};
    // a thin stem on a small foot, the club's lobes low and large as printed: a wide stem
    // and high lobes made clubs and spades look alike
    const std::vector<ShapePoint> stem{{0.49, 0.5}, {0.51, 0.5}, {0.55, 1.0}, {0.45, 1.0}};
    const std::pair<const char *, Inside> shapes[] = {
        {"\u25B2", [](double x, double y) { return y >= std::fabs(x - 0.5) * 2; }},
        {"\u25BC", [](double x, double y) { return 1 - y >= std::fabs(x - 0.5) * 2; }},
        {"\u25CF", [](double x, double y) { return insideShapeDisk(x, y, 0.5, 0.5, 0.5); }},
        {"\u25A0", [](double, double) { return true; }},
        {"\u2666",
         [](double x, double y) { return std::fabs(x - 0.5) + std::fabs(y - 0.5) <= 0.5; }},
        {"\u2605", [&star](double x, double y) { return insideShapePolygon(star, x, y); }},
        {"\u2665",
         [&heartTip](double x, double y) {
             return insideShapeDisk(x, y, 0.26, 0.27, 0.26)
                    || insideShapeDisk(x, y, 0.74, 0.27, 0.26)
                    || insideShapePolygon(heartTip, x, y);
         }},
        {"\u2663",
         [&stem](double x, double y) {
             return insideShapeDisk(x, y, 0.5, 0.2, 0.24) || insideShapeDisk(x, y, 0.24, 0.65, 0.24)
                    || insideShapeDisk(x, y, 0.76, 0.65, 0.24)
                    || insideShapeDisk(x, y, 0.5, 0.41, 0.154) || insideShapePolygon(stem, x, y);
         }},
        {"\u2660",
         [&spadeTip, &stem](double x, double y) {
             return insideShapeDisk(x, y, 0.27, 0.58, 0.24)
                    || insideShapeDisk(x, y, 0.73, 0.58, 0.24) || insideShapePolygon(spadeTip, x, y)
                    || insideShapePolygon(stem, x, y);
         }},
    };
    // drawn larger than they are compared, then brought down as a glyph is
    constexpr int kDrawn = 96;
    for (const auto &[character, inside] : shapes) {
        InkMask drawn{kDrawn, kDrawn, std::vector<std::uint8_t>(kDrawn * kDrawn, 0)};
        for (int y = 0; y < kDrawn; ++y) {
            for (int x = 0; x < kDrawn; ++x) {
                drawn.ink[static_cast<std::size_t>(y * kDrawn + x)] =
                    inside((x + 0.5) / kDrawn, (y + 0.5) / kDrawn) ? 1 : 0;
            }
        }
        // Cropped to its own ink like a glyph, since not all the shapes fill the unit square: the
        // star's lower points end near 0.90. Uncropped, its template would be shifted against a
        // glyph's cells.
        m_templates.push_back({character, squareCells(drawn, inkBoxOfMask(drawn), kSide)});
    }
}

ShapeReading ShapeTemplates::read(const InkMask &mask, const InkBox &glyph) const
{
    ShapeReading reading;
    // the shapes are about as wide as high: a thin glyph (I, J, 1) brought to a square would
    // look like a solid one
    const int w = glyph.right - glyph.left;
    const int h = glyph.bottom - glyph.top;
    // The shorter side must be at least six tenths of the longer: 12 by 20 passes (120 against
    // 120), 11 by 20 does not. Integer products avoid rounding.
    if (glyph.empty() || w * 10 < h * 6 || h * 10 < w * 6)
        return reading;
    const std::vector<std::uint8_t> cells = squareCells(mask, glyph, kSide);
    for (const Template &shape : m_templates) {
        const double score = cellOverlap(cells, shape.cells);
        // The old best becomes the runner-up when it is beaten. Scores of 0.5, 0.8 and 0.7 end as
        // 0.8 with runner-up 0.7; on a tie the earlier template keeps its place and the runner-up
        // equals the score. No threshold is applied here, so even a poor best match is returned.
        if (score > reading.score) {
            reading.runnerUp = reading.score;
            reading.score = score;
            reading.character = shape.character;
        } else {
            reading.runnerUp = std::max(reading.runnerUp, score);
        }
    }
    return reading;
}

} // namespace dazz::backend
