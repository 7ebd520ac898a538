/*
 * Builds the summary of one year: its totals, favourite shop and artist, and cover pictures. The
 * totals come from statsOverview; the rest is drawn from one list of the year's finished kits,
 * newest first. The facts point into the caller's kits, which must stay in place until the recap
 * is built.
 */
#include "services/statistics/stats_recap.h"

#include <algorithm>
#include <functional>

#include <QHash>

#include "services/statistics/stats_calculator.h"
#include "services/statistics/stats_kit_facts.h"
#include "services/statistics/stats_measures.h"

namespace dazz {

namespace {

constexpr qsizetype kMaxCovers = 9;

using NameOf = std::function<const std::optional<QString> &(const Project &)>;

std::optional<QString> favourite(const StatsFacts &facts,
                                 const QList<const Project *> &finished,
                                 const NameOf &nameOf,
                                 bool shop)
{
    // Counts all the kits in the facts, finished or not, to break ties: of two shops with 2
    // finished kits each, the one with more kits overall wins.
    QHash<QString, int> overall;
    for (const auto &kit : facts.kits()) {
        if (const auto key = statsNameKey(nameOf(*kit.kit), shop))
            overall[*key] += 1;
    }
    std::vector<StatsNamedAmount> items;
    items.reserve(std::size_t(finished.size()));
    for (const Project *kit : finished)
        items.push_back({0, &nameOf(*kit)});
    QList<StatsNameTotal> groups = groupNames(items, shop);
    if (groups.isEmpty())
        return std::nullopt;
    std::stable_sort(groups.begin(), groups.end(), [&](const auto &a, const auto &b) {
        if (a.kits != b.kits)
            return a.kits > b.kits;
        const int overallA = overall.value(a.key);
        const int overallB = overall.value(b.key);
        if (overallA != overallB)
            return overallA > overallB;
        // Settles full ties by name, so the order of the kits does not decide.
        return QStringView(a.name).compare(QStringView(b.name), Qt::CaseSensitive) < 0;
    });
    return groups.front().name;
}

} // namespace

std::optional<int> recapYearAt(const LocalDateTime &moment)
{
    // January belongs to the year just ended: January 2025 gives 2024.
    switch (moment.month()) {
    case 12:
        return moment.year();
    case 1:
        return moment.year() - 1;
    default:
        return std::nullopt;
    }
}

StatsRecap recapFor(const QList<Project> &kits, int year)
{
    const StatsFacts facts(kits);
    const StatsYear period{year};
    const StatsOverview overview = statsOverview(facts, period, 0);
    StatsRecap recap;
    recap.year = year;
    recap.kits = overview.finished;
    recap.drills = overview.drills;
    recap.hours = overview.logged;

    QList<const Project *> finished;
    for (const auto &kit : facts.kits()) {
        // The sort below dereferences the finish date, so a kit without one must not get past this
        // test.
        if (isFinishedStatus(kit.kit->status()) && period.contains(kit.kit->dateFinished()))
            finished.append(kit.kit);
    }
    // Being stable, it leaves kits finished at the same moment in their listed order.
    std::stable_sort(finished.begin(), finished.end(), [](const Project *a, const Project *b) {
        return *a->dateFinished() > *b->dateFinished();
    });
    recap.shop = favourite(
        facts,
        finished,
        [](const Project &kit) -> const auto & { return kit.obtainedFrom(); },
        true);
    recap.artist = favourite(
        facts,
        finished,
        [](const Project &kit) -> const auto & { return kit.artistName(); },
        false);
    for (const Project *kit : finished) {
        // Checked before adding, and kits without a picture take no place, so older ones can fill
        // the nine.
        if (recap.covers.size() == kMaxCovers)
            break;
        if (kit->imageUrl() && !kit->imageUrl()->isEmpty())
            recap.covers.append(*kit);
    }
    return recap;
}

} // namespace dazz
