#pragma once

// What the benchmarks with widgets share: their main (an offscreen application in the light
// theme with English texts), a large seeded collection, and the collection page in a shown
// window over the signed-in objects it finds in its scope, as the shell hosts it.

#include <optional>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/kit_page_parts.h"
#include "desktop/projects/kit_sections_view.h"
#include "desktop/projects/projects_sidebar_filters.h"
#include "kit_page_objects.h"
#include "l10n/locale_service.h"
#include "services/projects_flow.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "utils/user_scope.h"
#include "widgets/desktop_search_field.h"

namespace dazz::bench {

// The English texts every widget benchmark draws with; set by runWidgetBenchmarks.
inline LocaleService *&benchLocale()
{
    static LocaleService *locale = nullptr;
    return locale;
}

// A main for benchmarks that need widgets: they run offscreen, in the light theme, in English.
inline int runWidgetBenchmarks(int argc, char **argv)
{
    using namespace Qt::StringLiterals;
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    applyTheme(app, appThemeLight());
    LocaleService locale([] { return std::optional<QString>(u"en"_s); });
    locale.install();
    locale.initialize();
    benchLocale() = &locale;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchLocale() = nullptr;
    return 0;
}

// `count` kits in eight statuses, two drill types, with sizes, colours and start dates; a
// third are "Blue kit …", the rest "Red kit …", numbered out of order.
inline QList<Project> benchKits(int count)
{
    using namespace Qt::StringLiterals;
    QList<Project> out;
    out.reserve(count);
    const auto start = LocalDateTime::fromMillisecondsSinceEpoch(1'700'000'000'000);
    for (int i = 0; i < count; ++i) {
        Project::Changes fields;
        fields.documentID = u"kit-%1"_s.arg(i);
        fields.projectName =
            QString((i % 3 ? u"Red kit "_s : u"Blue kit "_s) + QString::number(i * 7919 % count));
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

// The collection page and its sidebar panel in a shown 1280 × 720 window over `kits`.
struct ProjectsPageWindow
{
    explicit ProjectsPageWindow(bool grid, const QList<Project> &kits)
    {
        using namespace Qt::StringLiterals;
        fakes.storedGrid = grid;
        test::registerKitPageObjects(scope, fakes);
        scope.registerFactory<ProjectsFlow>(
            [](UserScope &) { return std::make_unique<BenchFlow>(); });
        scope.get<KitListSource>();
        source = fakes.source;
        source->publishProjects(kits);
        auto *layout = new QHBoxLayout(&window);
        sidebar = new ProjectsSidebarFilters(
            scope.get<ProjectsBloc>(), scope.get<KitListSource>(), nullptr, locale);
        layout->addWidget(sidebar);
        page = new DesktopProjectsPage(scope, locale, placeholderInspector);
        layout->addWidget(page, 1);
        window.resize(1280, 720);
        window.show();
        settle();
        search = page->findChild<DesktopSearchField *>(u"projectsSearch"_s)->lineEdit();
        sections = page->findChild<KitSectionsView *>(u"kitSections"_s);
    }

    ~ProjectsPageWindow()
    {
        delete sidebar;
        delete page;
        scope.end();
    }

    ProjectsPageWindow(const ProjectsPageWindow &) = delete;
    ProjectsPageWindow &operator=(const ProjectsPageWindow &) = delete;

    // One turn of the event loop: the window lays out and draws what the last change left.
    static void settle() { QCoreApplication::processEvents(); }

    // not inlined, so a profiler can count from here (valgrind --toggle-collect)
    [[gnu::noinline]] void key(int key, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(search, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(search, &release);
        settle();
    }

    // A left click in the middle of `target`, as the mouse sends it.
    [[gnu::noinline]] static void click(QWidget *target)
    {
        const QPointF at = QRectF(target->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress,
                          at,
                          target->mapToGlobal(at),
                          Qt::LeftButton,
                          Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease,
                            at,
                            target->mapToGlobal(at),
                            Qt::LeftButton,
                            Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        settle();
    }

    LocaleService &locale = *benchLocale();
    test::KitPageFakes fakes;
    UserScope scope{QStringLiteral("bench")};
    test::FakeKitListSource *source = nullptr;
    QWidget window;
    ProjectsSidebarFilters *sidebar = nullptr;
    DesktopProjectsPage *page = nullptr;
    QLineEdit *search = nullptr;
    KitSectionsView *sections = nullptr;
};

} // namespace dazz::bench
