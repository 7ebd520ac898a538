/*
 * Checks how a person's tags reach search and screens. PersonTags offers them only when its
 * repository is the local database and the feature flag is on, and PersonTagsScope turns changes
 * in what it offers into a signal for screens. The tests seed tags through sync, change them
 * through the store, and flip the flag by giving the scripted HTTP client a new answer and then
 * refreshing the flags. Most checks count notifications, so both a missing and a surplus one fail.
 */
#include "services/person_tags.h"

#include <gmock/gmock.h>

#include "blocs/projects_bloc.h"
#include "blocs/repository_kit_list_source.h"
#include "list_fakes.h"
#include "repos/projects_repository_powersync.h"
#include "services/person_tags_scope.h"
#include "tags_test_database.h"

using namespace dazz;
using namespace dazz::test;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

// An in-memory store: not the local database, so tags are never offered with it.
class MemoryTagsRepository final : public TagsRepository
{
public:
    // The overrides keep nothing and finish at once; the empty optional and false tell the caller
    // that no tag was created or updated.
    QCoro::Task<std::optional<Tag>> createTag(QString, TagColor) override { co_return {}; }

    QCoro::Task<bool> updateTag(Tag) override { co_return false; }

    QCoro::Task<> deleteTag(QString) override { co_return; }

    QCoro::Task<> reorderTags(QStringList) override { co_return; }
};

class PersonTagsTest : public TagsDatabaseTest
{
protected:
    void SetUp() override
    {
        TagsDatabaseTest::SetUp();
        // The labels are chosen for the searches: t1 and t2 differ only in case, t3 has an accent
        // where they have a plain e, and t4 shares no piece with them. The positions fix the
        // order, so t1 comes first and t4 sits at index 3.
        syncTags({
            {{"id", "t1"}, {"label", "To destash"}, {"position", 1}},
            {{"id", "t2"}, {"label", "TO DESTASH"}, {"position", 2}},
            {{"id", "t3"}, {"label", "Déstash"}, {"position", 3}},
            {{"id", "t4"}, {"label", "Gift"}, {"position", 4}},
        });
    }

    // Belongs to the fixture so that it outlives the flags each test builds on it as locals.
    ScriptedHttpClient m_http;
};

TEST_F(PersonTagsTest, SearchesLabelsByAnyPieceInAnyCase)
{
    const auto flags = tagsFlags(m_http, true);
    PersonTags person(m_store.get(), flags.get());
    ASSERT_TRUE(person.isEnabled());
    // The piece may sit anywhere in the label: "dest" is found in the middle of "To destash".
    // "Déstash" is not found, because é and e count as different letters.
    EXPECT_THAT(person.idsNamedLike(u"dest"_s), UnorderedElementsAre(u"t1"_s, u"t2"_s));
    EXPECT_THAT(person.idsNamedLike(u"DeSt"_s), UnorderedElementsAre(u"t1"_s, u"t2"_s));
    EXPECT_THAT(person.idsNamedLike(u"dé"_s), UnorderedElementsAre(u"t3"_s)); // no accent folding
    // An empty search matches every label, so all four ids come back.
    EXPECT_THAT(person.idsNamedLike(QString()), testing::SizeIs(4));
    EXPECT_THAT(person.tagsInOrder().front().label, u"To destash"_s);
}

