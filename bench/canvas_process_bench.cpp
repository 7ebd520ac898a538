// The canvas sizes' whole job for one canvas as a process (canvas_job) beside ImageMagick's
// `convert in.jpg -scale WxH! +dither -remap palette.png out.png` on the DMC colours, run one
// after the other in each iteration so that both see the same load. Without `convert` on the
// path only the job is timed.
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "services/canvas_sizes/drill_grid.h"
#include "services/color_codes_service.h"

extern char **environ; // NOLINT: POSIX

namespace {

struct Run
{
    double seconds = -1;   // to its end; negative when it failed
    double cpuSeconds = 0; // its own processor time, which the machine's load stretches less
};

Run run(const std::vector<std::string> &command)
{
    std::vector<char *> arguments;
    for (const std::string &argument : command)
        arguments.push_back(const_cast<char *>(argument.c_str())); // NOLINT: POSIX wants char*
    arguments.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const auto seconds = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// The DMC colours side by side, one pixel each, as `-remap` takes a palette.
QString writePalette(const QTemporaryDir &folder)
{
    QFile table(QStringLiteral(DAZZ_ASSETS_DIR "/res/dmc_colors.csv"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QList<quint32> colors;
    for (const auto &item : dazz::processColorsFileString(QString::fromUtf8(table.readAll()))) {
        if (item.color)
            colors.append(*item.color & 0xFFFFFF);
    }
    QImage palette(static_cast<int>(colors.size()), 1, QImage::Format_RGB32);
    for (int i = 0; i < palette.width(); ++i)
        palette.setPixel(i, 0, 0xFF000000 | colors.at(i));
    const QString path = folder.filePath(QStringLiteral("palette.png"));
    return palette.save(path) ? path : QString();
}

// range(0) × range(1) mm, square drills; the photograph is 2048 × 1536. range(2) 1: the job
// decodes it for the largest grid any size can have, as it did before.
void BM_CanvasJobBesideImageMagick(benchmark::State &state)
{
    const QTemporaryDir folder;
    const QString palette = writePalette(folder);
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const auto widthMm = static_cast<double>(state.range(0));
    const auto heightMm = static_cast<double>(state.range(1));
    const dazz::GridSize grid = dazz::drillGridSize(dazz::DrillShape::Square, widthMm, heightMm);
    const std::string photo = DAZZ_TEST_DATA "/colorful_cups.jpg";
    const std::vector<std::string> jobCommand{
        DAZZ_CANVAS_JOB,
        photo,
        folder.filePath(QStringLiteral("job.png")).toStdString(),
        std::to_string(state.range(0)),
        std::to_string(state.range(1))};
    std::vector<std::string> command = jobCommand;
    if (state.range(2) == 1)
        command.emplace_back("any");
    const std::vector<std::string> magickCommand{
        convert.toStdString(),
        photo,
        "-scale",
        std::to_string(grid.columns) + "x" + std::to_string(grid.rows) + "!",
        "+dither",
        "-remap",
        palette.toStdString(),
        folder.filePath(QStringLiteral("magick.png")).toStdString()};
    Run ours{0, 0};
    Run theirs{0, 0};
    for (auto _ : state) {
        const Run job = run(command);
        const Run magick = convert.isEmpty() || palette.isEmpty() ? Run{0, 0} : run(magickCommand);
        if (job.seconds < 0 || magick.seconds < 0) {
            state.SkipWithError("a process failed");
            break;
        }
        state.SetIterationTime(job.seconds);
        ours.seconds += job.seconds;
        ours.cpuSeconds += job.cpuSeconds;
        theirs.seconds += magick.seconds;
        theirs.cpuSeconds += magick.cpuSeconds;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["job_ms"] = ours.seconds * 1000 / runs;
    state.counters["job_cpu_ms"] = ours.cpuSeconds * 1000 / runs;
    if (theirs.seconds > 0) {
        state.counters["convert_ms"] = theirs.seconds * 1000 / runs;
        state.counters["convert_cpu_ms"] = theirs.cpuSeconds * 1000 / runs;
        state.counters["times_faster"] = theirs.seconds / ours.seconds;
    }
    state.SetLabel(
        std::string(state.range(2) == 1 ? "decoded for any grid" : "decoded for this one")
        + (convert.isEmpty() ? ", no convert on the path" : ", beside convert"));
}

BENCHMARK(BM_CanvasJobBesideImageMagick)
    ->ArgNames({"w_mm", "h_mm", "any_grid"})
    ->Args({400, 300, 0})
    ->Args({400, 300, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
