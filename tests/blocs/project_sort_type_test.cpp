/*
 * Exercises the orders a kit list can be sorted in: reading an order back from its stored name,
 * comparing two kits, sorting a whole list, and the status order and titles that belong to an
 * order. The helpers sorted() and sortedList() take the same input down two paths, std::sort over
 * Sort::compare and Sort::sortProjects, and both return a sorted copy, so their results can be set
 * side by side. Name order follows the default QLocale, which the whole process shares, so the
 * tests that set it leave US English in place when they end.
 */
#include "models/project_sort_type.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "list_fakes.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

using test::kit;
using test::namesOf;
namespace Sort = ProjectSortTypeExtension;
using S = ProjectStatusTypes;

QList<Project> sorted(ProjectSortType type, QList<Project> projects)
{
    // A negative result puts a first. The test must be < 0 and not <= 0, because std::sort needs a
    // comparison that is false for equal kits.
    std::sort(projects.begin(), projects.end(), [type](const Project &a, const Project &b) {
        return Sort::compare(type, a, b) < 0;
    });
    return projects;
}

// The start is a fixed instant, so only the length and the shift decide the record. The shift
// keeps two records of one kit apart: a 90.6 s record and one that starts 1 h later do not
// overlap.
WorkLogRecord interval(const QString &id,
                       std::chrono::milliseconds length,
                       std::chrono::hours later = std::chrono::hours(0))
{
    const auto start = LocalDateTime::fromMillisecondsSinceEpoch(1'700'000'000'000) + later;
    return WorkLogRecord(id, start, start + length);
}

TEST(ProjectSortTypeTest, StoredNamesReadBackExactlyElseActiveFirst)
{
    struct Case
    {
        std::optional<QString> stored;
        ProjectSortType expected;
    };

    // The lookup is exact: a capital first letter, a leading space, an empty string and no value
    // at all end in activeFirst instead of an error.
    const Case cases[] = {
        {u"nameAZ"_s, ProjectSortType::nameAZ},
        {u"mostTimeSpent"_s, ProjectSortType::mostTimeSpent},
        {u"NameAZ"_s, ProjectSortType::activeFirst},
        {u""_s, ProjectSortType::activeFirst},
        {std::nullopt, ProjectSortType::activeFirst},
        {u" nameAZ"_s, ProjectSortType::activeFirst},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or(u"<none>"_s).toStdString());
        EXPECT_EQ(Sort::fromStorageString(c.stored), c.expected);
    }
    // Round trip over every order, so a new one whose name is not read back fails here without a
    // case of its own.
    for (const auto type : Sort::values())
        EXPECT_EQ(Sort::fromStorageString(Sort::name(type)), type);
}

TEST(ProjectSortTypeTest, OrdersPutMissingKeysWhereTheyBelong)
{
    const auto now = LocalDateTime::fromMillisecondsSinceEpoch(1'760'000'000'000);
    const auto yesterday = kit(u"yesterday"_s, S::CompletedKept, {.dateFinished = now - 24h});
    const auto lastYear = kit(u"last year"_s, S::CompletedKept, {.dateFinished = now - 8760h});
    // No finish date is given here, and recentlyFinished must put such a kit after one finished
    // 8760 h (365 days) ago.
    const auto unfinished = kit(u"unfinished"_s);
    EXPECT_EQ(namesOf(sorted(ProjectSortType::recentlyFinished, {unfinished, lastYear, yesterday})),
              (QStringList{u"yesterday"_s, u"last year"_s, u"unfinished"_s}));

    const auto nameless = kit(QString());
    const QList<Project> named{kit(u"apple"_s), nameless, kit(u"Zebra"_s)};
    EXPECT_EQ(namesOf(sorted(ProjectSortType::nameZA, named)),
              (QStringList{u"Zebra"_s, u"apple"_s, u"<none>"_s}));
    EXPECT_EQ(namesOf(sorted(ProjectSortType::nameAZ, named)),
              (QStringList{u"<none>"_s, u"apple"_s, u"Zebra"_s}));
    // the language's order: an accented letter sorts with its letter, not after z
    EXPECT_EQ(namesOf(sorted(ProjectSortType::nameAZ, {kit(u"\u00e9clair"_s), kit(u"zoo"_s)})),
              (QStringList{u"\u00e9clair"_s, u"zoo"_s}));

    // Each interval is cut to whole seconds before the sum: 90.6 s counts as 90 s, so two make 180
    // s and lose to the single 181 s. Adding the milliseconds first would give 181.2 s and turn
    // the order round.
    const auto twoShort = kit(u"two short"_s,
                              S::Started,
                              {.workLogRecords = QList<WorkLogRecord>{
                                   interval(u"a"_s, 90600ms), interval(u"b"_s, 90600ms, 1h)}});
    const auto oneLong = kit(u"one long"_s,
                             S::Started,
                             {.workLogRecords = QList<WorkLogRecord>{interval(u"c"_s, 181s)}});
    EXPECT_EQ(twoShort.totalDurationSpentOnProject(), 180s);
    EXPECT_EQ(namesOf(sorted(ProjectSortType::mostTimeSpent, {twoShort, kit(u"none"_s), oneLong})),
              (QStringList{u"one long"_s, u"two short"_s, u"none"_s}));

    EXPECT_EQ(namesOf(sorted(ProjectSortType::highestRating,
                             {kit(u"0"_s),
                              kit(u"4.5"_s, S::Started, {.rating = 4.5}),
                              kit(u"5"_s, S::Started, {.rating = 5})})),
              (QStringList{u"5"_s, u"4.5"_s, u"0"_s}));
    // The two kits differ in name and time spent but share a status, and compare still calls them
    // equal. Settling such ties by name is not its job here.
    EXPECT_EQ(Sort::compare(ProjectSortType::activeFirst, oneLong, twoShort), 0);
}

