#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "blocs/desktop_selection_cubit.h"
#include "blocs/projects_bloc.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/kit_page_parts.h"
#include "desktop/projects/kit_sections_view.h"
#include "l10n/locale_service.h"
#include "list_fakes.h"
#include "services/projects_flow.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "utils/user_scope.h"
#include "widgets/desktop_search_field.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kKits = 5000;

class BenchFlow final : public ProjectsFlow
{
public:
    bool canEdit() const override { return true; }

    QCoro::Task<> createProject(QPointer<QObject>, bool, QString, std::optional<QString>) override
    {
        co_return;
    }

    void editProject(QObject *, const Project &) override {}

    void openProject(QObject *, const Project &) override {}

    void onEditorFinished(QObject *, const ProjectEditorResult &) override {}
};

QList<Project> collection()
{
    QList<Project> out;
    const auto start = LocalDateTime::fromMillisecondsSinceEpoch(1'700'000'000'000);
    for (int i = 0; i < kKits; ++i) {
        Project::Changes fields;
        fields.documentID = u"kit-%1"_s.arg(i);
        fields.projectName =
            QString((i % 3 ? u"Red kit "_s : u"Blue kit "_s) + QString::number(i * 7919 % kKits));
        fields.artistName = QString(u"Artist "_s + QString::number(i % 40));
        fields.dimensions = PictureDimensions(20 + i % 50, 30 + i % 40, SizeMeasureUnit::Cm);
        fields.numberOfColors = double(20 + i % 60);
        fields.dateStarted = start + std::chrono::hours(i);
        out.append(Project(i % 2 ? DrillType::Round : DrillType::Square,
                           FullOrPartialDrillType::Full,
                           static_cast<ProjectStatusTypes>(1 + i % 8),
                           fields));
    }
    return out;
}

// The collection page in a shown 1280 × 720 window over 5,000 kits, as the shell hosts it.
struct Window
{
    explicit Window(bool grid)
    {
        scope.registerFactory<KitListSource>([this](UserScope &) {
            auto made = std::make_unique<test::FakeKitListSource>();
            source = made.get();
            return made;
        });
        scope.registerFactory<PersonTagsView>([](UserScope &) {
            auto tags = std::make_unique<test::FakePersonTags>();
            tags->enabled = false;
            return tags;
        });
        scope.registerFactory<ListPreferences>([grid](UserScope &) {
            auto preferences = std::make_unique<test::FakeListPreferences>();
            preferences->projectsGrid = grid;
            return preferences;
        });
        scope.registerFactory<ProjectsBloc>(
            [](UserScope &s) {
                auto bloc = std::make_unique<ProjectsBloc>(
                    s.get<KitListSource>(), s.get<PersonTagsView>(), s.get<ListPreferences>());
                bloc->watchAllStarted();
                return bloc;
            },
            [](ProjectsBloc &bloc) { bloc.close(); });
        scope.registerFactory<DesktopSelectionCubit>(
            [](UserScope &) { return std::make_unique<DesktopSelectionCubit>(); });
        scope.registerFactory<ProjectsFlow>(
            [](UserScope &) { return std::make_unique<BenchFlow>(); });
        scope.get<KitListSource>();
        source->publishProjects(collection());
        page = new DesktopProjectsPage(scope, locale, placeholderInspector);
        (new QVBoxLayout(&window))->addWidget(page);
        window.resize(1280, 720);
        window.show();
        settle();
        search = page->findChild<DesktopSearchField *>(u"projectsSearch"_s)->lineEdit();
        sections = page->findChild<KitSectionsView *>(u"kitSections"_s);
    }

    ~Window()
    {
        delete page;
        scope.end();
    }

    // One turn of the event loop: the window lays out and draws what the last change left.
    void settle() { QCoreApplication::processEvents(); }

    // not inlined, so a profiler can count from here (valgrind --toggle-collect)
    [[gnu::noinline]] void key(int key, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(search, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(search, &release);
        settle();
    }

    LocaleService &locale = *localeService;
    UserScope scope{u"bench"_s};
    test::FakeKitListSource *source = nullptr;
    QWidget window;
    DesktopProjectsPage *page = nullptr;
    QLineEdit *search = nullptr;
    KitSectionsView *sections = nullptr;

    static inline LocaleService *localeService = nullptr;
};

// One key into an empty search field and Backspace again: the first key narrows 5,000 kits,
// Backspace brings them all back.
void firstKeyAndBackspace(benchmark::State &state, bool grid)
{
    Window window(grid);
    window.search->setFocus();
    window.settle();
    for (auto _ : state) {
        window.key(Qt::Key_R, u"r"_s);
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

// The same in the narrow list beside an open kit.
void BM_FirstKeyAndBackspaceBesideKit(benchmark::State &state)
{
    Window window(true);
    window.scope.get<DesktopSelectionCubit>().select(u"kit-17"_s, false);
    window.settle();
    window.search = window.page->findChild<DesktopSearchField *>(u"listPaneSearch"_s)->lineEdit();
    window.search->setFocus();
    window.settle();
    for (auto _ : state) {
        window.key(Qt::Key_R, u"r"_s);
        window.key(Qt::Key_Backspace, QString());
    }
}

// Typing on: each key narrows what the last one left.
void BM_TypingOn(benchmark::State &state)
{
    Window window(true);
    window.search->setFocus();
    window.key(Qt::Key_R, u"r"_s);
    window.key(Qt::Key_E, u"e"_s);
    for (auto _ : state) {
        window.key(Qt::Key_D, u"d"_s);
        window.key(Qt::Key_Backspace, QString());
    }
}

BENCHMARK(BM_FirstKeyAndBackspaceGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKeyAndBackspaceList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKeyAndBackspaceBesideKit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingOn)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dazz

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    dazz::applyTheme(app, dazz::appThemeLight());
    dazz::LocaleService locale([] { return std::optional<QString>(u"en"_s); });
    locale.install();
    locale.initialize();
    dazz::Window::localeService = &locale;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
