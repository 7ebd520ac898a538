#include <functional>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench_support.h"
#include "blocs/kit_list_source.h"
#include "blocs/list_preferences.h"
#include "blocs/projects_bloc.h"
#include "desktop/projects/kit_sections_model.h"
#include "desktop/projects/kit_sections_view.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "l10n/locale_service.h"
#include "services/person_tags_view.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "utils/subject.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kKits = 5000;

// Holds the kits in memory. Editing the list changes what projectItems() returns at once, but
// listeners hear of it only after publish().
class BenchSource final : public KitListSource
{
public:
    QList<Project> projectItems() const override { return kits; }

    bool hasProjectItems() const override { return true; }

    Subscription listenProjectItems(ListListener listener) override
    {
        return subject.listen(std::move(listener));
    }

    QList<Project> wishlistItems() const override { return {}; }

    bool hasWishlistItems() const override { return true; }

    // Drops the listener and returns an empty subscription, so wishlist updates are never
    // delivered.
    Subscription listenWishlistItems(ListListener) override { return {}; }

    void dispose() override {}

    void publish() { subject.add(kits); }

    QList<Project> kits;
    Subject<QList<Project>> subject;
};

// A collection without tags that never reports a change, so tags set nothing off during a run.
class BenchTags final : public PersonTagsView
{
public:
    QSet<QString> ids() const override { return {}; }

    QSet<QString> idsNamedLike(const QString &) const override { return {}; }

    QList<TagLabel> tagsInOrder() const override { return {}; }

    Subscription listenChanges(std::function<void()>) override { return {}; }
};

// The setters store nothing, so a sort or view change made by one benchmark cannot carry over into
// the next.
class BenchPreferences final : public ListPreferences
{
public:
    std::optional<QString> projectsSortType() const override { return std::nullopt; }

    void setProjectsSortType(const QString &) override {}

    bool isGridViewEnabledForWishList() const override { return true; }

    void setGridViewEnabledForWishList(bool) override {}

    std::optional<bool> storedGridViewForTabProjects() const override { return true; }

    void setGridViewEnabledForTabProjects(bool) override {}
};

QList<Project> collection()
{
    return bench::benchKits(kKits);
}

// The whole path a change takes: the bloc's new state, the model's diff, the view's layout.
struct Pipeline
{
    // The order matters: the kits are in place before the bloc starts watching, the listener is
    // attached and the view has its model and size before publish() sends the list through the
    // finished chain.
    Pipeline()
    {
        source.kits = collection();
        bloc.watchAllStarted();
        subscription = bloc.listen([this](const ProjectsState &state) {
            // States other than ProjectsAvailable leave the model as it was; the layout is still
            // brought up to date.
            if (const auto *available = std::get_if<ProjectsAvailable>(&state))
                model.setSections(available->sectionsWithProjects, *l10n);
            view.ensureLayout();
        });
        view.setSectionsModel(&model);
        view.resize(1280, 720);
        source.publish();
    }

    // The listener captures this and uses the model, the view and the texts, so it is cut off
    // before any member is destroyed.
    ~Pipeline() { subscription.cancel(); }

    // Members are built from top to bottom and destroyed in reverse. The source, tags and
    // preferences have to come before the bloc that is constructed from them, and the model before
    // the view that points at it.
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(u"en"_s);
    BenchSource source;
    BenchTags tags;
    BenchPreferences preferences;
    ProjectsBloc bloc{source, tags, preferences};
    KitSectionsModel model;
    KitSectionsView view;
    Subscription subscription;
};

void BM_EditOneKit(benchmark::State &state)
{
    Pipeline pipeline;
    int round = 0;
    for (auto _ : state) {
        auto &kit = pipeline.source.kits[1234];
        // The value alternates between 31 and 30, so each round publishes a real difference. If
        // another holder shares the list, writing to it detaches first, and copies already handed
        // out keep the old kit.
        kit = kit.copyWith({.numberOfColors = double(30 + (++round % 2))});
        pipeline.source.publish();
    }
}

void BM_SearchKeystroke(benchmark::State &state)
{
    Pipeline pipeline;
    int round = 0;
    // Odd rounds search for the shorter text and even rounds for one character more, so the query
    // differs every time.
    for (auto _ : state)
        pipeline.bloc.onSearchTextChanged(++round % 2 ? u"red kit 1"_s : u"red kit 12"_s);
}

void BM_SidebarClick(benchmark::State &state)
{
    Pipeline pipeline;
    int round = 0;
    for (auto _ : state) {
        // Odd rounds filter by started kits, even rounds leave the status filter empty. Clearing
        // first keeps the options from piling up.
        const bool started = ++round % 2;
        pipeline.bloc.changeFilters([started](ProjectsFilterSelections &selections) {
            selections.projectStatusTypes.clear();
            if (started)
                selections.projectStatusTypes.append(
                    std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::Started));
        });
    }
}

void BM_SortChange(benchmark::State &state)
{
    Pipeline pipeline;
    int round = 0;
    // Switches between two orders, because picking the same one twice would give the bloc nothing
    // new to sort.
    for (auto _ : state)
        pipeline.bloc.onSortChanged(++round % 2 ? ProjectSortType::nameAZ
                                                : ProjectSortType::activeFirst);
}

// The model's diff and the view's layout alone, between two states the bloc made beforehand:
// what this page adds to the bloc's own sectioning.
void modelOnly(benchmark::State &state, const std::function<void(Pipeline &)> &change)
{
    Pipeline pipeline;
    // A copy, since the change below replaces the bloc's state. std::get throws on any other
    // state, so this relies on the pipeline's constructor having already brought the bloc to
    // ProjectsAvailable.
    const auto before = std::get<ProjectsAvailable>(pipeline.bloc.state()).sectionsWithProjects;
    change(pipeline);
    const auto after = std::get<ProjectsAvailable>(pipeline.bloc.state()).sectionsWithProjects;
    int round = 0;
    for (auto _ : state) {
        // The listener has already put the "after" sections into the model, so round 1 starts with
        // "before", and every call has a difference to work out.
        pipeline.model.setSections(++round % 2 ? before : after, *pipeline.l10n);
        pipeline.view.ensureLayout();
    }
}

void BM_ModelOnlyEdit(benchmark::State &state)
{
    modelOnly(state, [](Pipeline &pipeline) {
        auto &kit = pipeline.source.kits[1234];
        // One edit is enough here: it yields the second of the two states that the loop switches
        // between.
        kit = kit.copyWith({.numberOfColors = 99.0});
        pipeline.source.publish();
    });
}

void BM_ModelOnlySearch(benchmark::State &state)
{
    modelOnly(state, [](Pipeline &pipeline) { pipeline.bloc.onSearchTextChanged(u"red kit 1"_s); });
}

void BM_ModelOnlySort(benchmark::State &state)
{
    modelOnly(state,
              [](Pipeline &pipeline) { pipeline.bloc.onSortChanged(ProjectSortType::nameAZ); });
}

void BM_PaintCardViewport(benchmark::State &state)
{
    Pipeline pipeline;
    pipeline.view.show();
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // render() draws over what the image already holds, so the last frame is wiped first. The
        // wipe is part of the measured time.
        image.fill(Qt::transparent);
        pipeline.view.viewport()->render(&image);
    }
}

BENCHMARK(BM_EditOneKit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelOnlyEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelOnlySearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelOnlySort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintCardViewport)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dazz

int main(int argc, char **argv)
{
    return dazz::bench::runWidgetBenchmarks(argc, argv);
}
