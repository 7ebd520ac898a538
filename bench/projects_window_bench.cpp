// The collection page with its sidebar panel in an offscreen 1280 × 720 window over 5,000
// kits: from a key in the search field, a click on a sidebar chip or a pick in the sort menu
// to the laid-out and drawn window.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "bench_support.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using bench::ProjectsPageWindow;

constexpr int kKits = 5000;

const QList<Project> &collection()
{
    static const QList<Project> kits = bench::benchKits(kKits);
    return kits;
}

// One key into an empty search field and Backspace again: the first key narrows 5,000 kits to
// the third named "Blue …", Backspace brings them all back.
void firstKeyAndBackspace(benchmark::State &state, bool grid)
{
    ProjectsPageWindow window(grid, collection());
    window.search->setFocus();
    window.settle();
    for (auto _ : state) {
        window.key(Qt::Key_B, u"b"_s);
        window.key(Qt::Key_Backspace, QString());
    }
}

void BM_FirstKeyAndBackspaceGrid(benchmark::State &state)
{
    firstKeyAndBackspace(state, true);
}

void BM_FirstKeyAndBackspaceList(benchmark::State &state)
{
    firstKeyAndBackspace(state, false);
}

// Each key on its own: the first key into the empty field, then Backspace over it.
void BM_FirstSearchKey(benchmark::State &state)
{
    ProjectsPageWindow window(true, collection());
    window.search->setFocus();
    window.settle();
    for (auto _ : state) {
        window.key(Qt::Key_B, u"b"_s);
        state.PauseTiming();
        window.key(Qt::Key_Backspace, QString());
        state.ResumeTiming();
    }
}

void BM_Backspace(benchmark::State &state)
{
    ProjectsPageWindow window(true, collection());
    window.search->setFocus();
    window.settle();
    for (auto _ : state) {
        state.PauseTiming();
        window.key(Qt::Key_B, u"b"_s);
        state.ResumeTiming();
        window.key(Qt::Key_Backspace, QString());
    }
}

// The same in the narrow list beside an open kit.
void BM_FirstKeyAndBackspaceBesideKit(benchmark::State &state)
{
    ProjectsPageWindow window(true, collection());
    window.scope.get<DesktopSelectionCubit>().select(u"kit-17"_s, false);
    window.settle();
    window.search = window.page->findChild<DesktopSearchField *>(u"listPaneSearch"_s)->lineEdit();
    window.search->setFocus();
    window.settle();
    for (auto _ : state) {
        window.key(Qt::Key_B, u"b"_s);
        window.key(Qt::Key_Backspace, QString());
    }
}

// Typing on: each key narrows what the last one left.
void BM_TypingOn(benchmark::State &state)
{
    ProjectsPageWindow window(true, collection());
    window.search->setFocus();
    window.key(Qt::Key_B, u"b"_s);
    window.key(Qt::Key_L, u"l"_s);
    for (auto _ : state) {
        window.key(Qt::Key_U, u"u"_s);
        window.key(Qt::Key_Backspace, QString());
    }
}

// A click on the sidebar's "Round" chip: once to filter, once to drop the filter again; each
// click is one iteration.
void BM_SidebarFilterClick(benchmark::State &state)
{
    ProjectsPageWindow window(true, collection());
    auto *chip = window.sidebar->findChild<QPushButton *>(u"drillChip_Round"_s);
    for (auto _ : state)
        ProjectsPageWindow::click(chip);
}

// A pick in the sort menu: "Recently Started" after the status sections, the first pick of
// that order since the collection last changed (the bloc keeps each order it sorted until the
// next list comes).
void BM_SortChange(benchmark::State &state)
{
    ProjectsPageWindow window(true, collection());
    auto *menu = window.page->findChild<QMenu *>(u"sortMenu"_s);
    const QList<QAction *> actions = menu->actions();
    const auto at = [&](ProjectSortType type) {
        return actions[ProjectSortTypeExtension::values().indexOf(type)];
    };
    QAction *byStart = at(ProjectSortType::recentlyStarted);
    QAction *byStatus = at(ProjectSortType::activeFirst);
    for (auto _ : state) {
        state.PauseTiming();
        byStatus->trigger();
        window.source->publishProjects(collection());
        window.settle();
        state.ResumeTiming();
        byStart->trigger();
        window.settle();
    }
}

BENCHMARK(BM_FirstKeyAndBackspaceGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKeyAndBackspaceList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backspace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKeyAndBackspaceBesideKit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarFilterClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dazz

int main(int argc, char **argv)
{
    return dazz::bench::runWidgetBenchmarks(argc, argv);
}
