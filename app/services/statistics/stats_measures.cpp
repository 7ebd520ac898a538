#include "services/statistics/stats_measures.h"

#include <algorithm>
#include <cmath>

#include <QHash>

#include "utils/natural_order.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {

constexpr Duration kLongestCountedSession = 12h;

// The shop name the alias table gives for a lookup key (tidied, lower case, no blanks).
std::optional<QString> shopAlias(const QString &lookupKey)
{
    if (lookupKey == u"dac"_s || lookupKey == u"diamondartclub"_s)
        return u"Diamond Art Club"_s;
    return std::nullopt;
}

struct NameKey
{
    QString key;
    QString spelling;
};

std::optional<NameKey> nameKeyOf(const std::optional<QString> &name, bool shop)
{
    const QString tidied = name ? tidyName(*name) : QString();
    if (tidied.isEmpty())
        return std::nullopt;
    const QString lower = tidied.toLower();
    if (shop) {
        QString lookup = lower;
        lookup.remove(u' ');
        if (const auto alias = shopAlias(lookup))
            return NameKey{alias->toLower(), *alias};
    }
    return NameKey{lower, tidied};
}

} // namespace

std::optional<double> kitCost(const Project &kit)
{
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

bool isCountedDuration(Duration worked)
{
    return worked >= 1us && worked <= kLongestCountedSession;
}

bool isLongDuration(Duration worked)
{
    return worked > kLongestCountedSession;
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
    for (const Duration worked : distinctWorkedTimes(countedSessionsOf(kit)))
        total += worked;
    return total;
}

double hoursOf(Duration duration)
{
    return double(duration.count() / 1'000'000) / 3600.0;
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
    return StatsDrillShape::Special;
}

std::optional<double> canvasAreaCm2(const Project &kit)
{
    const auto &dimensions = kit.dimensions();
    if (!dimensions)
        return std::nullopt;
    const auto width = dimensions->width();
    const auto height = dimensions->height();
    if (!width || !height || !(*width > 0) || !(*height > 0))
        return std::nullopt;
    const double factor = dimensions->measureUnit() == SizeMeasureUnit::Inch ? 2.54 : 1.0;
    return (*width * factor) * (*height * factor);
}

std::optional<double> estimatedDrills(const Project &kit)
{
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
    return std::round(*area * perCm2);
}

std::optional<KitDrills> drillsOf(const Project &kit)
{
    if (const auto typed = kit.numberOfDrills(); typed && *typed > 0)
        return KitDrills{*typed, false};
    if (const auto estimate = estimatedDrills(kit))
        return KitDrills{*estimate, true};
    return std::nullopt;
}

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

QList<StatsNameTotal> groupNames(const std::vector<StatsNamedAmount> &items, bool shop)
{
    struct Group
    {
        StatsNameTotal total;
        std::vector<std::pair<QString, int>> spellings; // in first-met order
    };

    std::vector<Group> groups;
    QHash<QString, qsizetype> indexOfKey;
    // collections repeat the same few shops and artists; tidying and lower-casing each kit's
    // name again showed in profiles
    QHash<QString, std::optional<NameKey>> keyOfName;
    for (const auto &item : items) {
        const QString &raw = item.name && *item.name ? **item.name : QString();
        auto known = keyOfName.constFind(raw);
        if (known == keyOfName.constEnd())
            known = keyOfName.insert(raw, nameKeyOf(raw, shop));
        auto key = *known;
        if (!key)
            continue;
        auto found = indexOfKey.constFind(key->key);
        if (found == indexOfKey.constEnd()) {
            found = indexOfKey.insert(key->key, qsizetype(groups.size()));
            groups.push_back({StatsNameTotal{key->key, {}, 0, 0}, {}});
        }
        Group &group = groups[std::size_t(*found)];
        group.total.kits += 1;
        group.total.amount += item.amount;
        const auto spelling =
            std::find_if(group.spellings.begin(), group.spellings.end(), [&](const auto &entry) {
                return entry.first == key->spelling;
            });
        if (spelling == group.spellings.end())
            group.spellings.emplace_back(std::move(key->spelling), 1);
        else
            spelling->second += 1;
    }
    QList<StatsNameTotal> out;
    out.reserve(qsizetype(groups.size()));
    for (auto &group : groups) {
        // the first spelling with the highest count: a later one must beat it strictly
        const auto *best = &group.spellings.front();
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

bool bigFirst(const Currency &a, double amountA, const Currency &b, double amountB)
{
    if (amountA != amountB)
        return amountA > amountB;
    return a.code() < b.code();
}

} // namespace dazz