// The list is taken by value and sorted in place, so the caller's list keeps its order and can be
// used again.
QList<Project> sortedList(ProjectSortType type, QList<Project> projects)
{
    Sort::sortProjects(type, projects);
    return projects;
}

TEST(ProjectSortTypeTest, NumbersInNamesSortByValue)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // As plain text 1023, 1093, 113, 1163 and 9 would be the order, digit by digit. By value 9 and
    // 113 come first, and the lower-case name shows that case does not outweigh the number.
    const QList<Project> lights{kit(u"Autumn Lights 1163"_s),
                                kit(u"autumn lights 113"_s),
                                kit(u"Autumn Lights 1093"_s),
                                kit(u"Autumn Lights 1023"_s),
                                kit(u"Autumn Lights 9"_s)};
    const QStringList ascending{u"Autumn Lights 9"_s,
                                u"autumn lights 113"_s,
                                u"Autumn Lights 1023"_s,
                                u"Autumn Lights 1093"_s,
                                u"Autumn Lights 1163"_s};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(namesOf(sorted(ProjectSortType::nameAZ, lights)), ascending);
    EXPECT_EQ(namesOf(sortedList(ProjectSortType::nameAZ, lights)), ascending);
    EXPECT_EQ(namesOf(sortedList(ProjectSortType::nameZA, lights)), descending);

    // in German too, where the umlaut sorts with its letter
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(
        namesOf(sortedList(ProjectSortType::nameAZ,
                           {kit(u"Zug 2"_s), kit(u"\u00c4pfel 10"_s), kit(u"\u00c4pfel 2"_s)})),
        (QStringList{u"\u00c4pfel 2"_s, u"\u00c4pfel 10"_s, u"Zug 2"_s}));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A sort works out each name's collation key once; it must order as comparing the names does.