TEST_F(PersonTagsTest, FlagOffOrOtherStoreOffersNothingButChangesStillCome)
{
    const auto off = tagsFlags(m_http, false);
    MemoryTagsRepository memory;
    const auto on = tagsFlags(m_http, true);
    // Each of the four lacks one condition: the flag is off, the repository is not the local
    // database, there are no flags, or there is no repository. Any one of these is enough to hide
    // the tags, and the null pointers must be accepted.
    for (const PersonTags &person : {PersonTags(m_store.get(), off.get()),
                                     PersonTags(&memory, on.get()),
                                     PersonTags(m_store.get(), nullptr),
                                     PersonTags(nullptr, on.get())}) {
        EXPECT_FALSE(person.isEnabled());
        EXPECT_THAT(person.tags(), IsEmpty());
        EXPECT_THAT(person.ids(), IsEmpty());
        EXPECT_THAT(person.idsNamedLike(u"d"_s), IsEmpty());
    }

    // The listener gets the store's list even though tags() is empty while the flag is off. The
    // last list has five entries, the four seeded tags and the new one.
    PersonTags flagOff(m_store.get(), off.get());
    QList<QList<Tag>> changes;
    const auto subscription =
        flagOff.listenTagChanges([&](const QList<Tag> &tags) { changes.append(tags); });
    EXPECT_THAT(changes, IsEmpty()); // the list current at subscription is not a change
    created(u"New"_s);
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.back().size(), 5);

    // With neither a repository nor flags there is nothing to listen to, so the subscription comes
    // back inactive and the callback does not run.
    PersonTags outside(nullptr, nullptr);
    int calls = 0;
    const auto none = outside.listenChanges([&] { ++calls; });
    EXPECT_FALSE(none.isActive());
    EXPECT_EQ(calls, 0);
}

TEST_F(PersonTagsTest, ChangesComeWhenTheFlagsSwitchTagsOnOrOff)
{
    const auto flags = tagsFlags(m_http, true);
    PersonTags person(m_store.get(), flags.get());
    ASSERT_TRUE(person.isEnabled());
    // The state is read inside the callback, which proves that listeners already see the new value
    // when they are told of a change.
    QList<bool> enabledAtChange;
    auto subscription = person.listenChanges([&] { enabledAtChange.append(person.isEnabled()); });

    // The flags start on, so off and then on are both real flips, and each refresh must bring
    // exactly one notification.
    const struct
    {
        const char *answer;
        bool enabled;
    } switches[] = {
        {R"({"features":{"dazzloom-tags":{"defaultValue":false}}})", false},
        {R"({"features":{"dazzloom-tags":{"defaultValue":true}}})", true},
    };

    for (const auto &s : switches) {
        SCOPED_TRACE(s.answer);
        const QByteArray body(s.answer);
        // The handler copies the body because it stays installed after this pass of the loop; the
        // refresh after cancel() still uses the last one.
        m_http.setHandler([body](const HttpRequest &) {
            return std::optional<HttpResponse>(HttpResponse{200, {}, body, {}});
        });
        const qsizetype before = enabledAtChange.size();
        runTask(flags->refresh());
        ASSERT_EQ(enabledAtChange.size(), before + 1);
        EXPECT_EQ(enabledAtChange.back(), s.enabled);
        EXPECT_EQ(person.tagsInOrder().isEmpty(), !s.enabled);
    }

    // A tag is created below while tags are on, yet the count stays at the two flips, because the
    // subscription has ended.
    subscription.cancel();
    runTask(flags->refresh());
    created(u"After the end"_s);
    EXPECT_EQ(enabledAtChange.size(), 2);
}

// The kit list's search finds kits by tag name through the real store and flags.
TEST_F(PersonTagsTest, KitSearchFindsKitsByTagLabel)
{
    const auto flags = tagsFlags(m_http, true);
    PersonTags person(m_store.get(), flags.get());
    PowerSyncProjectsRepository projects(m_db);
    RepositoryKitListSource source(projects);
    FakeListPreferences preferences;
    ProjectsBloc bloc(source, person, preferences);
    bloc.watchAllStarted();
    // No kit name contains the texts searched for below, so a hit can only come through a tag. Fox
    // has no tags and must not appear in any result.
    for (const auto &[name, tags] : std::vector<std::pair<QString, QStringList>>{
             {u"Owl"_s, {u"t4"_s}}, {u"Meadow"_s, {u"t1"_s, u"t4"_s}}, {u"Fox"_s, {}}}) {
        runTask(projects.insertProject(kit(name, ProjectStatusTypes::Started, {.tags = tags})));
    }
    settle();

    // Joins the kit names of all sections in the order shown; a state other than ProjectsAvailable
    // gives an empty list.
    const auto shown = [&] {
        QStringList names;
        if (const auto *available = std::get_if<ProjectsAvailable>(&bloc.state())) {
            for (const auto &section : available->sectionsWithProjects)
                names += namesOf(section->projects);
        }
        return names;
    };
    bloc.onSearchTextChanged(u"GIF"_s);
    EXPECT_THAT(shown(), ElementsAre(u"Meadow"_s, u"Owl"_s));

    // a renamed tag changes the results as soon as the store publishes it
    Tag renamed = *m_store->tagById(u"t4"_s);
    // The search text is still "GIF", which "Present" does not contain, so both kits drop out
    // without a new search.
    renamed.label = u"Present"_s;
    ASSERT_TRUE(runTask(m_store->updateTag(renamed)));
    EXPECT_THAT(shown(), IsEmpty());
    // Only Meadow carries t1. The other tags spelled like it, t2 and t3, are on no kit.
    bloc.onSearchTextChanged(u"destash"_s);
    EXPECT_THAT(shown(), ElementsAre(u"Meadow"_s));

    // The bloc closes before the repository it reads from is disposed, and settle() runs while the
    // objects they use are still alive.
    bloc.close();
    projects.dispose();
    settle();
}

