/*
 * Times sorting, filtering and searching a generated collection of kits and, separately, turning
 * database rows back into kits. The section benchmarks differ in sort type, filter flag and search
 * text; they share a helper that prepares kits and filters before the timed loop and then calls
 * ProjectsBloc::sectionsOf repeatedly. A small fixed tag view stands behind the tag lookups. The
 * row benchmark first writes the same kind of kits out as rows, so its loop covers reading alone.
 * The generated data depends solely on the count, which keeps runs comparable.
 */
#include <benchmark/benchmark.h>

#include <QHash>

#include "blocs/projects_bloc.h"
#include "models/projects_filter_selections.h"
#include "repos/projects_repository_powersync.h"
#include "repos/projects_repository_rows.h"
#include "services/person_tags_view.h"
#include "sync/sql_value.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A fixed set of three tags that never changes, so listenChanges drops its callback. The kits
// carry t0 to t4, so some of them have a tag this view doesn't know.
class BenchTags final : public PersonTagsView
{
public:
    QSet<QString> ids() const override { return {u"t1"_s, u"t2"_s, u"t3"_s}; }

    QSet<QString> idsNamedLike(const QString &text) const override
    {
        // Asks whether the text is part of "reds", case-sensitively: "red" gives t1, "blue" gives
        // nothing, and an empty text also gives t1, since every string contains it.
        return u"reds"_s.contains(text) ? QSet<QString>{u"t1"_s} : QSet<QString>();
    }

    QList<TagLabel> tagsInOrder() const override { return {}; }

    Subscription listenChanges(std::function<void()>) override { return {}; }
};

// A collection like a heavy user's: varied names, statuses, sizes, costs and time logs.
QList<Project> collection(int count)
{
    QList<Project> out;
    const auto start = LocalDateTime::fromMillisecondsSinceEpoch(1'700'000'000'000);
    for (int i = 0; i < count; ++i) {
        const auto status = static_cast<ProjectStatusTypes>(i % 9);
        QList<WorkLogRecord> log;
        // Gives 0 to 3 records per kit, all from the same start. Kit 7 gets three, of 7, 8 and 9
        // minutes, 24 in all; kit 97 gets one of zero length.
        for (int j = 0; j < i % 4; ++j)
            log.append(
                WorkLogRecord(QString::number(j), start, start + std::chrono::minutes(i % 97 + j)));
        Project::Changes fields;
        // Multiplying by 7919 scatters the numbers: with 5,000 kits, i = 1 gives "Red kit 2919"
        // and i = 2 "Red kit 838". They don't repeat while the count shares no factor with 7919.
        // The mixed capitals of "Red" and "blue" give the name sort differing cases to order. The
        // int product would overflow from about i = 271,000.
        fields.projectName =
            QString((i % 3 ? u"Red kit "_s : u"blue Kit "_s) + QString::number(i * 7919 % count));
        fields.dimensions = PictureDimensions(20 + i % 50, 30 + i % 40, SizeMeasureUnit::Cm);
        fields.artistName = QString(u"Artist "_s + QString::number(i % 40));
        fields.cost = double(i % 80);
        fields.dateStarted = start + std::chrono::hours(i);
        fields.rating = double(i % 6);
        fields.workLogRecords = log;
        fields.tags = QStringList{QString(u"t"_s + QString::number(i % 5))};
        out.append(Project(i % 2 ? DrillType::Round : DrillType::Square,
                           FullOrPartialDrillType::Full,
                           status,
                           fields));
    }
    // The timed code thus gets its input in name order, not in the order of generation.
    ProjectsBloc::sortByName(out);
    return out;
}

void sectionUpdate(benchmark::State &state,
                   ProjectSortType sortType,
                   bool filtered,
                   const QString &search)
{
    const auto kits = collection(int(state.range(0)));
    const BenchTags tags;
    ProjectsFilterSelections filters;
    filters.projectStatusTypes = {
        std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::Started),
        std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::OnHold),
        std::make_shared<ProjectStatusFilterOption>(ProjectStatusTypes::NotReceived)};
    // The range is in inches while the kits are in centimetres: 8 to 16 inches is about 20.3 to
    // 40.6 cm, against kit widths of 20 to 69 cm.
    filters.sizeOptions = {std::make_shared<SizeFilterOption>(
        SizeMeasureUnit::Inch, u"size_8_16inch"_s, u"8-16 inch"_s, 8, 16, false)};
    for (auto _ : state) {
        // A null filter pointer stands for no filtering. The result is local to the iteration, so
        // freeing it is timed too.
        auto sections =
            ProjectsBloc::sectionsOf(kits, sortType, filtered ? &filters : nullptr, search, tags);
        benchmark::DoNotOptimize(sections);
    }
}

void BM_SectionsByStatus(benchmark::State &state)
{
    sectionUpdate(state, ProjectSortType::activeFirst, false, QString());
}

void BM_SectionsByStatusFilteredAndSearched(benchmark::State &state)
{
    sectionUpdate(state, ProjectSortType::activeFirst, true, u"red"_s);
}

void BM_SortedByName(benchmark::State &state)
{
    sectionUpdate(state, ProjectSortType::nameAZ, false, QString());
}

void BM_SortedByTimeSpent(benchmark::State &state)
{
    sectionUpdate(state, ProjectSortType::mostTimeSpent, false, QString());
}

void BM_SortedByTimeSpentFilteredAndSearched(benchmark::State &state)
{
    sectionUpdate(state, ProjectSortType::mostTimeSpent, true, u"red"_s);
}

// Start-up: the collection's rows as the local database hands them over, read into kits.
void BM_ParseKitRows(benchmark::State &state)
{
    const auto kits = collection(int(state.range(0)));
    // One column list is shared by all rows. The id is put in front here, so the values below must
    // also start with the id and then follow the order of writeColumns.
    auto columns = std::make_shared<QStringList>(project_rows::writeColumns());
    columns->prepend(u"id"_s);
    std::vector<SqlRow> rows;
    rows.reserve(std::size_t(kits.size()));
    int id = 0;
    for (const auto &kit : kits) {
        std::vector<SqlValue> values{SqlValue(u"kit-%1"_s.arg(++id))};
        for (SqlValue &value : PowerSyncProjectsRepository::rowFromProject(kit))
            values.push_back(std::move(value));
        rows.emplace_back(columns, std::move(values));
    }
    for (auto _ : state) {
        QList<Project> parsed;
        // Reserved up front, so the list doesn't regrow while rows are being parsed.
        parsed.reserve(qsizetype(rows.size()));
        for (const auto &row : rows)
            parsed.append(PowerSyncProjectsRepository::projectFromRow(row));
        benchmark::DoNotOptimize(parsed);
    }
}

// The argument is the number of kits, which the benchmarks read through state.range(0).
BENCHMARK(BM_SectionsByStatus)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionsByStatusFilteredAndSearched)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedByName)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedByTimeSpent)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedByTimeSpentFilteredAndSearched)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseKitRows)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dazz
