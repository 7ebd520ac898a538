/*
 * Computes the statistics of a kit list for a period. computeStats() derives the per-kit and
 * per-year facts once, and the section functions read them without changing them. The order
 * matters: the pace comes before the stash and time sections, and the overview takes the stash's
 * waiting count and supplies the logged time for the time section. Overview, money, time and hints
 * filter by the period, while stash and collection cover all kits. The public helpers at the end
 * run single parts for callers that do not need a whole snapshot.
 */
#include "services/statistics/stats_calculator.h"

#include <algorithm>
#include <set>

#include <QHash>
#include <QSet>

#include "services/statistics/stats_kit_facts.h"
#include "services/statistics/stats_measures.h"
#include "services/statistics/stats_pace.h"

using namespace std::chrono_literals;

namespace dazz {

namespace {

// Earlier years are ignored when looking for the first kit year, the years with data and the first
// session. It is also the year at index 0 of the flags in yearsWithDataOf().
constexpr int kFirstStatsYear = 2000;
constexpr double kSmallCanvasCm2 = 1600;
constexpr double kMediumCanvasCm2 = 3600;

// Must name the same statuses as the byStatus rows in stashOf(). A status added only here would
// have its cost summed but appear in no row.
bool isWaitingStatus(ProjectStatusTypes status)
{
    return status == ProjectStatusTypes::NotReceived
           || status == ProjectStatusTypes::ReceivedNotStarted
           || status == ProjectStatusTypes::Started || status == ProjectStatusTypes::OnHold;
}

Currency currencyOf(const StatsKitFacts &kit, const Currency &defaultCurrency)
{
    // A kit without a currency of its own counts as priced in the default one.
    return kit.ownCurrency ? kitCurrency(*kit.kit, defaultCurrency) : defaultCurrency;
}

bool sameCurrency(const Currency &a, const Currency &b)
{
    return a.code() == b.code();
}

// A dated value for the bars; year 0 stands for no date.
struct BucketItem
{
    int year = 0;
    // Used for monthly bars, where it must be 1 to 12; yearly bars ignore it, so 0 will do there.
    int month = 0;
    double value = 0;
};

// The bars of a period, filled one dated value at a time.
class StatsBarsFill
{
public:
    // A year period gets twelve monthly bars. Otherwise there is one bar per year, with empty
    // years kept at 0: first year 2021 and current year 2024 give four bars. Without a first year,
    // the current year is the single bar.
    StatsBarsFill(const StatsPeriod &period, std::optional<int> firstYear, int currentYear)
    {
        if (const auto *year = std::get_if<StatsYear>(&period)) {
            m_monthly = true;
            m_first = m_last = year->year;
            for (int month = 1; month <= 12; ++month)
                m_bars.append({year->year, month, 0});
            return;
        }
        m_first = firstYear.value_or(currentYear);
        m_last = currentYear;
        for (int y = m_first; y <= m_last; ++y)
            m_bars.append({y, std::nullopt, 0});
    }

    // The bar's index is month - 1 or the distance from the first year: with bars from 2021, a
    // value of 2023 goes to index 2. Years outside the bars are dropped, and that is how undated
    // items with year 0 disappear.
    void add(int year, int month, double value)
    {
        if (year < m_first || year > m_last)
            return;
        m_bars[m_monthly ? month - 1 : year - m_first].value += value;
    }

