#pragma once

#include <array>
#include <memory>

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include "utils/error.h"

class QPainter;

namespace dazz {

class CanvasView;
struct CanvasGrid;

// The drills program is missing or cannot be read.
class DrillShaderError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// How the drills catch the light and glint; read from the program text.
struct DrillShaderParameters
{
    double ambient = 0;       // facet brightness facing away from the light
    double diffuse = 0;       // added brightness facing the light
    double table = 0;         // share of the drill's half width taken by its flat top
    double bevel = 0;         // tilt of the side facets
    double highlight = 0;     // strength of the light's reflection
    double shininess = 1;     // how narrow the reflection is
    double sparkleShare = 0;  // share of the drills that ever glint
    double sparklePeriod = 1; // seconds between two glints of one drill
    double sparkleLength = 0; // seconds one glint lasts
    double starSize = 1;      // span of a glint's star in cells
    bool operator==(const DrillShaderParameters &) const = default;
};

// The drills "fragment shader": there is no GPU here, so the program is the parameters of a
// CPU renderer, written as "name value" lines ('#' starts a comment). Immutable; any thread.
class DrillShaderProgram final
{
public:
    explicit DrillShaderProgram(DrillShaderParameters parameters);

    // Throws DrillShaderError naming the line for unknown, repeated, missing or out-of-range
    // parameters.
    static DrillShaderProgram parse(const QByteArray &text);

    const DrillShaderParameters &parameters() const { return m_parameters; }

private:
    DrillShaderParameters m_parameters;
};

inline constexpr auto kDrillShaderResource = u":/shaders/drills.frag";

// Reads and parses the program; throws DrillShaderError when it is missing or invalid.
QCoro::Task<std::shared_ptr<const DrillShaderProgram>>
loadDrillShaderProgram(QString path = QString::fromUtf16(kDrillShaderResource));

// The thirteen float inputs of the drills renderer, in slot order. Lengths are logical pixels.
struct DrillUniforms
{
    static constexpr int kSlotCount = 13;

    float surfaceWidth = 0;     // 0
    float surfaceHeight = 0;    // 1
    float gridLeft = 0;         // 2
    float gridTop = 0;          // 3
    float cellWidth = 0;        // 4
    float cellHeight = 0;       // 5
    float columns = 0;          // 6
    float rows = 0;             // 7
    float devicePixelRatio = 1; // 8
    float round = 0;            // 9: 1 for round drills
    float lightX = 0;           // 10
    float lightY = 0;           // 11
    float time = 0;             // 12: twinkle time, seconds

    static DrillUniforms of(const QSizeF &surface,
                            const CanvasGrid &grid,
                            const CanvasView &view,
                            double devicePixelRatio,
                            bool round,
                            QPointF light,
                            double time);

    std::array<float, kSlotCount> slots() const;
    bool operator==(const DrillUniforms &) const = default;
};

// One drills "shader" made from a program: draws the background, the lit drills and their
// glints over the whole surface. The lit canvas is composed once per view, light and shape
// and kept; a frame blits it and adds the stars that glint now. UI thread.
class DrillShader final
{
public:
    explicit DrillShader(std::shared_ptr<const DrillShaderProgram> program);
    ~DrillShader();

    // `gridImage` has one opaque pixel per cell.
    void paint(QPainter &painter, const DrillUniforms &uniforms, const QImage &gridImage);

    // How often the lit canvas was composed; the same view and light compose it once.
    int compositions() const { return m_compositions; }

    // Stars drawn by the last paint.
    int starsDrawn() const { return m_starsDrawn; }

    const std::shared_ptr<const DrillShaderProgram> &program() const { return m_program; }

private:
    void compose(const DrillUniforms &uniforms, const QImage &gridImage);
    void drawStars(QPainter &painter, const DrillUniforms &uniforms);

    std::shared_ptr<const DrillShaderProgram> m_program;
    QImage m_canvas; // the lit drills at device size
    QImage m_star;   // one glint at device size
    std::array<float, DrillUniforms::kSlotCount - 1> m_composedFor{};
    qint64 m_composedImage = 0;
    int m_compositions = 0;
    int m_starsDrawn = 0;
};

} // namespace dazz
