/*
 * Works out single figures of a kit (cost, canvas area, drills, counted time) and totals kits by
 * shop or artist name. A drill count is the typed one or, failing that, an estimate built from the
 * canvas area and the drill shape. nameKeyOf is the one source of name keys, so a key from
 * statsNameKey matches the key of a group made by groupNames. Nothing is kept between calls.
 */
#include "services/statistics/stats_measures.h"

#include <algorithm>
#include <cmath>

#include <QHash>

#include "services/statistics/stats_kit_facts.h"
#include "utils/natural_order.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {

// The shop name the alias table gives for a lookup key (tidied, lower case, no blanks).
std::optional<QString> shopAlias(const QString &lookupKey)
{
    if (lookupKey == u"dac"_s || lookupKey == u"diamondartclub"_s)
        return u"Diamond Art Club"_s;
    return std::nullopt;
}

// The key decides which names belong together; the spelling is what a reader gets to see.
struct NameKey
{
    QString key;
    QString spelling;
};

std::optional<NameKey> nameKeyOf(const std::optional<QString> &name, bool shop)
{
    // A name of nothing but blanks tidies to an empty string and so counts as no name.
    const QString tidied = name ? tidyName(*name) : QString();
    if (tidied.isEmpty())
        return std::nullopt;
    const QString lower = tidied.toLower();
    if (shop) {
        QString lookup = lower;
        lookup.remove(u' ');
        // An alias replaces both parts: " DAC" and "Diamond Art club" both end up with the key
        // "diamond art club" and the spelling "Diamond Art Club".
        if (const auto alias = shopAlias(lookup))
            return NameKey{alias->toLower(), *alias};
    }
    // Blanks are removed for the alias lookup only, so "Art Shop" and "ArtShop" keep different
    // keys.
    return NameKey{lower, tidied};
}

} // namespace

std::optional<double> kitCost(const Project &kit)
{
    // Tests whether the parts are present, not their values: a kit with a typed cost of 0 costs 0
    // and is not absent.
    if (!kit.cost() && !kit.shippingCost() && !kit.taxCost())
        return std::nullopt;
    return kit.cost().value_or(0) + kit.shippingCost().value_or(0) + kit.taxCost().value_or(0);
}

Currency kitCurrency(const Project &kit, const Currency &defaultCurrency)
{
    if (kit.currency())
        return Currency::fromCode(QStringView(*kit.currency()));
    return defaultCurrency;
}

bool isCountedSession(const WorkLogRecord &session)
{
    return isCountedDuration(session.duration());
}

bool isLongSession(const WorkLogRecord &session)
{
    return isLongDuration(session.duration());
}

QList<WorkLogRecord> countedSessionsOf(const Project &kit)
{
    QList<WorkLogRecord> counted;
    for (const auto &session : kit.workLogRecords()) {
        if (isCountedDuration(session.duration()))
            counted.append(session);
    }
    return counted;
}

Duration countedDuration(const Project &kit)
{
    // time two sessions share counts once, as in the statistics' own walk (StatsFacts)
    Duration total{0};
    // Sessions over 12 h are dropped before shared time is looked for, so they take nothing away
    // from the counted ones.
    for (const Duration worked : distinctWorkedTimes(countedSessionsOf(kit)))
        total += worked;
    return total;
}

StatsDrillShape drillShapeOf(DrillType type)
{
    switch (type) {
    case DrillType::Square:
    case DrillType::CrystalSquare:
        return StatsDrillShape::Square;
    case DrillType::Round:
    case DrillType::CrystalRound:
        return StatsDrillShape::Round;
    case DrillType::Special:
    case DrillType::CrystalSpecial:
        return StatsDrillShape::Special;
    }
    // Reached only by a value the cases do not name; as Special it gets no estimate.
    return StatsDrillShape::Special;
}

std::optional<double> canvasAreaCm2(const Project &kit)
{
    const auto &dimensions = kit.dimensions();
    if (!dimensions)
        return std::nullopt;
    const auto width = dimensions->width();
    const auto height = dimensions->height();
    // Written as !(x > 0) so that NaN is turned away along with zero and negative sizes.
    if (!width || !height || !(*width > 0) || !(*height > 0))
        return std::nullopt;
    // Each side is converted, so 10 x 20 inches become 25.4 x 50.8 = 1290.32 cm². Any unit other
    // than Inch is taken as centimetres.
    const double factor = dimensions->measureUnit() == SizeMeasureUnit::Inch ? 2.54 : 1.0;
    return (*width * factor) * (*height * factor);
}

std::optional<double> estimatedDrills(const Project &kit)
{
    // Only with full coverage does the whole canvas area stand for drills.
    if (kit.fullOrPartialDrillType() != FullOrPartialDrillType::Full)
        return std::nullopt;
    double perCm2 = 0;
    switch (drillShapeOf(kit.drillType())) {
    case StatsDrillShape::Square:
        perCm2 = 16;
        break;
    case StatsDrillShape::Round:
        perCm2 = 13;
        break;
    case StatsDrillShape::Special:
        return std::nullopt;
    }
    const auto area = canvasAreaCm2(kit);
    if (!area)
        return std::nullopt;
    // A 30 x 40 cm canvas has 1200 cm², which gives 19200 square or 15600 round drills.
    return std::round(*area * perCm2);
}

