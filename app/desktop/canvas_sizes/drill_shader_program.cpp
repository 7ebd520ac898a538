/*
 * Turns a short text of lighting parameters into a CPU renderer that draws a grid of cells as lit
 * drills with moving glints. parse() checks the text and yields an immutable program,
 * DrillUniforms::of() flattens the view's geometry, light and time into floats, and
 * DrillShader::paint() draws from both. Painting has two speeds: compose() rebuilds a cached
 * canvas when an input other than the time changes, and drawStars() runs on each paint over it.
 * compose() also makes the star sprite that drawStars() reads, so it has to come first.
 */
#include "desktop/canvas_sizes/drill_shader_program.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include <QBrush>
#include <QFile>
#include <QList>
#include <QPainter>
#include <QSet>
#include <QTransform>

#include "desktop/canvas_sizes/drill_grid_painter.h"
#include "desktop/canvas_sizes/drill_tiles.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

struct Parameter
{
    double DrillShaderParameters::*field;
    double low;
    double high;
};

const std::map<QByteArray, Parameter> &parameterTable()
{
    // parse() also walks this table to find what is missing, so an entry added here becomes
    // mandatory in program texts. The lower bounds of the sparkle times keep the divisors in
    // drawStars() above zero.
    static const std::map<QByteArray, Parameter> table{
        {"ambient", {&DrillShaderParameters::ambient, 0, 1}},
        {"diffuse", {&DrillShaderParameters::diffuse, 0, 1}},
        {"table", {&DrillShaderParameters::table, 0, 1}},
        {"bevel", {&DrillShaderParameters::bevel, 0, 4}},
        {"highlight", {&DrillShaderParameters::highlight, 0, 1}},
        {"shininess", {&DrillShaderParameters::shininess, 1, 256}},
        {"sparkle_share", {&DrillShaderParameters::sparkleShare, 0, 1}},
        {"sparkle_period", {&DrillShaderParameters::sparklePeriod, 0.1, 60}},
        {"sparkle_length", {&DrillShaderParameters::sparkleLength, 0.01, 60}},
        {"star_size", {&DrillShaderParameters::starSize, 0.1, 8}},
    };
    return table;
}

// The light value that a pointer at the surface centre gives points straight down onto the
// drills; other values tilt it that way.
constexpr double kOverheadLightX = 1.0 / 3.0;
constexpr double kOverheadLightY = 0.41875;
// Above zero, so the light vector has a length to divide by wherever the pointer is. An offset of
// 0.8 from the overhead value tilts the light by 45 degrees.
constexpr double kLightHeight = 0.8;
// Glints of cells smaller than this would be noise.
constexpr double kSmallestGlintingCell = 6;
constexpr int kLargestStar = 192;

struct Vec3
{
    double x = 0;
    double y = 0;
    double z = 0;

    // Needs a vector that is not zero, as nothing checks the length; the vectors built here have a
    // z above zero.
    Vec3 normalized() const
    {
        const double length = std::sqrt(x * x + y * y + z * z);
        return {x / length, y / length, z / length};
    }

    double dot(const Vec3 &o) const { return x * o.x + y * o.y + z * o.z; }
};

// One drill's shading at a point of −1 … 1: the multiplied brightness, the canvas mask
// between round drills and the added reflection.
struct CellShade
{
    double brightness = 1;
    double mask = 0;
    double reflection = 0;
};