    // Moves the bars out, so nothing may be added afterwards.
    QList<StatsBucket> take() { return std::move(m_bars); }

private:
    QList<StatsBucket> m_bars;
    bool m_monthly = false;
    int m_first = 0;
    int m_last = 0;
};

QList<StatsBucket> bucketsOf(const StatsPeriod &period,
                             const std::vector<BucketItem> &items,
                             std::optional<int> firstYear,
                             int currentYear)
{
    StatsBarsFill bars(period, firstYear, currentYear);
    for (const auto &item : items)
        bars.add(item.year, item.month, item.value);
    return bars.take();
}

// Undated values are kept as items of year 0, and StatsBarsFill::add() sorts them out by its range
// check.
BucketItem bucketItemOf(const std::optional<LocalDateTime> &date, double value)
{
    if (!date)
        return {0, 0, value};
    return {date->year(), date->month(), value};
}

// Takes the earliest order, receipt, start or finish year from 2000 up to the current year. A date
// in 1900 or in a coming year is passed over, so it cannot stretch the yearly bars. Yields none
// when no kit has a usable date.
std::optional<int> firstKitYearOf(const StatsFacts &facts, int currentYear)
{
    std::optional<int> first;
    const auto consider = [&](const std::optional<int> &year) {
        if (year && *year >= kFirstStatsYear && *year <= currentYear && (!first || *year < *first))
            first = *year;
    };
    for (const auto &kit : facts.kits()) {
        consider(kit.orderedYear);
        consider(kit.receivedYear);
        consider(kit.startedYear);
        consider(kit.finishedYear);
    }
    return first;
}

QList<int> yearsWithDataOf(const StatsFacts &facts, int currentYear)
{
    // a flag per year in range: a set insert for each work-log session dominated the snapshot
    const int span = std::max(0, currentYear - kFirstStatsYear + 1);
    // Index 0 is the year 2000, so with 2024 as the current year there are 25 flags and 2024 sits
    // at index 24. The range check in add() keeps the index inside.
    std::vector<char> seen(std::size_t(span), 0);
    const auto add = [&](int year) {
        if (year >= kFirstStatsYear && year <= currentYear)
            seen[std::size_t(year - kFirstStatsYear)] = 1;
    };
    const auto addDate = [&](const std::optional<int> &year) {
        if (year)
            add(*year);
    };
    for (const auto &kit : facts.kits()) {
        addDate(kit.finishedYear);
        // The abandon year counts only while the kit's status is Abandoned, the same condition
        // statsOverview() uses.
        if (kit.status == ProjectStatusTypes::Abandoned)
            addDate(kit.abandonedYear);
        addDate(kit.orderedOrReceivedYear);
    }
    for (const auto &year : facts.years())
        add(year.year);
    // With a current year before 2000 there are no flags to read, yet the list must still hold the
    // current year.
    if (span == 0)
        return {currentYear};
    QList<int> years;
    for (int i = 0; i < span; ++i) {
        // The current year is listed even without data, so the result is never empty. Walking the
        // flags upward gives ascending years without duplicates.
        if (seen[std::size_t(i)] || kFirstStatsYear + i == currentYear)
            years.append(kFirstStatsYear + i);
    }
    return years;
}

// The counted time of the sessions that started after `from` and up to `to`.
Duration workedBetween(const StatsFacts &facts, Instant from, Instant to)
{
    Duration worked{0};
    StatsSessionScratch scratch;
    for (const auto &kit : facts.kits()) {
        // Compares the kit's first and last session start with the window to skip kits that lie
        // wholly outside it.
        if (kit.sessions == 0 || kit.latestStart <= from || kit.earliestStart > to)
            continue;
        // All sessions lie in the window, so the stored total replaces a walk over them. Only kits
        // that straddle an edge reach the loop below.
        if (kit.earliestStart > from && kit.latestStart <= to) {
            worked += kit.counted;
            continue;
        }
        for (const auto &session : StatsFacts::sessionsOf(kit, scratch)) {
            // The lower edge is excluded and the upper one included, so two adjoining windows
            // never count a session twice.
            if (session.start > from && session.start <= to)
                worked += session.worked;
        }
    }
    return worked;
}

// Sums up the kits still waiting, whatever the period: counts by status, money, estimated time to
// finish and the kit that has waited longest unstarted.
StatsStash stashOf(const StatsFacts &facts,
                   const std::optional<Pace> &pace,
                   const LocalDateTime &now,
                   const Currency &defaultCurrency)
{
    StatsStash stash;
    // The rows are set up beforehand so that a status without kits still shows as 0, in this fixed
    // order.
    stash.byStatus = {{ProjectStatusTypes::NotReceived, 0},
                      {ProjectStatusTypes::ReceivedNotStarted, 0},
                      {ProjectStatusTypes::Started, 0},
                      {ProjectStatusTypes::OnHold, 0}};
    Duration toFinish{0};
    for (const auto &facts_ : facts.kits()) {
        // Has to come before the waiting check, which skips abandoned kits.
        if (facts_.status == ProjectStatusTypes::Abandoned)
            ++stash.abandoned;
        if (!isWaitingStatus(facts_.status))
            continue;
        for (auto &entry : stash.byStatus) {
            if (entry.first == facts_.status)
                ++entry.second;
        }
        if (facts_.cost) {
            const Currency currency = currencyOf(facts_, defaultCurrency);
            // Amounts are never converted: costs in the default currency go to money, and others
            // are summed in a row of their own currency.
            if (sameCurrency(currency, defaultCurrency)) {
                stash.money += *facts_.cost;
            } else {
                auto other = std::find_if(
                    stash.otherCurrencies.begin(),
                    stash.otherCurrencies.end(),
                    [&](const StatsCurrencyMoney &entry) { return entry.currency == currency; });
                // insert() may move the rows, so the iterator it returns replaces the old one
                // before the row is updated.
                if (other == stash.otherCurrencies.end())
                    other = stash.otherCurrencies.insert(other, {currency, 0, 0});
                other->money += *facts_.cost;
                other->priced += 1;
            }
            // Counts priced kits in any currency, while the priced field of a row covers that
            // currency alone.
            ++stash.pricedKits;
        }
        if (pace) {
            // A kit with no estimate adds no time and is left out of estimatedKits, which tells
            // how many kits the total rests on.
            if (const auto remaining = remainingFor(facts_, *pace)) {
                toFinish += *remaining;
                ++stash.estimatedKits;
            }
        }
        if (facts_.status == ProjectStatusTypes::ReceivedNotStarted) {
            const Project &kit = *facts_.kit;
            // The receipt date goes before the order date, and a kit with neither cannot be the
            // oldest. On equal dates the kit met first stays, because the comparison is strict.
            const auto &since = kit.dateReceived() ? kit.dateReceived() : kit.dateOrdered();
            if (since && (!stash.oldestSince || *since < *stash.oldestSince)) {
                stash.oldestNotStarted = kit;
                stash.oldestSince = since;
            }
        }
    }
    // The time worked in the twelve months up to now, from which the monthly average below is
    // taken.
    const Duration recent = workedBetween(facts, monthsBefore(now, 12).instant(), now.instant());
    std::stable_sort(stash.otherCurrencies.begin(),
                     stash.otherCurrencies.end(),
                     [](const StatsCurrencyMoney &a, const StatsCurrencyMoney &b) {
                         return bigFirst(a.currency, a.money, b.currency, b.money);
                     });
    if (pace) {
        stash.timeToFinish = toFinish;
        // With 120 hours in the last twelve months the average is 10 a month, so 50 hours left
        // take 5 months. Without recent work monthsToFinish stays unset, which also avoids a
        // division by zero.
        const double monthlyHours = hoursOf(recent) / 12;
        if (monthlyHours > 0)
            stash.monthsToFinish = hoursOf(toFinish) / monthlyHours;
    }
    return stash;
}

// Purchases are placed by the order or receipt year, sales and gifts by the finish year. A kit
// bought in 2022 and sold in 2023 therefore adds to spent in one year and to earned in the other.
StatsMoney moneyOf(const StatsFacts &facts,
                   const StatsPeriod &period,
                   const Currency &defaultCurrency,
                   std::optional<int> firstYear,
                   int currentYear)
{
    StatsMoney money;
    double profit = 0;
    std::vector<BucketItem> bucketItems;
    std::vector<StatsNamedAmount> shopItems;
    // Finds the currency's row or appends a zeroed one. The reference holds only until the next
    // call, since a new row may move the others.
    const auto totalOf = [&](const Currency &currency) -> StatsCurrencyTotal & {
        auto found = std::find_if(
            money.otherCurrencies.begin(),
            money.otherCurrencies.end(),
            [&](const StatsCurrencyTotal &entry) { return entry.currency == currency; });
        if (found == money.otherCurrencies.end())
            found = money.otherCurrencies.insert(found, {currency, 0, 0, 0, 0});
        return *found;
    };
    const StatsSessionPeriod inPeriod(period);
    for (const auto &facts_ : facts.kits()) {
        const Project &kit = *facts_.kit;
        if (inPeriod.holdsDate(facts_.orderedOrReceivedYear)) {
            ++money.orderedKits;
            if (facts_.cost) {
                ++money.pricedKits;
                const Currency currency = currencyOf(facts_, defaultCurrency);
                if (sameCurrency(currency, defaultCurrency)) {
                    ++money.pricedInCurrency;
                    money.spent += *facts_.cost;
                    // An undated kit that passes the period check gets year 0: its cost is in
                    // spent but in no bar.
                    bucketItems.push_back({facts_.orderedOrReceivedYear.value_or(0),
                                           facts_.orderedOrReceivedMonth,
                                           *facts_.cost});
                    // Holds a pointer to the shop name instead of a copy, so the kits must outlive
                    // the grouping below.
                    shopItems.push_back({*facts_.cost, &kit.obtainedFrom()});
                } else {
                    auto &total = totalOf(currency);
                    total.spent += *facts_.cost;
                    total.pricedKits += 1;
                }
            }
        }
        if (facts_.status == ProjectStatusTypes::CompletedSold
            && inPeriod.holdsDate(facts_.finishedYear)) {
            // A sale without a price still counts as a sold kit and earns 0.
            const double price = kit.priceSold().value_or(0);
            const Currency currency = currencyOf(facts_, defaultCurrency);
            if (sameCurrency(currency, defaultCurrency)) {
                ++money.soldKits;
                money.earned += price;
                // Profit covers only sales whose cost is known. Selling one kit for 50 that cost
                // 30 and another for 40 without a cost gives earned 90, profit 20 and soldWithCost
                // 1.
                if (facts_.cost) {
                    ++money.soldWithCost;
                    profit += price - *facts_.cost;
                }
            } else {
                auto &total = totalOf(currency);
                total.soldKits += 1;
                total.earned += price;
            }
        }
        if (facts_.status == ProjectStatusTypes::CompletedGifted
            && inPeriod.holdsDate(facts_.finishedYear))
            ++money.giftedKits;
    }
    // Left unset when no sale has a known cost, so that an unknown profit differs from a profit of
    // 0.
    if (money.soldWithCost > 0)
        money.profit = profit;
    std::stable_sort(money.otherCurrencies.begin(),
                     money.otherCurrencies.end(),
                     [](const StatsCurrencyTotal &a, const StatsCurrencyTotal &b) {
                         // Ordered by what was spent, so a currency that has only sales enters the
                         // comparison with 0.
                         return bigFirst(a.currency, a.spent, b.currency, b.spent);
                     });
    money.buckets = bucketsOf(period, bucketItems, firstYear, currentYear);
    money.shops = groupNames(shopItems, true);
    // The sort is stable, so shops with equal amounts keep the order groupNames() gave them.
    std::stable_sort(
        money.shops.begin(),
        money.shops.end(),
        [](const StatsNameTotal &a, const StatsNameTotal &b) { return a.amount > b.amount; });
    return money;
}

// The year of the earliest counted session from 2000 to now's year.
const StatsYearFacts *firstCountedSessionYear(const StatsFacts &facts, int currentYear)
{
    const StatsYearFacts *first = nullptr;
    for (const auto &year : facts.years()) {
        if (year.year < kFirstStatsYear || year.year > currentYear)
            continue;
        // Compares the start times themselves, so the order of years() does not matter. Equal
        // starts are settled by the lower firstIndex, which keeps the choice fixed.
        if (!first || year.firstStart < first->firstStart
            || (year.firstStart == first->firstStart && year.firstIndex < first->firstIndex))
            first = &year;
    }
    return first;
}

// The number of months that hoursPerMonth divides by. A past year gives 12, the current year the
// months up to now, and a coming year 0.
int monthsSoFarOf(const StatsPeriod &period, const StatsFacts &facts, const LocalDateTime &now)
{
    const int currentYear = now.year();
    if (const auto *year = std::get_if<StatsYear>(&period)) {
        if (year->year < currentYear)
            return 12;
        return year->year == currentYear ? now.month() : 0;
    }
    const StatsYearFacts *first = firstCountedSessionYear(facts, currentYear);
    if (!first)
        return 0;
    // Counts both end months: from November 2022 to February 2024 it is 24 + 2 - 11 + 1 = 16.
    return (currentYear - first->year) * 12 + now.month() - first->firstMonth + 1;
}

// Builds the time section from the per-year totals for the bars and from the finished kits for the
// records. `logged` comes from the overview, so both sections show the same sum.
StatsTime timeOf(const StatsFacts &facts,
                 const StatsPeriod &period,
                 std::optional<int> firstYear,
                 Duration logged,
                 const LocalDateTime &now,
                 const std::optional<Pace> &pace)
{
    StatsTime time;
    time.logged = logged;
    time.pace = pace;
    time.incompleteLogs = paceLeftOut(facts, now);
    if (const StatsYearFacts *first = firstCountedSessionYear(facts, now.year()))
        time.firstSessionYear = first->year;
    // the chart starts at the first session; sessions logged before the first kit date would
    // otherwise be in no bar
    StatsBarsFill bars(
        period, time.firstSessionYear ? time.firstSessionYear : firstYear, now.year());
    const StatsSessionPeriod inPeriod(period);
    for (const auto &year : facts.years()) {
        if (!inPeriod.holds(year.year))
            continue;
        time.sessions += year.sessions;
        // A year period needs the hours split by month, with January at index 0; the yearly bars
        // take the year's sum and ignore the month passed as 0.
        if (std::holds_alternative<StatsYear>(period)) {
            for (int month = 1; month <= 12; ++month)
                bars.add(year.year, month, year.monthHours[std::size_t(month - 1)]);
        } else {
            bars.add(year.year, 0, year.hours);
        }
    }
    // the kits are copied once at the end, not at every better one
    const StatsKitFacts *longest = nullptr;
    const StatsKitFacts *fastest = nullptr;
    double fastestRate = 0;
    for (const auto &facts_ : facts.kits()) {
        if (!isFinishedStatus(facts_.status) || !inPeriod.holdsDate(facts_.finishedYear))
            continue;
        const Duration t = facts_.counted;
        // A kit without counted time can hold neither record.
        if (t == Duration{0})
            continue;
        if (!longest || t > longest->counted)
            longest = &facts_;
        // A rate needs a drill count, at least one hour of work and a log that is not marked
        // incomplete, since missing sessions would make the kit look faster than it was.
        if (facts_.drills && t >= 1h && !hasIncompleteLog(facts_)) {
            // 6000 drills in 10 hours give 600 an hour. On equal rates the kit met first stays the
            // fastest.
            const double rate = facts_.drills->drills / hoursOf(t);
            if (!fastest || rate > fastestRate) {
                fastest = &facts_;
                fastestRate = rate;
            }
        }
    }
    if (longest)
        time.longest = StatsKitTime{*longest->kit, longest->counted, std::nullopt};
    if (fastest)
        time.fastest = StatsKitTime{*fastest->kit, fastest->counted, fastestRate};
    // the per-month rate divides by the months since the first session, as the chart starts
    const int months = monthsSoFarOf(period, facts, now);
    // Zero months means a coming year or no counted session at all; the rate then stays unset.
    if (months != 0)
        time.hoursPerMonth = hoursOf(logged) / months;
    time.buckets = bars.take();
    return time;
}

// Counts all kits by shape, size, tag, shop and artist, whatever the period.
StatsCollection collectionOf(const StatsFacts &facts)
{
    StatsCollection collection;
    collection.kits = int(facts.kits().size());
    // The rows must stand in the order of the enum values, because the counting below uses those
    // values as indexes. The size rows follow the same rule.
    collection.shapes = {
        {StatsDrillShape::Square, 0}, {StatsDrillShape::Round, 0}, {StatsDrillShape::Special, 0}};
    collection.sizes = {
        {StatsSizeGroup::Small, 0}, {StatsSizeGroup::Medium, 0}, {StatsSizeGroup::Large, 0}};
    // Maps a tag id to its position in collection.tags, so each tag is found without searching the
    // list. The positions hold only until the list is sorted.
    QHash<QString, qsizetype> tagIndex;
    std::vector<StatsNamedAmount> shopItems;
    std::vector<StatsNamedAmount> artistItems;
    shopItems.reserve(facts.kits().size());
    artistItems.reserve(facts.kits().size());
    const auto &kits = facts.kits();
    for (std::size_t k = 0; k < kits.size(); ++k) {
        // Loads memory ahead in two steps: first the tag list object of a kit further on, then the
        // array of a nearer one, whose address can be read only from that object. The results do
        // not depend on it.
        if (k + kStatsPrefetchAhead < kits.size())
            prefetchStatsRead(&kits[k + kStatsPrefetchAhead].kit->tags());
        if (k + kStatsPrefetchAhead / 2 < kits.size())
            prefetchStatsRead(kits[k + kStatsPrefetchAhead / 2].kit->tags().constData());
        const StatsKitFacts &facts_ = kits[k];
        const Project &kit = *facts_.kit;
        collection.shapes[std::size_t(drillShapeOf(facts_.drillType))].second += 1;
        if (const auto &area = facts_.area) {
            // Upper limits are inclusive: 40 x 40 is 1600 and still small, 60 x 60 is 3600 and
            // still medium. A kit without an area is in no size group.
            const auto group = *area <= kSmallCanvasCm2    ? StatsSizeGroup::Small
                               : *area <= kMediumCanvasCm2 ? StatsSizeGroup::Medium
                                                           : StatsSizeGroup::Large;
            collection.sizes[std::size_t(group)].second += 1;
        }
        const QStringList &tags = kit.tags();
        for (qsizetype i = 0; i < tags.size(); ++i) {
            if (tags.indexOf(tags[i]) != i) // an id listed twice on one kit counts once
                continue;
            auto found = tagIndex.constFind(tags[i]);
            if (found == tagIndex.constEnd()) {
                found = tagIndex.insert(tags[i], collection.tags.size());
                collection.tags.append({tags[i], 0});
            }
            collection.tags[*found].second += 1;
        }
        // The amount is 0 because these lists are ranked by kits, not by money.
        shopItems.push_back({0, &kit.obtainedFrom()});
        artistItems.push_back({0, &kit.artistName()});
    }
    // Tags with equal counts stay in the order in which they first appeared on a kit.
    std::stable_sort(collection.tags.begin(),
                     collection.tags.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    collection.shops = groupNames(shopItems, true);
    std::stable_sort(collection.shops.begin(), collection.shops.end(), byKitsThenName);
    collection.artists = groupNames(artistItems, false);
    std::stable_sort(collection.artists.begin(), collection.artists.end(), byKitsThenName);
    return collection;
}

StatsHints hintsOf(const StatsFacts &facts, const StatsPeriod &period)
{
    StatsHints hints;
    const StatsSessionPeriod inPeriod(period);
    for (const auto &facts_ : facts.kits()) {
        const Project &kit = *facts_.kit;
        int longSessions = 0;
        // Each entry is the year of one long session, so three in the same year add 3 to the count
        // while the kit is listed once.
        for (const int year : facts.longSessionYearsOf(facts_)) {
            if (inPeriod.holds(year))
                ++longSessions;
        }
        if (longSessions > 0) {
            hints.longSessions += longSessions;
            hints.longSessionKits.append(kit);
        }
        // Shown for every period, since a kit without a finish date cannot be placed in one.
        if (isFinishedStatus(facts_.status) && !facts_.finishedYear)
            hints.noFinishDate.append(kit);
        // Uses the same date as the purchases in moneyOf(), so these are the ordered kits missing
        // from its priced count.
        if (!facts_.cost && inPeriod.holdsDate(facts_.orderedOrReceivedYear))
            hints.noPrice.append(kit);
    }
    return hints;
}

} // namespace

// Counts what happened in the period, each event by its own date. `waiting` is passed in because
// it describes the stash now and does not depend on the period.
StatsOverview statsOverview(const StatsFacts &facts, const StatsPeriod &period, int waiting)
{
    StatsOverview overview;
    const StatsSessionPeriod inPeriod(period);
    for (const auto &facts_ : facts.kits()) {
        if (facts_.status == ProjectStatusTypes::Abandoned
            && inPeriod.holdsDate(facts_.abandonedYear))
            ++overview.abandoned;
        if (isFinishedStatus(facts_.status) && inPeriod.holdsDate(facts_.finishedYear)) {
            switch (facts_.status) {
            case ProjectStatusTypes::CompletedKept:
                ++overview.kept;
                break;
            case ProjectStatusTypes::CompletedSold:
                ++overview.sold;
                break;
            // Reached by a finished status other than kept and sold. A new finished status would
            // be counted as gifted unless it gets its own case.
            default:
                ++overview.gifted;
                break;
            }
            if (facts_.drills) {
                overview.drills += facts_.drills->drills;
                // A single estimated count marks the whole sum as estimated.
                overview.drillsEstimated = overview.drillsEstimated || facts_.drills->estimated;
            }
        }
        if (inPeriod.holdsDate(facts_.orderedOrReceivedYear))
            ++overview.added;
    }
    for (const auto &year : facts.years()) {
        if (inPeriod.holds(year.year))
            overview.logged += year.worked;
    }
    // Computed after the loop from the final counts: 5 added, 3 finished and 1 abandoned change
    // the stash by +1, and the value may be negative.
    overview.finished = overview.kept + overview.gifted + overview.sold;
    overview.stashChange = overview.added - overview.finished - overview.abandoned;
    overview.waiting = waiting;
    return overview;
}

StatsSnapshot computeStats(const Currency &defaultCurrency,
                           const LocalDateTime &now,
                           const StatsPeriod &period,
                           const QList<Project> &kits)
{
    // Built once and shared by the sections, so the kits' dates and sessions are not worked out
    // again for each.
    const StatsFacts facts(kits);
    const int currentYear = now.year();
    StatsSnapshot snapshot;
    snapshot.firstKitYear = firstKitYearOf(facts, currentYear);
    const auto pace = paceFrom(facts, now);
    snapshot.stash = stashOf(facts, pace, now, defaultCurrency);
    // Needs the finished stash for the waiting count, so it cannot move above it.
    snapshot.overview = statsOverview(facts, period, snapshot.stash.waiting());
    snapshot.yearsWithData = yearsWithDataOf(facts, currentYear);
    snapshot.money = moneyOf(facts, period, defaultCurrency, snapshot.firstKitYear, currentYear);
    // Takes the logged time from the overview and must therefore come after it.
    snapshot.time =
        timeOf(facts, period, snapshot.firstKitYear, snapshot.overview.logged, now, pace);
    snapshot.collection = collectionOf(facts);
    snapshot.hints = hintsOf(facts, period);
    return snapshot;
}

// Builds the facts anew for this one answer; computeStats() already has the same value in its
// snapshot.
std::optional<int> firstKitYear(const QList<Project> &kits, const LocalDateTime &now)
{
    return firstKitYearOf(StatsFacts(kits), now.year());
}

QList<int> yearsWithData(const QList<Project> &kits, const LocalDateTime &now)
{
    return yearsWithDataOf(StatsFacts(kits), now.year());
}

// Gives a caller's own dated values the same bars as the money section. Items without a date are
// accepted and end up in no bar.
QList<StatsBucket> statsBuckets(const StatsPeriod &period,
                                const std::vector<StatsDatedValue> &items,
                                std::optional<int> firstKitYear,
                                const LocalDateTime &now)
{
    std::vector<BucketItem> bucketItems;
    bucketItems.reserve(items.size());
    for (const auto &item : items)
        bucketItems.push_back(bucketItemOf(item.date, item.value));
    return bucketsOf(period, bucketItems, firstKitYear, now.year());
}

} // namespace dazz