TEST(ProjectSortTypeTest, SortingByKeysOrdersAsComparingTheNames)
{
    // Names that are easy to order differently in two ways: pairs that differ only in case or in
    // leading zeros, a sharp s beside ss, a leading space, Cyrillic letters and a null name. No
    // expected order is written down; the two paths only have to agree.
    QList<Project> kits;
    for (const QString &name : {u"Zug 2"_s,
                                u"\u00c4pfel 10"_s,
                                u"apfel 2"_s,
                                u"Apfel 2"_s,
                                u"\u0407\u0436\u0430\u043a 3"_s,
                                u"\u0435\u043b\u044c 12"_s,
                                u"Stra\u00dfe"_s,
                                u"strasse"_s,
                                u" Rose"_s,
                                u"Rose 007"_s,
                                u"Rose 7"_s,
                                QString()})
        kits.append(kit(name));
    for (const QLocale &language : {QLocale(QLocale::English, QLocale::UnitedStates),
                                    QLocale(QLocale::German, QLocale::Germany),
                                    QLocale(QLocale::Ukrainian, QLocale::Ukraine)}) {
        // Set before either path sorts, since both take their language from the default locale.
        QLocale::setDefault(language);
        SCOPED_TRACE(language.name().toStdString());
        for (const auto type : {ProjectSortType::nameAZ, ProjectSortType::nameZA}) {
            EXPECT_EQ(namesOf(sortedList(type, kits)), namesOf(sorted(type, kits)));
        }
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Equal keys used to keep whatever order the database gave, which changed between starts.
TEST(ProjectSortTypeTest, EqualKitsGoByNameWhateverTheyCameIn)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto logged = [](const QString &name, std::chrono::milliseconds length) {
        return kit(name,
                   S::Started,
                   {.workLogRecords = QList<WorkLogRecord>{interval(name + u"-s"_s, length)}});
    };
    const auto now = LocalDateTime::fromMillisecondsSinceEpoch(1'760'000'000'000);

    // In each case two kits tie on the sort key and a third does not. With 1 h logged each, Kit 2
    // goes before Kit 10 by number, while Kit 1 with 2 h stays ahead of both. The two Rose kits
    // tie by having no start date.
    const struct
    {
        ProjectSortType type;
        QList<Project> kits;
        QStringList expected;
    } cases[] = {
        {ProjectSortType::mostTimeSpent,
         {logged(u"Kit 10"_s, 1h), logged(u"Kit 2"_s, 1h), logged(u"Kit 1"_s, 2h)},
         {u"Kit 1"_s, u"Kit 2"_s, u"Kit 10"_s}},
        {ProjectSortType::highestRating,
         {kit(u"Owl"_s, S::Started, {.rating = 4}),
          kit(u"Bee"_s, S::Started, {.rating = 4}),
          kit(u"Cat"_s)},
         {u"Bee"_s, u"Owl"_s, u"Cat"_s}},
        {ProjectSortType::recentlyStarted,
         {kit(u"Rose 20"_s), kit(u"Rose 3"_s), kit(u"Lily"_s, S::Started, {.dateStarted = now})},
         {u"Lily"_s, u"Rose 3"_s, u"Rose 20"_s}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(Sort::name(c.type).toStdString());
        // The same kits are sorted from both directions. A stable sort without a tie-break would
        // pass for one of them and fail for the other.
        QList<Project> reversed = c.kits;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(namesOf(sortedList(c.type, c.kits)), c.expected);
        EXPECT_EQ(namesOf(sortedList(c.type, reversed)), c.expected);
    }
}

TEST(ProjectSortTypeTest, StatusOrdersHoldEveryStatusOnceWithAbandonedLast)
{
    for (const auto type : Sort::values()) {
        SCOPED_TRACE(Sort::name(type).toStdString());
        const auto order = Sort::statusOrder(type);
        EXPECT_EQ(order.size(), 9);
        // Walks the enumerators by number from 0 to Abandoned, so it counts on their having no
        // gaps. A new status needs the 9 above changed along with every order.
        for (int i = 0; i <= int(S::Abandoned); ++i)
            EXPECT_EQ(order.count(static_cast<S>(i)), 1);
        EXPECT_EQ(order.last(), S::Abandoned);
        // An order either splits the list into status sections and has no title, or shows one
        // section under its own title.
        EXPECT_EQ(Sort::usesSections(type), Sort::sectionTitle(type).isEmpty());
    }
    EXPECT_EQ(Sort::statusOrder(ProjectSortType::completedFirst).first(), S::CompletedKept);
    EXPECT_EQ(Sort::statusOrder(ProjectSortType::activeFirst).first(), S::Started);
    EXPECT_EQ(Sort::statusOrder(ProjectSortType::nameAZ).first(), S::WishList);
    EXPECT_EQ(Sort::sectionTitle(ProjectSortType::nameAZ), u"Name (A \u2192 Z)"_s);

    const auto english = lookupAppLocalizations(u"en"_s);
    EXPECT_EQ(Sort::localizedCategory(ProjectSortType::recentlyFinished, *english), u"By Date"_s);
    EXPECT_EQ(Sort::localizedCategory(ProjectSortType::mostTimeSpent, *english), u"By Other"_s);
    EXPECT_EQ(Sort::localizedTitle(ProjectSortType::nameZA, *english), english->sortNameZA());
    EXPECT_EQ(Sort::localizedSubtitle(ProjectSortType::defaultOrder, *english),
              u"Ordered first, Completed last"_s);
}

} // namespace
} // namespace dazz
