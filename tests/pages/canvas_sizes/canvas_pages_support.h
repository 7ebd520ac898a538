#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QImage>
#include <QList>

#include "services/canvas_sizes/canvas_sizes_analytics.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"

namespace dazz::test {

// Drives every Qt animation of the test by hand: step() moves time on and delivers one frame.
class SteppingAnimationDriver final : public QAnimationDriver
{
public:
    SteppingAnimationDriver() { install(); }

    ~SteppingAnimationDriver() override { uninstall(); }

    void step(int ms)
    {
        // animations that were just started register on the next event loop pass
        QCoreApplication::processEvents();
        m_total += ms;
        advance();
    }

    // Qt's animation timer counts from the driver's start
    qint64 elapsed() const override { return m_total - m_startedAt; }

protected:
    void start() override
    {
        m_startedAt = m_total;
        QAnimationDriver::start();
    }

private:
    qint64 m_total = 0;
    qint64 m_startedAt = 0;
};

// A columns × rows grid over a picture of the same pixel size, cells coloured from `colors`
// in turn; the view that shows it whole in a pane of `pane` is `wholeView`.
inline CanvasGrid makeGrid(int columns, int rows, const QList<quint32> &colors)
{
    DrillGrid grid{columns, rows, QByteArray(qsizetype(columns) * rows, '\0'), colors};
    for (int i = 0; i < grid.cells.size(); ++i)
        grid.cells[i] = static_cast<char>((i + i / columns) % colors.size());
    QImage image = drillGridImage(grid);
    return CanvasGrid{
        std::move(grid), std::move(image), CropRect{0, 0, double(columns), double(rows)}};
}

// Counts the canvas sizes events by name; the rest of each call is kept as text.
class CountingCanvasAnalytics final : public CanvasSizesAnalytics
{
public:
    QStringList events;

    void canvasSizesSizeChanged(const QString &size, const QString &, bool) override
    {
        events.append(QStringLiteral("size_changed ") + size);
    }

    void canvasSizesSizePicked(const QString &size, const QString &) override
    {
        events.append(QStringLiteral("size_picked ") + size);
    }

    void canvasSizesShapeChanged(const QString &shape) override
    {
        events.append(QStringLiteral("shape_changed ") + shape);
    }

    void canvasSizesCompared() override { events.append(QStringLiteral("compared")); }

    void canvasSizesViewMoved(const QString &how) override
    {
        events.append(QStringLiteral("view_moved ") + how);
    }

    void canvasSizesAction(const QString &action) override
    {
        events.append(QStringLiteral("action ") + action);
    }

    void canvasSizesCloseup(const QString &shape, bool shader) override
    {
        events.append(QStringLiteral("closeup ") + shape
                      + (shader ? QStringLiteral(" shader") : QStringLiteral(" flat")));
    }

    void canvasSizesShaderFailed(const QString &error) override
    {
        events.append(QStringLiteral("shader_failed ") + error);
    }

    void kitPhotoCropped(const QString &from) override
    {
        events.append(QStringLiteral("photo_cropped ") + from);
    }
};

} // namespace dazz::test
