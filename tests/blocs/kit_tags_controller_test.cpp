/*
 * Checks the tags controller against a real local database, from both of its sources: a stored kit
 * and a kit open in an editor. SetUp syncs three tags and stores three kits, then empties the
 * write queue, so that what a test finds there comes from its own actions. Tests change tags
 * through the controller, call settle to let the writes land, and compare the stored kit, the
 * queue and the recorded analytics text.
 */
#include "blocs/kit_tags_controller.h"

#include <gmock/gmock.h>

#include "list_fakes.h"
#include "log_capture.h"
#include "repos/projects_repository_powersync.h"
#include "services/analytics_manager.h"
#include "tags_test_database.h"

using namespace dazz;
using namespace dazz::test;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Each event as its name and its parameters' JSON text.
class RecordingSink final : public AnalyticsSink
{
public:
    void start() override {}

    // Name and parameters become one string, such as tag_deleted {"used_on":3}, so one comparison
    // covers the name, the values and the order of the parameters.
    void track(QString name, AnalyticsParameters parameters) override
    {
        events.append(name + u" "_s
                      + QString::fromStdString(analyticsParametersToJson(parameters).dump()));
    }

    QCoro::Task<> flush() override { co_return; }

    QStringList events;
};

// Stands in for an open editor: the tags live in memory and changes are announced through a
// subject, with no database behind it.
class FakeEditor final : public EditedKitTags
{
public:
    QStringList editedTagIds() const override { return ids; }

    Subscription listenEditedTagIds(std::function<void(const QStringList &)> listener) override
    {
        return m_changes.listen(std::move(listener));
    }

    void setTags(QStringList tagIds) override
    {
        // The ids are stored before listeners run, so a listener that reads editedTagIds sees the
        // new value. The copy also has to come before the list is moved into the subject.
        ids = tagIds;
        m_changes.add(std::move(tagIds));
    }

    // Assigning this directly notifies nobody; tests do so to set the starting tags before a
    // controller listens.
    QStringList ids;

private:
    Subject<QStringList> m_changes;
};

class KitTagsControllerTest : public TagsDatabaseTest
{
protected:
    void SetUp() override
    {
        TagsDatabaseTest::SetUp();
        m_projects = std::make_unique<PowerSyncProjectsRepository>(m_db);
        syncTags({
            {{"id", "red"}, {"label", "Red"}, {"color", "RED"}, {"position", 1}},
            {{"id", "gift"}, {"label", "Gift"}, {"color", "PINK"}, {"position", 2}},
            {{"id", "sale"}, {"label", "Sale"}, {"color", "GREEN"}, {"position", 3}},
        });
        // No synced tag has the id "deleted", so this kit carries one id that cannot be resolved
        // to a tag.
        m_kit = storedKit(u"Owl"_s, {u"sale"_s, u"deleted"_s, u"red"_s});
        // The repeated id and the wish list kit below pin down the counting: red counts once per
        // kit, wish list included, which gives 3 for Owl, Fox and Wish.
        storedKit(u"Fox"_s, {u"red"_s, u"red"_s});
        storedKit(u"Wish"_s, {u"red"_s}, true);
        // Drops the writes made by the setup, otherwise the checks for an empty queue would fail.
        clearQueue();
    }

    void TearDown() override
    {
        m_projects->dispose();
        m_projects.reset();
        TagsDatabaseTest::TearDown();
    }

    Project storedKit(const QString &name, QStringList tags, bool wishlist = false)
    {
        const auto result = runTask(m_projects->insertProject(
            kit(name,
                wishlist ? ProjectStatusTypes::WishList : ProjectStatusTypes::Started,
                {.isWishList = wishlist, .tags = std::move(tags)})));
        settle();
        return std::get<Project>(result);
    }

    std::unique_ptr<KitTagsController> ofKit()
    {
        // The signal is connected after the controller is made, so notices sent during its
        // construction are not counted.
        auto controller = KitTagsController::ofKit(*m_kit, *m_projects, *m_store, m_analytics);
        QObject::connect(controller.get(), &KitTagsController::changed, [this] { ++m_notices; });
        return controller;
    }

    QList<Tag> tags(std::initializer_list<const char16_t *> ids)
    {
        QList<Tag> out;
        // Keeps the order of the given ids, which the selection tests rely on. Each id must exist
        // in the store, since the lookup is dereferenced unchecked.
        for (const char16_t *id : ids)
            out.append(*m_store->tagById(QString::fromUtf16(id)));
        return out;
    }