std::optional<KitDrills> drillsOf(const Project &kit)
{
    // A typed 0 or negative count falls through to the estimate. The second value marks the result
    // as estimated.
    if (const auto typed = kit.numberOfDrills(); typed && *typed > 0)
        return KitDrills{*typed, false};
    if (const auto estimate = estimatedDrills(kit))
        return KitDrills{*estimate, true};
    return std::nullopt;
}

// The month passed on may be zero or negative: March minus 24 months is month -21, which rolls
// back to March two years earlier.
LocalDateTime monthsBefore(const LocalDateTime &moment, int months)
{
    // fromFields rolls month and day over as a calendar would, which is the normalisation
    // wanted here (QDate::addMonths would clamp to the month's last day instead).
    return LocalDateTime::fromFields(moment.year(),
                                     moment.month() - months,
                                     moment.day(),
                                     moment.hour(),
                                     moment.minute(),
                                     moment.second());
}

QString tidyName(QStringView name)
{
    return name.toString().simplified();
}

std::optional<QString> statsNameKey(const std::optional<QString> &name, bool shop)
{
    if (auto key = nameKeyOf(name, shop))
        return std::move(key->key);
    return std::nullopt;
}

// Each distinct raw name goes through slotFor once; after that an item costs one hash lookup and
// three additions.
QList<StatsNameTotal> groupNames(const std::vector<StatsNamedAmount> &items, bool shop)
{
    struct Group
    {
        StatsNameTotal total;
        std::vector<std::pair<QString, int>> spellings; // in first-met order
    };

    // where a raw name is counted: its group and the slot of its spelling; no group for no name
    struct Slot
    {
        // A name without a key is remembered with -1 too, so it is not tidied again for the next
        // kit.
        qsizetype group = -1;
        std::size_t spelling = 0;
    };

    // Referred to by index, not by pointer, because adding a group may move the others.
    std::vector<Group> groups;
    QHash<QString, qsizetype> indexOfKey;
    // collections repeat the same few shops and artists; tidying and lower-casing each kit's
    // name again, and looking up its key, showed in profiles
    QHash<QString, Slot> slotOfName;
    const auto slotFor = [&](const QString &raw) {
        auto key = nameKeyOf(raw, shop);
        if (!key)
            return Slot{};
        auto found = indexOfKey.constFind(key->key);
        if (found == indexOfKey.constEnd()) {
            // The size before push_back is the index the new group gets, so the insert has to come
            // first.
            found = indexOfKey.insert(key->key, qsizetype(groups.size()));
            groups.push_back({StatsNameTotal{key->key, {}, 0, 0}, {}});
        }
        auto &spellings = groups[std::size_t(*found)].spellings;
        const auto spelling =
            std::find_if(spellings.begin(), spellings.end(), [&](const auto &entry) {
                return entry.first == key->spelling;
            });
        if (spelling != spellings.end())
            return Slot{*found, std::size_t(spelling - spellings.begin())};
        // Starts at 0 because the main loop counts each item, including the one that brought this
        // spelling in.
        spellings.emplace_back(std::move(key->spelling), 0);
        return Slot{*found, spellings.size() - 1};
    };
    const QString noName;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Fetching takes two stages: eight items ahead the optional itself is asked for, and four
        // items ahead it is read to ask for its characters. The index is compared by addition
        // because size() - 8 would wrap around for short lists.
        if (i + kStatsPrefetchAhead < items.size())
            prefetchStatsRead(items[i + kStatsPrefetchAhead].name);
        if (i + kStatsPrefetchAhead / 2 < items.size()) {
            const std::optional<QString> *ahead = items[i + kStatsPrefetchAhead / 2].name;
            if (ahead && *ahead)
                prefetchStatsRead((*ahead)->constData());
        }
        const StatsNamedAmount &item = items[i];
        // a reference either way: a copy of each kit's name showed in profiles
        const QString &raw = item.name && *item.name ? **item.name : noName;
        // Looked up by the untidied name; an absent name and an empty one share an entry.
        auto known = slotOfName.constFind(raw);
        if (known == slotOfName.constEnd())
            known = slotOfName.insert(raw, slotFor(raw));
        if (known->group < 0)
            continue;
        // Taken after slotFor has run, since that may grow the vector and leave an earlier
        // reference dangling.
        Group &group = groups[std::size_t(known->group)];
        group.total.kits += 1;
        group.total.amount += item.amount;
        group.spellings[known->spelling].second += 1;
    }
    QList<StatsNameTotal> out;
    out.reserve(qsizetype(groups.size()));
    for (auto &group : groups) {
        // the first spelling with the highest count: a later one must beat it strictly
        const auto *best = &group.spellings.front();
        // With counts of 2, 3 and 3 the second spelling wins. front() exists because slotFor gives
        // each group it makes a spelling.
        for (const auto &entry : group.spellings) {
            if (entry.second > best->second)
                best = &entry;
        }
        group.total.name = best->first;
        out.append(std::move(group.total));
    }
    return out;
}

bool byKitsThenName(const StatsNameTotal &a, const StatsNameTotal &b)
{
    if (a.kits != b.kits)
        return a.kits > b.kits;
    return naturalLess(a.name, b.name);
}

// Compares the bare numbers without converting currencies: 100 of one comes before 90 of another.
// The code settles equal amounts, so the order does not hang on the input's.
bool bigFirst(const Currency &a, double amountA, const Currency &b, double amountB)
{
    if (amountA != amountB)
        return amountA > amountB;
    return a.code() < b.code();
}

} // namespace dazz