// Screens rebuild on the scope's changed(): once per real change of what they show, never for
// a list equal to the one shown, and at each flip of the flag.
TEST_F(PersonTagsTest, ScopeSignalsOnlyWhatScreensWouldShowDifferently)
{
    const auto flags = tagsFlags(m_http, true);
    PersonTagsScope scope(m_store.get(), flags.get());
    ASSERT_TRUE(scope.tagsEnabled());
    ASSERT_EQ(scope.tags().size(), 4);
    int changes = 0;
    QObject::connect(&scope, &PersonTagsScope::changed, [&] { ++changes; });

    // the store publishes first and the table watch then brings the same list again
    Tag renamed = *m_store->tagById(u"t4"_s);
    renamed.label = u"Present"_s;
    ASSERT_TRUE(runTask(m_store->updateTag(renamed)));
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(scope.tags()[3].label, u"Present"_s);

    // the same order again: the store publishes an equal list and writes nothing
    QStringList order;
    for (const Tag &tag : m_store->currentTags())
        order.append(tag.id);
    runTask(m_store->reorderTags(order));
    settle();
    EXPECT_EQ(changes, 1);

    // Copied from the renamed tag, so the label stays "Present" and the colour is the only
    // difference.
    Tag recoloured = renamed;
    recoloured.color = TagColor::Green;
    ASSERT_TRUE(runTask(m_store->updateTag(recoloured)));
    settle();
    EXPECT_EQ(changes, 2) << "an unequal tag at the same index is a change";

    m_http.setHandler([](const HttpRequest &) {
        return std::optional<HttpResponse>(
            HttpResponse{200, {}, R"({"features":{"dazzloom-tags":{"defaultValue":false}}})", {}});
    });
    // Switching the flag off counts as one change although no tag was touched, because the list on
    // show goes from four tags to none.
    runTask(flags->refresh());
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(scope.tagsEnabled());
    EXPECT_THAT(scope.tags(), IsEmpty());

    // The store's list grows, but the scope's list is empty before and after, so there is nothing
    // to signal.
    created(u"While off"_s);
    EXPECT_EQ(changes, 3) << "nothing shows while tags are off";

    scope.dispose();
    created(u"After the scope"_s);
    EXPECT_EQ(changes, 3);
}

TEST_F(PersonTagsTest, ScopeOutsideTheSignedInTreePublishesNothing)
{
    // A scope built without repository and flags must still answer its getters, with tags off and
    // an empty list.
    PersonTagsScope scope(nullptr, nullptr);
    EXPECT_FALSE(scope.tagsEnabled());
    EXPECT_THAT(scope.tags(), IsEmpty());
    MemoryTagsRepository memory;
    const auto flags = tagsFlags(m_http, true);
    // A flag that is on does not help when the repository is not the local database.
    PersonTagsScope other(&memory, flags.get());
    EXPECT_FALSE(other.tagsEnabled());
}

} // namespace