    QStringList storedTagsOf(const Project &project)
    {
        return m_projects->projectByDocumentId(*project.documentID())->tags();
    }

    std::unique_ptr<PowerSyncProjectsRepository> m_projects;
    FakeClock m_analyticsClock;
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_analyticsClock};
    std::optional<Project> m_kit;
    int m_notices = 0;
};

TEST_F(KitTagsControllerTest, HoldsCompleteValuesAtOnceAndCountsKitsPerTag)
{
    const auto controller = ofKit();
    EXPECT_EQ(controller->source(), KitTagsSource::Viewer);
    EXPECT_THAT(controller->kitTagIds(), ElementsAre(u"sale"_s, u"deleted"_s, u"red"_s));
    // Red has position 1 and sale position 3, so the order differs from the kit's own list;
    // "deleted" has no tag and is left out here, though kitTagIds still holds it.
    EXPECT_EQ(controller->selectedTags(), tags({u"red", u"sale"})); // the person's order
    EXPECT_EQ(controller->kitCounts(),
              (QHash<QString, int>{{u"red"_s, 3}, {u"sale"_s, 1}, {u"deleted"_s, 1}}));

    const int before = m_notices;
    storedKit(u"Meadow"_s, {u"gift"_s});
    EXPECT_EQ(controller->kitCounts().value(u"gift"_s), 1);
    EXPECT_GT(m_notices, before);
}

TEST_F(KitTagsControllerTest, SelectionWritesExactlyTheChosenTagsAndCountsTheChange)
{
    const auto controller = ofKit();

    // The kit also holds the id "deleted", which is not in this selection. Its absence does not
    // count as a change, so nothing is written or reported.
    controller->changeSelection(tags({u"sale", u"red"})); // same tags, other order
    settle();
    EXPECT_THAT(m_sink.events, IsEmpty());
    EXPECT_THAT(queued(), IsEmpty());

    // Compared with sale and red, only gift is new: added is 1 and removed is 0, although the
    // write also drops the unresolved id "deleted". The new list has 3 tags.
    controller->changeSelection(tags({u"red", u"gift", u"sale"}));
    // shown at once, before the write
    EXPECT_THAT(controller->kitTagIds(), ElementsAre(u"red"_s, u"gift"_s, u"sale"_s));
    settle();
    EXPECT_THAT(storedTagsOf(*m_kit), ElementsAre(u"red"_s, u"gift"_s, u"sale"_s));
    EXPECT_THAT(m_sink.events,
                ElementsAre(u"project_tags_changed {\"source\":\"viewer\",\"added\":1,"
                            "\"removed\":0,\"tags_on_project\":3,\"projects\":1}"_s));

    m_sink.events.clear();
    // Going from red, gift and sale to gift alone removes 2 and leaves 1.
    controller->changeSelection(tags({u"gift"}));
    settle();
    EXPECT_THAT(storedTagsOf(*m_kit), ElementsAre(u"gift"_s));
    EXPECT_THAT(m_sink.events,
                ElementsAre(u"project_tags_changed {\"source\":\"viewer\",\"added\":0,"
                            "\"removed\":2,\"tags_on_project\":1,\"projects\":1}"_s));
}

