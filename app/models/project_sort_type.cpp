/*
 * Defines how a list of kits can be ordered: the stored name of each order, its comparison rule,
 * the sort itself and the texts shown for it. The orders fall into two groups, and usesSections
 * tells them apart. Three of them rank statuses through statusOrder and leave the kits themselves
 * unsorted, while the others are flat orders that sortProjects applies to the list in place.
 * Nearly all functions switch over the type, so a new order needs a case in each of them and an
 * entry in values(). The only state is a few constant lists built on first use.
 */
#include "models/project_sort_type.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "l10n/app_localizations.h"
#include "models/project.h"
#include "utils/natural_order.h"

using namespace Qt::StringLiterals;

namespace dazz {

// Stops at the first tag found in the set. A kit without tags, or an empty set, gives false.
bool hasTagAmong(const Project &project, const QSet<QString> &ids)
{
    const auto &tags = project.tags();
    return std::any_of(
        tags.begin(), tags.end(), [&](const QString &id) { return ids.contains(id); });
}

namespace ProjectSortTypeExtension {

namespace {

using S = ProjectStatusTypes;

// A negative result puts a first. Later dates come first and absent dates come last; two absent
// dates are equal.
int compareDatesDescending(const std::optional<LocalDateTime> &a,
                           const std::optional<LocalDateTime> &b)
{
    if (!a && !b)
        return 0;
    if (!a)
        return 1;
    if (!b)
        return -1;
    if (*b == *a)
        return 0;
    // The operands are swapped to get the descending order: when b is the earlier date, a is the
    // later one and goes first.
    return *b < *a ? -1 : 1;
}

// Ascending three-way comparison, which needs only == and < from the type. Callers that want the
// largest value first pass b before a.
template <typename T>
int compareValues(const T &a, const T &b)
{
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}

} // namespace

// fromStorageString searches this list, so an order left out of it could not be read back from its
// stored name. The list is static, so the returned reference stays valid.
const QList<ProjectSortType> &values()
{
    static const QList<ProjectSortType> all{
        ProjectSortType::activeFirst,
        ProjectSortType::defaultOrder,
        ProjectSortType::completedFirst,
        ProjectSortType::recentlyStarted,
        ProjectSortType::recentlyOrdered,
        ProjectSortType::recentlyFinished,
        ProjectSortType::nameAZ,
        ProjectSortType::nameZA,
        ProjectSortType::highestRating,
        ProjectSortType::mostTimeSpent,
    };
    return all;
}

// These texts are what fromStorageString matches against. Changing one makes a setting saved under
// the old text fall back to activeFirst.
QString name(ProjectSortType type)
{
    switch (type) {
    case ProjectSortType::activeFirst:
        return u"activeFirst"_s;
    case ProjectSortType::defaultOrder:
        return u"defaultOrder"_s;
    case ProjectSortType::completedFirst:
        return u"completedFirst"_s;
    case ProjectSortType::recentlyStarted:
        return u"recentlyStarted"_s;
    case ProjectSortType::recentlyOrdered:
        return u"recentlyOrdered"_s;
    case ProjectSortType::recentlyFinished:
        return u"recentlyFinished"_s;
    case ProjectSortType::nameAZ:
        return u"nameAZ"_s;
    case ProjectSortType::nameZA:
        return u"nameZA"_s;
    case ProjectSortType::highestRating:
        return u"highestRating"_s;
    case ProjectSortType::mostTimeSpent:
        return u"mostTimeSpent"_s;
    }
    return {};
}

// The match is exact, including case. Absent or unknown text gives activeFirst, so the caller
// always gets a usable order.
ProjectSortType fromStorageString(const std::optional<QString> &stored)
{
    if (!stored)
        return ProjectSortType::activeFirst;
    for (const auto type : values()) {
        if (name(type) == *stored)
            return type;
    }
    return ProjectSortType::activeFirst;
}

// The same three orders get 0 from compare, an empty sectionTitle and no sorting in sortProjects,
// so these places must change together.
bool usesSections(ProjectSortType type)
{
    return type == ProjectSortType::activeFirst || type == ProjectSortType::defaultOrder
           || type == ProjectSortType::completedFirst;
}

// The sequence of statuses for an order. The flat orders also get a list, the one defaultOrder
// uses, so a caller need not check usesSections first. Abandoned is last in all three lists.
const QList<ProjectStatusTypes> &statusOrder(ProjectSortType type)
{
    static const QList<ProjectStatusTypes> activeFirstOrder{
        S::Started,
        S::OnHold,
        S::ReceivedNotStarted,
        S::NotReceived,
        S::WishList,
        S::CompletedKept,
        S::CompletedSold,
        S::CompletedGifted,
        S::Abandoned,
    };
    static const QList<ProjectStatusTypes> completedFirstOrder{
        S::CompletedKept,
        S::CompletedSold,
        S::CompletedGifted,
        S::Started,
        S::OnHold,
        S::ReceivedNotStarted,
        S::NotReceived,
        S::WishList,
        S::Abandoned,
    };
    static const QList<ProjectStatusTypes> declarationOrder{
        S::WishList,
        S::NotReceived,
        S::ReceivedNotStarted,
        S::Started,
        S::OnHold,
        S::CompletedKept,
        S::CompletedSold,
        S::CompletedGifted,
        S::Abandoned,
    };
    if (type == ProjectSortType::activeFirst)
        return activeFirstOrder;
    if (type == ProjectSortType::completedFirst)
        return completedFirstOrder;
    return declarationOrder;
}

// Negative puts a first, positive puts b first. Only the chosen order is looked at, so kits that
// tie give 0; the fallback to name and id exists only in sortProjects.
int compare(ProjectSortType type, const Project &a, const Project &b)
{
    switch (type) {
    case ProjectSortType::activeFirst:
    case ProjectSortType::defaultOrder:
    case ProjectSortType::completedFirst:
        return 0;
    case ProjectSortType::recentlyStarted:
        return compareDatesDescending(a.dateStarted(), b.dateStarted());
    case ProjectSortType::recentlyOrdered:
        return compareDatesDescending(a.dateOrdered(), b.dateOrdered());
    case ProjectSortType::recentlyFinished:
        return compareDatesDescending(a.dateFinished(), b.dateFinished());
    case ProjectSortType::nameAZ:
        return naturalCompare(a.projectName().value_or(QString()),
                              b.projectName().value_or(QString()));
    // Swapping the arguments reverses the natural order; a kit without a name compares as empty
    // text.
    case ProjectSortType::nameZA:
        return naturalCompare(b.projectName().value_or(QString()),
                              a.projectName().value_or(QString()));
    // Swapped for highest first: with ratings 5 for a and 3 for b, compareValues(3, 5) gives -1
    // and a goes first.
    case ProjectSortType::highestRating:
        return compareValues(b.rating(), a.rating());
    case ProjectSortType::mostTimeSpent:
        return compareValues(b.totalDurationSpentOnProject().count(),
                             a.totalDurationSpentOnProject().count());
    }
    return 0;
}

// Sorts a list of indices against keys worked out beforehand, then moves the kits into place once.
// For the section orders the list is left as it came.
void sortProjects(ProjectSortType type, QList<Project> &projects)
{
    if (usesSections(type))
        return;

    struct Key
    {
        QString name;
        std::int64_t value = 0;
        bool missing = false;
    };

    // By name every comparison reads the names, so each name's collation key is worked out
    // once (comparing the texts was most of a 5,000-kit sort); the other orders read the names
    // only for the few kits they rank equal.
    const bool byName = type == ProjectSortType::nameAZ || type == ProjectSortType::nameZA;
    // Filled only for the two name orders and then parallel to projects by index; otherwise it
    // stays empty and must not be indexed.
    std::vector<NaturalSortKey> nameKeys;
    std::vector<Key> keys;
    keys.reserve(projects.size());
    for (const auto &project : projects) {
        Key key{project.projectName().value_or(QString())};
        // Must run before key is moved into keys below, which would leave its name unspecified.
        if (byName)
            nameKeys.emplace_back(key.name);
        switch (type) {
        case ProjectSortType::recentlyStarted:
        case ProjectSortType::recentlyOrdered:
        case ProjectSortType::recentlyFinished: {
            const auto &date = type == ProjectSortType::recentlyStarted   ? project.dateStarted()
                               : type == ProjectSortType::recentlyOrdered ? project.dateOrdered()
                                                                          : project.dateFinished();
            key.missing = !date;
            // Negated so that an ascending comparison puts the latest first: dates at 5 and 9
            // microseconds become -5 and -9, and -9 sorts first. The 0 for an absent date is not
            // compared with real dates, because missing is checked before value.
            key.value = date ? -date->microsecondsSinceEpoch() : 0;
            break;
        }
        case ProjectSortType::mostTimeSpent:
            key.value = -project.totalDurationSpentOnProject().count();
            break;
        // The name orders and highestRating need nothing more here; the comparison below reads
        // their names and ratings directly.
        default:
            break;
        }
        keys.push_back(std::move(key));
    }
    // Starts as 0, 1, 2 and so on, each index standing for one kit.
    std::vector<qsizetype> order(projects.size());
    std::iota(order.begin(), order.end(), 0);
    // Kits equal under the chosen order go by name, then by id, so a list looks the same at
    // every start whatever order the database gave.
    const auto compareNames = [&](qsizetype a, qsizetype b) {
        return byName ? nameKeys[std::size_t(a)].compare(nameKeys[std::size_t(b)])
                      : naturalCompare(keys[std::size_t(a)].name, keys[std::size_t(b)].name);
    };
    // Must be a strict ordering for std::stable_sort: equal kits give false both ways round. It
    // reads ratings and ids from projects, so the kits may not be moved until the sort is done.
    const auto less = [&](qsizetype a, qsizetype b) {
        const auto &x = keys[a];
        const auto &y = keys[b];
        int primary = 0;
        switch (type) {
        // Nothing to do, since the name comparison after the switch already is this order.
        case ProjectSortType::nameAZ:
            break;
        case ProjectSortType::nameZA:
            // Only the names are reversed; kits with equal names still go by ascending id.
            primary = compareNames(b, a);
            break;
        case ProjectSortType::highestRating:
            primary = compareValues(projects[b].rating(), projects[a].rating());
            break;
        default:
            // A kit with a date goes before one without, whatever the values. For mostTimeSpent
            // missing is false on both sides, so the value decides.
            if (x.missing != y.missing)
                primary = x.missing ? 1 : -1;
            else
                primary = compareValues(x.value, y.value);
            break;
        }
        if (primary != 0)
            return primary < 0;
        if (const int names = compareNames(a, b); names != 0)
            return names < 0;
        // An absent id counts as empty text and goes first. If the ids are equal too, the stable
        // sort keeps the incoming order.
        return projects[a].documentID().value_or(QString())
               < projects[b].documentID().value_or(QString());
    };
    std::stable_sort(order.begin(), order.end(), less);
    QList<Project> sorted;
    sorted.reserve(projects.size());
    // Each index occurs once in order, so no kit is moved from twice.
    for (const auto index : order)
        sorted.append(std::move(projects[index]));
    projects = std::move(sorted);
}

// Fixed English headings for the flat orders. The section orders give empty text, and
// localizedTitle has the translated title for every order.
QString sectionTitle(ProjectSortType type)
{
    switch (type) {
    case ProjectSortType::activeFirst:
    case ProjectSortType::defaultOrder:
    case ProjectSortType::completedFirst:
        return {};
    case ProjectSortType::recentlyStarted:
        return u"Recently Started"_s;
    case ProjectSortType::recentlyOrdered:
        return u"Recently Ordered"_s;
    case ProjectSortType::recentlyFinished:
        return u"Recently Finished"_s;
    case ProjectSortType::nameAZ:
        return u"Name (A \u2192 Z)"_s;
    case ProjectSortType::nameZA:
        return u"Name (Z \u2192 A)"_s;
    case ProjectSortType::highestRating:
        return u"Highest Rating"_s;
    case ProjectSortType::mostTimeSpent:
        return u"Most Time Spent"_s;
    }
    return {};
}

QString localizedTitle(ProjectSortType type, const AppLocalizations &l10n)
{
    switch (type) {
    case ProjectSortType::activeFirst:
        return l10n.sortActiveFirst();
    case ProjectSortType::defaultOrder:
        return l10n.sortDefaultOrder();
    case ProjectSortType::completedFirst:
        return l10n.sortCompletedFirst();
    case ProjectSortType::recentlyStarted:
        return l10n.sortRecentlyStarted();
    case ProjectSortType::recentlyOrdered:
        return l10n.sortRecentlyOrdered();
    case ProjectSortType::recentlyFinished:
        return l10n.sortRecentlyFinished();
    case ProjectSortType::nameAZ:
        return l10n.sortNameAZ();
    case ProjectSortType::nameZA:
        return l10n.sortNameZA();
    case ProjectSortType::highestRating:
        return l10n.sortHighestRating();
    case ProjectSortType::mostTimeSpent:
        return l10n.sortMostTimeSpent();
    }
    return {};
}

QString localizedSubtitle(ProjectSortType type, const AppLocalizations &l10n)
{
    switch (type) {
    case ProjectSortType::activeFirst:
        return l10n.sortActiveFirstDesc();
    case ProjectSortType::defaultOrder:
        return l10n.sortDefaultOrderDesc();
    case ProjectSortType::completedFirst:
        return l10n.sortCompletedFirstDesc();
    case ProjectSortType::recentlyStarted:
        return l10n.sortRecentlyStartedDesc();
    case ProjectSortType::recentlyOrdered:
        return l10n.sortRecentlyOrderedDesc();
    case ProjectSortType::recentlyFinished:
        return l10n.sortRecentlyFinishedDesc();
    case ProjectSortType::nameAZ:
        return l10n.sortNameAZDesc();
    case ProjectSortType::nameZA:
        return l10n.sortNameZADesc();
    case ProjectSortType::highestRating:
        return l10n.sortHighestRatingDesc();
    case ProjectSortType::mostTimeSpent:
        return l10n.sortMostTimeSpentDesc();
    }
    return {};
}

// The heading an order is grouped under: status, date, name or other, with rating and time spent
// sharing the last.
QString localizedCategory(ProjectSortType type, const AppLocalizations &l10n)
{
    switch (type) {
    case ProjectSortType::activeFirst:
    case ProjectSortType::defaultOrder:
    case ProjectSortType::completedFirst:
        return l10n.sortCategoryByStatus();
    case ProjectSortType::recentlyStarted:
    case ProjectSortType::recentlyOrdered:
    case ProjectSortType::recentlyFinished:
        return l10n.sortCategoryByDate();
    case ProjectSortType::nameAZ:
    case ProjectSortType::nameZA:
        return l10n.sortCategoryByName();
    case ProjectSortType::highestRating:
    case ProjectSortType::mostTimeSpent:
        return l10n.sortCategoryByOther();
    }
    return {};
}

} // namespace ProjectSortTypeExtension

} // namespace dazz
