// canvas_job <picture> <out.png> <width mm> <height mm> [any]: the canvas sizes' whole job for
// one canvas as a process of its own, to be timed beside other tools: the picture decoded only
// as large as the grid needs (with "any": as large as the largest grid any size can have), the
// grid of square drills on the DMC colours, written with one pixel per drill.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QFile>
#include <QImage>
#include <QString>

#include "services/canvas_sizes/canvas_picture.h"
#include "services/canvas_sizes/drill_grid.h"
#include "services/color_codes_service.h"

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: canvas_job <picture> <out.png> <width mm> <height mm> [any]\n");
        return 2;
    }
    try {
        QFile table(QStringLiteral(DAZZ_ASSETS_DIR "/res/dmc_colors.csv"));
        if (!table.open(QIODevice::ReadOnly))
            throw std::runtime_error("no DMC table");
        QList<quint32> colorSet;
        for (const auto &item : dazz::processColorsFileString(QString::fromUtf8(table.readAll()))) {
            if (item.color)
                colorSet.append(*item.color & 0xFFFFFF);
        }
        const double widthMm = std::atof(argv[3]);
        const double heightMm = std::atof(argv[4]);
        const dazz::GridSize size =
            dazz::drillGridSize(dazz::DrillShape::Square, widthMm, heightMm);
        const dazz::CanvasPicture picture = dazz::readCanvasPicture(QString::fromLocal8Bit(argv[1]),
                                                                    QSize(size.columns, size.rows));
        const dazz::DrillGridRequest request{
            picture.pixels, widthMm, heightMm, dazz::DrillShape::Square, colorSet};
        const dazz::DrillGrid grid = dazz::buildDrillGrid(request);
        if (!dazz::drillGridImage(grid).save(QString::fromLocal8Bit(argv[2]), "PNG"))
            throw std::runtime_error("cannot write the grid");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "canvas_job: %s\n", e.what());
        return 1;
    }
    return 0;
}
