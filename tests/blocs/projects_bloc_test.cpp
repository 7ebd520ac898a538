/*
 * Drives the kit list bloc with fakes: the source publishes lists, tags supply the labels and
 * preferences hold the sort order. The bloc starts in Loading and moves to Empty or Available, and
 * Available carries the sections left after search and filters. Tests call makeBloc(), change one
 * input at a time and read the result through available(), sectionNames() and shownNames(). Two
 * tests guard what the bloc keeps between changes, by comparing with freshly built sections and by
 * replacing the list.
 */
#include "blocs/projects_bloc.h"

#include <gtest/gtest.h>

#include "list_fakes.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using test::kit;
using test::namesOf;
using S = ProjectStatusTypes;
namespace Sort = ProjectSortTypeExtension;

class ProjectsBlocTest : public ::testing::Test
{
protected:
    ProjectsBlocTest() { tags.tags = {{u"t-reds"_s, u"Reds"_s}, {u"t-blue"_s, u"Blue"_s}}; }

    // A second call builds the new bloc and then destroys the old one, so a reference from an
    // earlier call must not be used afterwards. Preferences have to be set before the call, as the
    // sort order is read at construction.
    ProjectsBloc &makeBloc()
    {
        bloc = std::make_unique<ProjectsBloc>(source, tags, preferences);
        bloc->watchAllStarted();
        return *bloc;
    }

    // In any other state this records a failure that names the state, then returns an empty value
    // so the test can go on instead of following a null pointer. That value is static because a
    // reference to it leaves the function.
    const ProjectsAvailable &available() const
    {
        const auto *state = std::get_if<ProjectsAvailable>(&bloc->state());
        EXPECT_NE(state, nullptr) << toString(bloc->state()).toStdString();
        static const ProjectsAvailable none;
        return state ? *state : none;
    }

    QStringList sectionNames() const
    {
        QStringList out;
        // A section has either a status or a title. The title is read unchecked, so a section with
        // neither would break this line.
        for (const auto &section : available().sectionsWithProjects)
            out.append(section->status ? rawStringValue(*section->status) : *section->title);
        return out;
    }

    QStringList shownNames() const
    {
        QStringList out;
        for (const auto &section : available().sectionsWithProjects)
            out += namesOf(section->projects);
        return out;
    }

    // The bloc is declared last and so destroyed first, while the fakes it was given by reference
    // still exist.
    test::FakeKitListSource source;
    test::FakePersonTags tags;
    test::FakeListPreferences preferences;
    std::unique_ptr<ProjectsBloc> bloc;
};

TEST_F(ProjectsBlocTest, EmptyOnlyWithoutKitsSearchAndFilters)
{
    auto &projects = makeBloc();
    EXPECT_TRUE(std::holds_alternative<ProjectsLoading>(projects.state()));
    int emitted = 0;
    auto listening = projects.listen([&](const ProjectsState &) { ++emitted; });

    source.publishProjects({});
    EXPECT_TRUE(std::holds_alternative<ProjectsEmpty>(projects.state()));
    // A second empty list changes nothing, so listeners hear only of the step from Loading to
    // Empty.
    source.publishProjects({});
    EXPECT_EQ(emitted, 1);

    // A single space already counts as a search, since the text is not trimmed. The state is then
    // Available with no sections, because Empty is kept for a list that nothing narrows.
    projects.onSearchTextChanged(u" "_s);
    EXPECT_TRUE(available().sectionsWithProjects.isEmpty());
    EXPECT_EQ(available().filtersApplied, nullptr);
    projects.onSearchTextChanged(QString());
    EXPECT_TRUE(std::holds_alternative<ProjectsEmpty>(projects.state()));
}