// Picks the facet under the point, then lights it: diffuse from the angle between facet and light,
// reflection from the angle between facet and halfway vector. `light` must have length 1, or the
// diffuse part would be scaled by its length.
CellShade shadeAt(double u, double v, bool round, const Vec3 &light, const DrillShaderParameters &p)
{
    Vec3 normal{0, 0, 1};
    CellShade s;
    if (round) {
        const double r = std::sqrt(u * u + v * v);
        if (r >= p.table) {
            // eight facets around the table, each tilted outwards at its middle angle
            constexpr double sector = 2 * std::numbers::pi / 8;
            const double angle = std::atan2(v, u);
            // Snaps the angle to the middle of its 45 degree sector. An angle of 0.9 lies in
            // sector 1 (0.9 / 0.785 = 1.15), giving 1.5 × 0.785 = 1.18; floor rather than
            // truncation keeps the negative angles of atan2 in their own sectors.
            const double middle = (std::floor(angle / sector) + 0.5) * sector;
            normal = Vec3{std::cos(middle) * p.bevel, std::sin(middle) * p.bevel, 1}.normalized();
        }
        s.mask = DrillTiles::step(0.86, 0.94, r) * 0.88;
        s.brightness = 1 - 0.3 * DrillTiles::step(0.74, 0.88, r);
    } else {
        const double m = std::max(std::abs(u), std::abs(v));
        if (m >= p.table) {
            // The coordinate further from the centre picks one of four sides: (−0.9, 0.5) lies on
            // the left facet with the normal (−bevel, 0, 1) before normalizing. On a diagonal the
            // left or right side wins.
            normal = std::abs(u) >= std::abs(v) ? Vec3{u < 0 ? -p.bevel : p.bevel, 0, 1}
                                                : Vec3{0, v < 0 ? -p.bevel : p.bevel, 1};
            normal = normal.normalized();
        }
        s.brightness = 1 - 0.4 * DrillTiles::step(0.84, 0.98, m);
    }
    // The clamp keeps ambient plus diffuse at 1 or less, as a multiplied layer can only darken:
    // 0.6 + 0.7 counts as 1.
    s.brightness *= std::clamp(p.ambient + p.diffuse * std::max(0.0, normal.dot(light)), 0.0, 1.0);
    const Vec3 halfway = Vec3{light.x, light.y, light.z + 1}.normalized();
    s.reflection =
        p.highlight * std::pow(std::max(0.0, normal.dot(halfway)), p.shininess) * (1 - s.mask);
    return s;
}

struct CellTiles
{
    QImage multiply;  // grey brightness, opaque
    QImage mask;      // the canvas between round drills
    QImage highlight; // white reflection
};

uchar byteOf(double value)
{
    return static_cast<uchar>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// One cell at device size, sampled 2 × 2 per pixel so that facet edges stay smooth.
CellTiles
cellTiles(int width, int height, bool round, const Vec3 &light, const DrillShaderParameters &p)
{
    // QImage leaves these pixels uninitialised; the loops below write all four channels of each.
    CellTiles tiles{QImage(width, height, QImage::Format_RGBA8888),
                    QImage(width, height, QImage::Format_RGBA8888),
                    QImage(width, height, QImage::Format_RGBA8888)};
    for (int i = 0; i < height; ++i) {
        uchar *multiply = tiles.multiply.scanLine(i);
        uchar *mask = tiles.mask.scanLine(i);
        uchar *highlight = tiles.highlight.scanLine(i);
        for (int j = 0; j < width; ++j) {
            // The zeros are needed because a default CellShade starts at brightness 1.
            CellShade sum{0, 0, 0};
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    // Samples sit at a quarter and three quarters of the pixel: in a cell 4 pixels
                    // wide the first is 0.25 / 4 × 2 − 1 = −0.875.
                    const double u = (j + (sx + 0.5) / 2) / width * 2 - 1;
                    const double v = (i + (sy + 0.5) / 2) / height * 2 - 1;
                    const CellShade s = shadeAt(u, v, round, light, p);
                    sum.brightness += s.brightness / 4;
                    sum.mask += s.mask / 4;
                    sum.reflection += s.reflection / 4;
                }
            }
            const uchar grey = byteOf(sum.brightness);
            multiply[j * 4] = multiply[j * 4 + 1] = multiply[j * 4 + 2] = grey;
            multiply[j * 4 + 3] = 255;
            mask[j * 4] = static_cast<uchar>(qRed(kCanvasBackground));
            mask[j * 4 + 1] = static_cast<uchar>(qGreen(kCanvasBackground));
            mask[j * 4 + 2] = static_cast<uchar>(qBlue(kCanvasBackground));
            mask[j * 4 + 3] = byteOf(sum.mask);
            highlight[j * 4] = highlight[j * 4 + 1] = highlight[j * 4 + 2] = 255;
            highlight[j * 4 + 3] = byteOf(sum.reflection);
        }
    }
    return tiles;
}