TEST_F(KitTagsControllerTest, TagChangesReachTheStoreAndAnalytics)
{
    const auto controller = ofKit();

    // The label is matched without regard to case or outer spaces, so " GIFT " finds the synced
    // tag and hands it back; the requested blue is not applied.
    const auto existing = runTask(controller->createTag(u" GIFT "_s, TagColor::Blue));
    EXPECT_EQ(existing, m_store->tagById(u"gift"_s));
    EXPECT_THAT(m_sink.events, IsEmpty()); // nothing new was made

    // The three synced tags and this one make the reported total of 4.
    const auto made = runTask(controller->createTag(u"Framed"_s, TagColor::Blue));
    ASSERT_TRUE(made);
    EXPECT_THAT(m_sink.events,
                ElementsAre(u"tag_created {\"source\":\"viewer\",\"tags_total\":4}"_s));

    m_sink.events.clear();
    // The label stays the same while the colour goes from blue to yellow and a description is
    // added, hence renamed false and the other two flags true.
    Tag recoloured = *made;
    recoloured.color = TagColor::Yellow;
    recoloured.description = u"in the hall"_s;
    controller->updateTag(recoloured);
    settle();
    EXPECT_EQ(m_store->tagById(made->id), recoloured);

    LogCapture logs;
    Tag taken = recoloured;
    // Differs from the existing label "Sale" only in case, which is enough for the store to refuse
    // it.
    taken.label = u"sale"_s;
    controller->updateTag(taken); // refused by the store: not reported as updated
    settle();
    EXPECT_THAT(m_sink.events,
                ElementsAre(u"tag_updated {\"renamed\":false,\"recoloured\":true,"
                            "\"described\":true}"_s));
    EXPECT_THAT(logs.lines(LogLevel::Warning),
                ElementsAre(u"tag update refused: id="_s + made->id));

    m_sink.events.clear();
    // Red is on three kits and the new tag on none, which gives the reported 3 and 0.
    controller->deleteTag(*m_store->tagById(u"red"_s));
    controller->deleteTag(*made);
    // Both deletions have been requested by now, so the new order names just the two tags that
    // remain.
    controller->reorderTags(tags({u"sale", u"gift"}));
    settle();
    EXPECT_THAT(m_sink.events,
                ElementsAre(u"tag_deleted {\"used_on\":3}"_s,
                            u"tag_deleted {\"used_on\":0}"_s,
                            u"tags_reordered {}"_s));
    EXPECT_EQ(TagsDatabaseTest::labelsOf(m_store->currentTags()),
              (QStringList{u"Sale"_s, u"Gift"_s}));
    // the kits that carried a deleted tag keep its id
    EXPECT_THAT(storedTagsOf(*m_kit), ElementsAre(u"sale"_s, u"deleted"_s, u"red"_s));
}

TEST_F(KitTagsControllerTest, EditorSelectionChangesOnlyTheEditedKit)
{
    FakeEditor editor;
    editor.ids = {u"gift"_s};
    const auto controller = KitTagsController::ofEditor(editor, *m_projects, *m_store, m_analytics);
    EXPECT_EQ(controller->selectedTags(), tags({u"gift"}));

    // The change goes to the editor's setTags and not to the projects repository, so the queue
    // stays empty even after settle.
    controller->changeSelection(tags({u"gift", u"sale"}));
    settle();
    EXPECT_THAT(editor.ids, ElementsAre(u"gift"_s, u"sale"_s));
    EXPECT_THAT(queued(), IsEmpty());
    EXPECT_TRUE(m_sink.events.front().contains(u"\"source\":\"editor\""_s));

    // A change made on the editor's side reaches the controller through its subscription.
    editor.setTags({u"red"_s});
    EXPECT_THAT(controller->kitTagIds(), ElementsAre(u"red"_s));
}

TEST_F(KitTagsControllerTest, DisposedControllerNotifiesNobody)
{
    const auto controller = ofKit();
    controller->dispose();
    const int before = m_notices;
    // A new tag and a new kit would each change what a live controller shows, so an unchanged
    // count proves that both sources were let go.
    created(u"Later"_s);
    storedKit(u"Later kit"_s, {u"red"_s});
    EXPECT_EQ(m_notices, before);
}

TEST_F(KitTagsControllerTest, KitWithoutIdIsRefused)
{
    // The kit is built but not inserted, so it has no document id to follow or write to.
    EXPECT_THROW(KitTagsController::ofKit(kit(u"unsaved"_s), *m_projects, *m_store, m_analytics),
                 std::invalid_argument);
}

} // namespace

namespace {

// A refused write must not leave the popover showing tags the kit does not carry.
TEST_F(KitTagsControllerTest, RefusedKitWriteShowsTheStoredTagsAgain)
{
    const auto controller = ofKit();
    int failures = 0;
    QObject::connect(controller.get(), &KitTagsController::saveFailed, [&] { ++failures; });
    // The kit is already stored, so the trigger makes its next update fail inside the database,
    // and the controller meets a real write error.
    runTask(m_db->execute(u"CREATE TRIGGER refuse BEFORE UPDATE ON projects "
                          u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s));
    const LogCapture logs;

    controller->changeSelection(tags({u"gift"}));
    EXPECT_THAT(controller->kitTagIds(), ElementsAre(u"gift"_s)); // shown at once
    settle();

    EXPECT_EQ(failures, 1);
    // The shown tags return to the stored list in its stored order, including the unresolved id.
    EXPECT_THAT(controller->kitTagIds(), ElementsAre(u"sale"_s, u"deleted"_s, u"red"_s));
    EXPECT_THAT(storedTagsOf(*m_kit), ElementsAre(u"sale"_s, u"deleted"_s, u"red"_s));
    EXPECT_FALSE(logs.lines(LogLevel::Warning).filter(u"kit tags write failed"_s).isEmpty());
}

} // namespace