TEST_F(ProjectsBlocTest, FiltersAppliedWhileLoadingActOnTheFirstList)
{
    auto &projects = makeBloc();
    projects.changeFilters([](ProjectsFilterSelections &selections) {
        selections.projectStatusTypes.append(
            std::make_shared<ProjectStatusFilterOption>(S::OnHold));
    });
    // Filtering before any list has come leaves Loading for an Available state without sections.
    EXPECT_TRUE(available().sectionsWithProjects.isEmpty());
    const auto filters = available().filtersApplied;
    ASSERT_NE(filters, nullptr);

    source.publishProjects(
        {kit(u"b"_s, S::OnHold), kit(u"a"_s, S::Started), kit(u"c"_s, S::OnHold)});
    // Compares pointers: the first list must be shown under the very filter object chosen while
    // loading, not under a copy.
    EXPECT_EQ(available().filtersApplied, filters);
    EXPECT_EQ(shownNames(), (QStringList{u"b"_s, u"c"_s}));

    // Removing the last option applies no filters at all.
    projects.changeFilters(
        [](ProjectsFilterSelections &selections) { selections.projectStatusTypes.clear(); });
    EXPECT_EQ(available().filtersApplied, nullptr);
    EXPECT_EQ(shownNames().size(), 3);
}

TEST_F(ProjectsBlocTest, StatusSectionsFollowTheSortOrderAndNamesIgnoreCase)
{
    auto &projects = makeBloc();
    source.publishProjects({kit(u"Banana"_s, S::Started),
                            kit(u"wish"_s, S::WishList),
                            kit(u"apple"_s, S::Started),
                            kit(u"done"_s, S::CompletedKept)});
    // Statuses without kits get no section. The started kits come first under activeFirst,
    // whatever order they were published in.
    EXPECT_EQ(sectionNames(), (QStringList{u"started"_s, u"wishList"_s, u"completedKept"_s}));
    // By character code B comes before a, so this order holds only when case is ignored.
    EXPECT_EQ(namesOf(available().sectionsWithProjects.first()->projects),
              (QStringList{u"apple"_s, u"Banana"_s}));

    projects.onSortChanged(ProjectSortType::completedFirst);
    EXPECT_EQ(sectionNames(), (QStringList{u"completedKept"_s, u"started"_s, u"wishList"_s}));
    EXPECT_EQ(preferences.sortType, u"completedFirst"_s);

    // This order does not group by status: all four kits stand in one section under the title of
    // the order.
    projects.onSortChanged(ProjectSortType::recentlyStarted);
    EXPECT_EQ(sectionNames(), (QStringList{u"Recently Started"_s}));
    EXPECT_EQ(shownNames().size(), 4);
}

TEST_F(ProjectsBlocTest, StoredSortOrderIsReadAtStart)
{
    preferences.sortType = u"nameZA"_s;
    EXPECT_EQ(makeBloc().sortType(), ProjectSortType::nameZA);
    // A stored name that matches no order falls back to activeFirst.
    preferences.sortType = u"sideways"_s;
    EXPECT_EQ(makeBloc().sortType(), ProjectSortType::activeFirst);
}

TEST_F(ProjectsBlocTest, SearchMatchesNameArtistAndTagLabelOnly)
{
    auto &projects = makeBloc();
    // Red stands in a name, in an artist, in a tag's label, and in two fields the search must
    // ignore: the shop and the notes.
    source.publishProjects({
        kit(u"Red Fox"_s),
        kit(u"Owl"_s, S::Started, {.artistName = u"Fredrik"_s}),
        kit(u"Meadow"_s, S::Started, {.tags = QStringList{u"t-reds"_s}}),
        kit(u"Shop only"_s, S::Started, {.obtainedFrom = u"Red Shop"_s}),
        kit(QString(), S::Started, {.notes = u"red"_s}),
    });
    projects.onSearchTextChanged(u"red"_s);
    EXPECT_EQ(shownNames(), (QStringList{u"Meadow"_s, u"Owl"_s, u"Red Fox"_s}));

    // A renamed tag takes effect in the search at once.
    tags.setTags({{u"t-reds"_s, u"Greens"_s}});
    // Meadow drops out although its tag id still contains red, so the search reads the label and
    // not the id.
    EXPECT_EQ(shownNames(), (QStringList{u"Owl"_s, u"Red Fox"_s}));

    // allSections() leaves the search aside and still holds all five kits.
    EXPECT_EQ(projects.allSections().first()->projects.size(), 5);
}