// A four-pointed star, white with straight alpha.
QImage starSprite(int side)
{
    QImage star(side, side, QImage::Format_RGBA8888);
    for (int i = 0; i < side; ++i) {
        uchar *row = star.scanLine(i);
        const double y = (i + 0.5) / side * 2 - 1;
        for (int j = 0; j < side; ++j) {
            const double x = (j + 0.5) / side * 2 - 1;
            const double rays = std::max(std::exp(-std::abs(y) * 16) * (1 - std::abs(x)),
                                         std::exp(-std::abs(x) * 16) * (1 - std::abs(y)));
            const double core = std::exp(-(x * x + y * y) * 22);
            row[j * 4] = row[j * 4 + 1] = row[j * 4 + 2] = 255;
            row[j * 4 + 3] = byteOf(rays * 0.85 + core);
        }
    }
    return star;
}

// Scrambles the bits so that neighbouring inputs give unrelated outputs. Unsigned arithmetic
// wraps, which the multiplications rely on, and 0 maps to 0.
quint32 mixed(quint32 h)
{
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

double unitOf(quint32 h)
{
    // Uses the upper 24 bits and stays below 1, so a sparkle share of 1 admits every drill and 0
    // admits none.
    return (h >> 8) / double(1U << 24);
}

// Repeats the tile from the grid's corner whatever part `area` covers, so tiles stay aligned with
// cells. Tiles have whole pixels and cells need not: a 10.4 wide cell with an 11 pixel tile is
// scaled by 0.945.
void fillTiled(QPainter &painter,
               const QRectF &area,
               const QRectF &gridRect,
               const QImage &tile,
               double cellWidth,
               double cellHeight)
{
    QBrush brush(tile);
    QTransform placed;
    placed.translate(gridRect.left(), gridRect.top());
    placed.scale(cellWidth / tile.width(), cellHeight / tile.height());
    brush.setTransform(placed);
    painter.fillRect(area, brush);
}

} // namespace

QString DrillShaderError::typeName() const
{
    return u"DrillShaderError"_s;
}

DrillShaderProgram::DrillShaderProgram(DrillShaderParameters parameters)
    : m_parameters(parameters)
{}

// Stops at the first faulty line; missing parameters are looked for after the last line, where
// there is no number to name.
DrillShaderProgram DrillShaderProgram::parse(const QByteArray &text)
{
    DrillShaderParameters parameters;
    QSet<QByteArray> seen;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype number = 1; number <= lines.size(); ++number) {
        QByteArray line = lines.at(number - 1);
        if (const qsizetype hash = line.indexOf('#'); hash >= 0)
            line.truncate(hash);
        const QList<QByteArray> words = line.simplified().split(' ');
        // Splitting an empty line yields one empty word, so blank and comment-only lines end here.
        if (words.size() == 1 && words.first().isEmpty())
            continue;
        // It throws, so the code after a check can rely on that check having passed.
        const auto fail = [number](const QString &what) {
            throw DrillShaderError(u"line %1: %2"_s.arg(number).arg(what));
        };
        if (words.size() != 2)
            fail(u"expected a name and a value"_s);
        const QByteArray &name = words.first();
        const auto found = parameterTable().find(name);
        if (found == parameterTable().end())
            fail(u"unknown parameter \"%1\""_s.arg(QString::fromUtf8(name).left(40)));
        if (seen.contains(name))
            fail(u"repeated parameter \"%1\""_s.arg(QString::fromUtf8(name)));
        bool ok = false;
        const double value = words.at(1).toDouble(&ok);
        const Parameter &parameter = found->second;
        // NaN compares false with both bounds, so only the finiteness test turns it away.
        if (!ok || !std::isfinite(value) || value < parameter.low || value > parameter.high) {
            fail(u"\"%1\" must be a number from %2 to %3"_s.arg(QString::fromUtf8(name))
                     .arg(parameter.low)
                     .arg(parameter.high));
        }
        parameters.*parameter.field = value;
        seen.insert(name);
    }
    for (const auto &[name, parameter] : parameterTable()) {
        if (!seen.contains(name))
            throw DrillShaderError(u"missing parameter \"%1\""_s.arg(QString::fromUtf8(name)));
    }
    return DrillShaderProgram(parameters);
}

