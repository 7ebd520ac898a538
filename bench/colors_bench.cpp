// A search keystroke on the colours page, over the shipped catalogues (1,362 colours) and over
// 3,000 synthetic ones: from the bloc's new search text to a laid-out 1280 x 720 wall, and
// the painting of that viewport.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QPixmap>
#include <QTemporaryDir>

#include "bench_support.h"
#include "blocs/colors_tab_bloc.h"
#include "desktop/colors/colors_wall_view.h"
#include "desktop/colors/desktop_colors_page.h"
#include "in_memory_preferences.h"
#include "l10n/locale_service.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository_powersync.h"
#include "services/color_codes_service.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "sync/sync_database.h"
#include "utils/clock.h"
#include "utils/dazz_shared_preferences.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// 3,000 colours in the DMC table, the other tables empty.
AssetReader syntheticReader()
{
    // The lambda captures nothing and builds the table anew on each call. A path other than the
    // DMC one gets the header line alone, so that table has columns but no rows.
    return [](const QString &path) -> QByteArray {
        QByteArray table = "id;code;name;hex\r\n";
        if (path.endsWith(u"dmc_colors.csv"_s)) {
            for (int i = 1; i <= 3000; ++i) {
                // Codes are unique while names repeat every 97 rows: rows 1 and 98 are both "Shade
                // 1". The hex value stays at six digits over the whole range, from 101003 at i = 1
                // to 13,345,576 (below 0x1000000) at i = 3000, so right(6) cuts nothing off.
                table += 'S' + QByteArray::number(i) + ';' + QByteArray::number(i) + ";Shade "
                         + QByteArray::number(i % 97) + ";#"
                         + QByteArray::number(0x100000 + i * 4099, 16).right(6) + "\r\n";
            }
        }
        return table;
    };
}

// The page of a signed-in user with an empty local database, 1280 x 720.
struct ColorsPageRig
{
    explicit ColorsPageRig(AssetReader reader)
        : colors(std::move(reader))
    {
        // Blocks until the catalogue is loaded, so that loading doesn't fall into the timed loops.
        QCoro::waitFor(colors.colorsFuture());
        QCoro::waitFor(preferences.initialize());
        database =
            QCoro::waitFor(SyncDatabase::open(dir.filePath(u"user.db"_s), dazzSyncSchema(), {}));
        projects = std::make_unique<PowerSyncProjectsRepository>(database);
        stock = std::make_unique<PowerSyncDrillsStockRepository>(database);
        custom = std::make_unique<PowerSyncCustomColorsRepository>(u"user"_s, database);
        locale.initialize();
        bloc = std::make_unique<ColorsTabBloc>(*custom, *stock, *projects, colors, preferences);
        bloc->watchAll();
        page = std::make_unique<DesktopColorsPage>(
            *bloc, colors, ColorInspectorServices{*custom, *stock, *projects, locale}, nullptr);
        page->resize(1280, 720);
        page->show();
        // Delivers the pending show and resize events now; otherwise the first timed iteration
        // would pay for them.
        QCoreApplication::processEvents();
    }

    // Tears down from the user inwards: the page refers to the bloc and the bloc to the
    // repositories, so each goes before what it was built on. The database closes last, while its
    // folder still exists.
    ~ColorsPageRig()
    {
        page.reset();
        bloc->dispose();
        custom->dispose();
        stock->dispose();
        projects->dispose();
        QCoro::waitFor(database->close());
    }

    // Members are destroyed in reverse order, so the folder holding user.db must stay declared
    // before the database. Likewise the store comes before the preferences built on it.
    QTemporaryDir dir;
    ColorCodesService colors;
    test::InMemoryPreferences store;
    DazzSharedPreferences preferences{store, systemClock()};
    LocaleService locale{[] { return std::optional<QString>(u"en"_s); }};
    std::shared_ptr<SyncDatabase> database;
    std::unique_ptr<ProjectsRepository> projects;
    std::unique_ptr<DrillsStockRepository> stock;
    std::unique_ptr<CustomColorsRepository> custom;
    std::unique_ptr<ColorsTabBloc> bloc;
    std::unique_ptr<DesktopColorsPage> page;
};

void keystrokes(benchmark::State &state, AssetReader reader)
{
    // The rig is built before the loop and so isn't timed. The library may call this function
    // several times with different iteration counts, and each call gets a fresh rig.
    ColorsPageRig rig(std::move(reader));
    // Types two characters, deletes them again and wraps round: "1", "12", "1", "", "1". No text
    // equals the one before it, so each call is a real change.
    const QString texts[] = {u"1"_s, u"12"_s, u"1"_s, QString()};
    std::size_t next = 0;
    for (auto _ : state) {
        rig.bloc->onFilterTextChanged(texts[next++ % std::size(texts)]);
        benchmark::DoNotOptimize(rig.page->wall()->contentHeight());
    }
}

void painting(benchmark::State &state, AssetReader reader)
{
    ColorsPageRig rig(std::move(reader));
    QWidget *viewport = rig.page->wall()->viewport();
    // Allocated once at the viewport's size, which keeps the allocation out of the measurement.
    QPixmap target(viewport->size());
    for (auto _ : state) {
        // Paints synchronously into the pixmap, without waiting for the event loop or a screen.
        viewport->render(&target);
        benchmark::DoNotOptimize(target.cacheKey());
    }
}

void BM_ColorsKeystrokeShipped(benchmark::State &state)
{
    keystrokes(state, resourceAssetReader());
}

void BM_ColorsKeystroke3000(benchmark::State &state)
{
    keystrokes(state, syntheticReader());
}

void BM_ColorsPaintShipped(benchmark::State &state)
{
    painting(state, resourceAssetReader());
}

void BM_ColorsPaint3000(benchmark::State &state)
{
    painting(state, syntheticReader());
}

// Registration runs before main, but the rigs are built inside the benchmark functions, so no
// widget is created at this point.
BENCHMARK(BM_ColorsKeystrokeShipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorsKeystroke3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorsPaintShipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorsPaint3000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dazz

int main(int argc, char **argv)
{
    return dazz::bench::runWidgetBenchmarks(argc, argv);
}