TEST_F(ProjectsBlocTest, SearchIgnoresCaseBeyondAsciiToo)
{
    auto &projects = makeBloc();
    source.publishProjects({
        kit(u"Élan Vital"_s),
        kit(u"ÄRGER im Park"_s),
        kit(u"Zebra"_s, S::Started, {.artistName = u"DÜRER"_s}),
        kit(u"Owl"_s),
    });

    // Accented letters match in both directions, a lower-case é finding É and an upper-case ÄR
    // finding itself. A text may span a space, as in im p, but must be contained whole, so zebra
    // crossing finds nothing.
    const struct
    {
        QString text;
        QStringList shown;
    } cases[] = {
        {u"é"_s, {u"Élan Vital"_s}},
        {u"ÄR"_s, {u"ÄRGER im Park"_s}},
        {u"im p"_s, {u"ÄRGER im Park"_s}},
        {u"dür"_s, {u"Zebra"_s}},
        {u"ZEB"_s, {u"Zebra"_s}},
        {u"zebra crossing"_s, {}},
        {u"OWL"_s, {u"Owl"_s}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        projects.onSearchTextChanged(c.text);
        EXPECT_EQ(shownNames(), c.shown);
    }
}

// A growing search filters the last sections instead of the whole collection; what it shows
// must be what sectioning the whole collection shows, ties in every order included.
TEST_F(ProjectsBlocTest, GrowingSearchShowsWhatAFreshSearchShows)
{
    // Writes the sections out as their headings followed by document ids. Ids are needed because
    // the names repeat, and two swapped kits of the same name would otherwise go unnoticed.
    const auto sectionsText = [](const QList<SectionPtr> &sections) {
        QStringList out;
        for (const auto &section : sections) {
            out.append(section->status ? rawStringValue(*section->status) : *section->title);
            for (const auto &project : section->projects)
                out.append(project.documentID().value_or(QString()));
        }
        return out.join(u' ');
    };
    const auto start = LocalDateTime::fromFields(2024, 5, 1);
    QList<Project> kits;
    // The different remainders mix the fields so that kits tie in some and differ in others. Kit
    // 12, for example, is Fred, on hold, by Redon, without a start date, rated 0 and tagged
    // t-reds, while kit 13 is Bored, started, dated and rated 1.
    for (int i = 0; i < 24; ++i) {
        const QString names[] = {u"Red Fox"_s, u"red fox"_s, u"Fred"_s, u"Bored"_s, QString()};
        kits.append(kit(names[i % 5],
                        i % 3 ? S::Started : S::OnHold,
                        {.documentID = u"k%1"_s.arg(i),
                         .artistName = i % 4 ? std::nullopt : std::optional(u"Redon"_s),
                         .dateStarted = i % 2 ? std::optional(start) : std::nullopt,
                         .rating = double(i % 2),
                         .tags = QStringList{i % 6 ? u"t-blue"_s : u"t-reds"_s}}));
    }
    auto &projects = makeBloc();
    source.publishProjects(kits);
    QList<Project> byName = kits;
    // sectionsOf() is handed the kits in name order, so ties in the other orders have a defined
    // result to compare with.
    ProjectsBloc::sortByName(byName);

    // The order of the texts matters. From r to "red f" each text extends the last, then "ed f" is
    // shorter and x unrelated, so earlier results cannot be narrowed any further. Red to REDS
    // grows while changing case, and the empty texts go back to the whole list.
    const QString texts[] = {u"r"_s,
                             u"re"_s,
                             u"red"_s,
                             u"red "_s,
                             u"red f"_s,
                             u"ed f"_s,
                             u"x"_s,
                             u""_s,
                             u"e"_s,
                             u"ed"_s,
                             u"Red"_s,
                             u"REDS"_s,
                             u""_s};
    for (const auto sortType : {ProjectSortType::activeFirst,
                                ProjectSortType::nameZA,
                                ProjectSortType::highestRating,
                                ProjectSortType::recentlyStarted}) {
        projects.onSortChanged(sortType);
        for (const bool filtered : {false, true}) {
            projects.changeFilters([filtered](ProjectsFilterSelections &selections) {
                // The selections carry over from the round before, so they are cleared first;
                // otherwise the started option would still apply in the next unfiltered round.
                selections.projectStatusTypes.clear();
                if (filtered)
                    selections.projectStatusTypes.append(
                        std::make_shared<ProjectStatusFilterOption>(S::Started));
            });
            for (const auto &text : texts) {
                SCOPED_TRACE(QString(Sort::name(sortType)
                                     + u" filtered=%1 text=\"%2\""_s.arg(filtered).arg(text))
                                 .toStdString());
                projects.onSearchTextChanged(text);
                const auto filters = projects.filtersApplied();
                // Built from the whole list with the same order, filters and text, without
                // anything the bloc kept from earlier searches.
                const auto fresh =
                    ProjectsBloc::sectionsOf(byName, sortType, filters.get(), text, tags);
                EXPECT_EQ(sectionsText(available().sectionsWithProjects), sectionsText(fresh));
            }
        }
    }
}

// The bloc keeps each order it sorted and the sections without a search; a new list must
// replace all of them.
TEST_F(ProjectsBlocTest, ANewListReplacesTheOrdersAndSectionsKept)
{
    const auto day = [](int d) { return LocalDateTime::fromFields(2024, 5, d); };
    auto &projects = makeBloc();
    source.publishProjects({kit(u"Aster"_s, S::Started, {.dateStarted = day(1)}),
                            kit(u"Birch"_s, S::OnHold, {.dateStarted = day(2)}),
                            kit(u"Cedar"_s, S::Started, {.dateStarted = day(3)})});
    projects.onSortChanged(ProjectSortType::recentlyStarted);
    EXPECT_EQ(shownNames(), (QStringList{u"Cedar"_s, u"Birch"_s, u"Aster"_s}));
    // Going back to status sections, then typing and clearing a search, gives the bloc both sorted
    // orders and unsearched sections to keep before the new list comes.
    projects.onSortChanged(ProjectSortType::activeFirst);
    projects.onSearchTextChanged(u"e"_s);
    projects.onSearchTextChanged(QString());

    // Aster changes status and date, Cedar is gone and Daisy is new, so anything kept from the
    // first list would show. By status Daisy now leads; by start day the order is 9, 5, 2, which
    // is Aster, Daisy, Birch.
    source.publishProjects({kit(u"Aster"_s, S::OnHold, {.dateStarted = day(9)}),
                            kit(u"Birch"_s, S::OnHold, {.dateStarted = day(2)}),
                            kit(u"Daisy"_s, S::Started, {.dateStarted = day(5)})});
    EXPECT_EQ(shownNames(), (QStringList{u"Daisy"_s, u"Aster"_s, u"Birch"_s}));
    projects.onSearchTextChanged(u"i"_s);
    EXPECT_EQ(shownNames(), (QStringList{u"Daisy"_s, u"Birch"_s}));
    projects.onSearchTextChanged(QString());
    EXPECT_EQ(shownNames(), (QStringList{u"Daisy"_s, u"Aster"_s, u"Birch"_s}));
    projects.onSortChanged(ProjectSortType::recentlyStarted);
    EXPECT_EQ(shownNames(), (QStringList{u"Aster"_s, u"Daisy"_s, u"Birch"_s}));
}

TEST_F(ProjectsBlocTest, DeletingTheOnlyFilteredTagLeavesNoFilter)
{
    auto &projects = makeBloc();
    source.publishProjects(
        {kit(u"tagged"_s, S::Started, {.tags = QStringList{u"t-blue"_s}}), kit(u"plain"_s)});
    projects.changeFilters(
        [](ProjectsFilterSelections &selections) { selections.showKitsWithTags({u"t-blue"_s}); });
    EXPECT_EQ(shownNames(), (QStringList{u"tagged"_s}));

    // The filtered tag no longer exists. Its option is removed and, as it was the only one, the
    // filters become null and not an empty set, so the plain kit shows again.
    tags.setTags({{u"t-reds"_s, u"Reds"_s}});
    EXPECT_EQ(available().filtersApplied, nullptr);
    EXPECT_EQ(shownNames(), (QStringList{u"plain"_s, u"tagged"_s}));

    // Other filters survive the pruning.
    projects.changeFilters([](ProjectsFilterSelections &selections) {
        selections.showKitsWithTags({u"t-reds"_s});
        selections.drillTypeOptions = {std::make_shared<DrillTypeFilterOption>(DrillType::Square)};
    });
    // Only the tag option goes. The drill type option keeps the filters alive, with a count of 1.
    tags.setTags({});
    ASSERT_NE(available().filtersApplied, nullptr);
    EXPECT_TRUE(available().filtersApplied->tagOptions.isEmpty());
    EXPECT_EQ(available().filtersApplied->numberOfAppliedFilters(), 1);
}

TEST_F(ProjectsBlocTest, TagChangesDoNothingBeforeKitsAreShown)
{
    auto &projects = makeBloc();
    int emitted = 0;
    auto listening = projects.listen([&](const ProjectsState &) { ++emitted; });
    // With no kits to show, a tag change emits nothing, either while loading or when empty. The
    // one state counted at the end comes from the empty list.
    tags.setTags({});
    EXPECT_TRUE(std::holds_alternative<ProjectsLoading>(projects.state()));
    source.publishProjects({});
    tags.setTags({});
    EXPECT_TRUE(std::holds_alternative<ProjectsEmpty>(projects.state()));
    EXPECT_EQ(emitted, 1);
}

TEST_F(ProjectsBlocTest, CloseReleasesTheSourceAndStopsListening)
{
    auto &projects = makeBloc();
    source.publishProjects({kit(u"a"_s)});
    projects.close();
    EXPECT_EQ(source.disposeCount, 1);
    EXPECT_FALSE(source.hasProjectListeners());
    // The last state can still be read after close(). 34 is the length of the expected text, so
    // only the beginning is compared.
    EXPECT_EQ(toString(projects.state()).left(34), u"ProjectsState.projectsAvailable(se"_s);
}

TEST_F(ProjectsBlocTest, MadeAfterTheFirstListStartsFromIt)
{
    // the list came before the bloc existed; its stream does not replay
    source.publishProjects({kit(u"Meadow"_s), kit(u"Aster"_s)});
    // The bloc has to ask the source for the list it already holds. Waiting for the stream alone
    // would leave it in Loading until the next change.
    auto &projects = makeBloc();
    EXPECT_EQ(shownNames(), (QStringList{u"Aster"_s, u"Meadow"_s}));
    source.publishProjects({});
    EXPECT_TRUE(std::holds_alternative<ProjectsEmpty>(projects.state()));
}

TEST_F(ProjectsBlocTest, StaysLoadingUntilTheStoreHasAList)
{
    // Watching has started but nothing was published. Showing Empty here would tell the user there
    // are no kits before that is known.
    auto &projects = makeBloc();
    EXPECT_TRUE(std::holds_alternative<ProjectsLoading>(projects.state()));
}

} // namespace
} // namespace dazz