QCoro::Task<std::shared_ptr<const DrillShaderProgram>> loadDrillShaderProgram(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DrillShaderError(u"cannot open "_s + path + u": "_s + file.errorString());
    const QByteArray text = file.readAll();
    co_return std::make_shared<const DrillShaderProgram>(DrillShaderProgram::parse(text));
}

DrillUniforms DrillUniforms::of(const QSizeF &surface,
                                const CanvasGrid &grid,
                                const CanvasView &view,
                                double devicePixelRatio,
                                bool round,
                                QPointF light,
                                double time)
{
    const QRectF rect = view.gridRect(surface, grid.crop);
    DrillUniforms u;
    u.surfaceWidth = static_cast<float>(surface.width());
    u.surfaceHeight = static_cast<float>(surface.height());
    u.gridLeft = static_cast<float>(rect.left());
    u.gridTop = static_cast<float>(rect.top());
    u.cellWidth = static_cast<float>(rect.width() / grid.grid.columns);
    u.cellHeight = static_cast<float>(rect.height() / grid.grid.rows);
    u.columns = static_cast<float>(grid.grid.columns);
    u.rows = static_cast<float>(grid.grid.rows);
    u.devicePixelRatio = static_cast<float>(devicePixelRatio);
    u.round = round ? 1.0F : 0.0F;
    u.lightX = static_cast<float>(light.x());
    u.lightY = static_cast<float>(light.y());
    u.time = static_cast<float>(time);
    return u;
}

// The order has to match the slot numbers, and the time has to stay last: paint() drops the last
// slot from its cache key.
std::array<float, DrillUniforms::kSlotCount> DrillUniforms::slots() const
{
    return {surfaceWidth,
            surfaceHeight,
            gridLeft,
            gridTop,
            cellWidth,
            cellHeight,
            columns,
            rows,
            devicePixelRatio,
            round,
            lightX,
            lightY,
            time};
}

DrillShader::DrillShader(std::shared_ptr<const DrillShaderProgram> program)
    : m_program(std::move(program))
{}

DrillShader::~DrillShader() = default;

void DrillShader::paint(QPainter &painter, const DrillUniforms &uniforms, const QImage &gridImage)
{
    const std::array<float, DrillUniforms::kSlotCount> slots = uniforms.slots();
    std::array<float, DrillUniforms::kSlotCount - 1> key{};
    // Without the time, frames that differ only in twinkle share one key and reuse the canvas.
    std::copy(slots.begin(), slots.end() - 1, key.begin());
    if (m_canvas.isNull() || key != m_composedFor || gridImage.cacheKey() != m_composedImage) {
        compose(uniforms, gridImage);
        m_composedFor = key;
        m_composedImage = gridImage.cacheKey();
    }
    painter.save();
    // The canvas is rounded up to whole pixels, 100.3 becoming 101, and stars near the edge can
    // spread beyond their cells, so both are cut at the surface.
    painter.setClipRect(QRectF(0, 0, uniforms.surfaceWidth, uniforms.surfaceHeight));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), m_canvas);
    drawStars(painter, uniforms);
    painter.restore();
}

// Lays the background, the flat cells, the brightness, the canvas between round drills and the
// reflection over one another in that order, so the mask covers shaded colour and the reflection
// comes out on top.
void DrillShader::compose(const DrillUniforms &u, const QImage &gridImage)
{
    ++m_compositions;
    const double ratio = u.devicePixelRatio;
    const QSize device(std::max(1, static_cast<int>(std::ceil(u.surfaceWidth * ratio))),
                       std::max(1, static_cast<int>(std::ceil(u.surfaceHeight * ratio))));
    if (m_canvas.size() != device)
        m_canvas = QImage(device, QImage::Format_ARGB32_Premultiplied);
    m_canvas.setDevicePixelRatio(ratio);
    m_canvas.fill(QColor::fromRgba(kCanvasBackground));

    QPainter p(&m_canvas);
    const QRectF bounds(0, 0, u.surfaceWidth, u.surfaceHeight);
    const QRectF gridRect(
        u.gridLeft, u.gridTop, double(u.cellWidth) * u.columns, double(u.cellHeight) * u.rows);
    p.drawImage(gridRect, gridImage);
    // Cleared before the early return, so cells left flat get no stars from an earlier view.
    m_star = QImage();
    const std::optional<double> opacity = drillOverlayOpacity(u.cellWidth);
    if (!opacity)
        return;
    const DrillShaderParameters &params = m_program->parameters();
    const Vec3 light =
        Vec3{u.lightX - kOverheadLightX, u.lightY - kOverheadLightY, kLightHeight}.normalized();
    const int tileWidth = std::max(1, static_cast<int>(std::ceil(u.cellWidth * ratio)));
    const int tileHeight = std::max(1, static_cast<int>(std::ceil(u.cellHeight * ratio)));
    const bool round = u.round > 0.5F;
    const CellTiles tiles = cellTiles(tileWidth, tileHeight, round, light, params);
    const QRectF area = gridRect.intersected(bounds);
    // Applies to the fills below, so brightness, mask and reflection share one strength.
    p.setOpacity(*opacity);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    fillTiled(p, area, gridRect, tiles.multiply, u.cellWidth, u.cellHeight);
    if (round) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        fillTiled(p, area, gridRect, tiles.mask, u.cellWidth, u.cellHeight);
    }
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    fillTiled(p, area, gridRect, tiles.highlight, u.cellWidth, u.cellHeight);
    if (u.cellWidth >= kSmallestGlintingCell) {
        // The sprite is capped, not the star: size 8 on 40 wide cells at ratio 2 asks for 640
        // pixels, gets 192, and drawStars() stretches it to the full span.
        const int side = std::min(
            kLargestStar,
            std::max(2, static_cast<int>(std::ceil(params.starSize * u.cellWidth * ratio))));
        m_star = starSprite(side);
    }
}

void DrillShader::drawStars(QPainter &painter, const DrillUniforms &u)
{
    m_starsDrawn = 0;
    if (m_star.isNull())
        return;
    const DrillShaderParameters &params = m_program->parameters();
    // Limits the loops to cells in view. With gridLeft −25, cells 10 wide and a surface of 100,
    // columns run from floor(2.5) = 2 up to but not including ceil(12.5) = 13.
    const int firstColumn = std::max(0, static_cast<int>(std::floor(-u.gridLeft / u.cellWidth)));
    const int endColumn =
        std::min(static_cast<int>(u.columns),
                 static_cast<int>(std::ceil((u.surfaceWidth - u.gridLeft) / u.cellWidth)));
    const int firstRow = std::max(0, static_cast<int>(std::floor(-u.gridTop / u.cellHeight)));
    const int endRow =
        std::min(static_cast<int>(u.rows),
                 static_cast<int>(std::ceil((u.surfaceHeight - u.gridTop) / u.cellHeight)));
    const double span = params.starSize * u.cellWidth;
    const double period = params.sparklePeriod;
    // A glint longer than its period is cut to it, leaving no pause.
    const double length = std::min(params.sparkleLength, period);
    const double time = u.time;
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (int row = firstRow; row < endRow; ++row) {
        for (int column = firstColumn; column < endColumn; ++column) {
            // The hash depends on the position alone, so a drill keeps its share and phase from
            // frame to frame. Adding 1 keeps row 0 from mixing to 0.
            const quint32 h = mixed(quint32(column) * 0x9E3779B1U ^ mixed(quint32(row) + 1));
            if (unitOf(h) >= params.sparkleShare)
                continue;
            const double phase = unitOf(mixed(h)) * period;
            // With period 4, phase 3 and time 2 this is 5 mod 4 = 1; a length of 2 puts the glint
            // at its peak, sin(π / 2) = 1.
            const double local = std::fmod(time + phase, period);
            if (local >= length)
                continue;
            const double glint = std::sin(std::numbers::pi * local / length);
            const QPointF centre(u.gridLeft + (column + 0.5) * u.cellWidth,
                                 u.gridTop + (row + 0.5) * u.cellHeight);
            painter.setOpacity(glint);
            painter.drawImage(QRectF(centre.x() - span / 2, centre.y() - span / 2, span, span),
                              m_star);
            ++m_starsDrawn;
        }
    }
}

} // namespace dazz
