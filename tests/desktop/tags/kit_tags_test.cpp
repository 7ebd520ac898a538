/*
 * Checks how tags are chosen for a kit and how the kit list is filtered by them, using real
 * stores, controllers and widgets with a scripted HTTP client behind the feature flags. Three tags
 * A, B and C are synced before each fixture test; the id "gone" belongs to none of them and plays
 * a deleted tag. Picks and clicks go in through the widgets, and results are read back from the
 * store, the labels or the filter. Much of this work finishes in the event loop, so settle()
 * stands between an action and its check. Two plain tests cover the toggling and counting rules
 * without widgets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>

#include "blocs/project_editor_controller.h"
#include "blocs/projects_bloc.h"
#include "blocs/repository_kit_list_source.h"
#include "desktop/editor/desktop_project_editor.h"
#include "desktop/editor/editor_header.h"
#include "desktop/tags/tag_filters.h"
#include "editor_test_support.h"
#include "models/projects_filter_selections.h"
#include "scripted_http_client.h"
#include "services/feature_flags.h"
#include "services/person_tags.h"
#include "services/person_tags_scope.h"
#include "tags_desktop_fixture.h"
#include "widgets/desktop_filter_row.h"
#include "widgets/tag_chips.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz::test {
namespace {

// Sets just the id and label, which is what the rule tests compare; the other fields keep their
// defaults.
Tag tagOf(const QString &id, const QString &label)
{
    Tag tag;
    tag.id = id;
    tag.label = label;
    return tag;
}

class KitTagsTest : public TagsDesktopTest
{
protected:
    void SetUp() override
    {
        TagsDesktopTest::SetUp();
        // The positions give the person's order, A, B, C, in which chips, filter ids and sidebar
        // rows are expected below, whatever order a kit stores its ids in.
        syncTags({
            {{"id", "a"}, {"label", "A"}, {"color", "RED"}, {"position", 1}},
            {{"id", "b"}, {"label", "B"}, {"color", "BLUE"}, {"position", 2}},
            {{"id", "c"}, {"label", "C"}, {"color", "GREEN"}, {"position", 3}},
        });
        m_flags = tagsFlags(m_http, true);
    }

    void TearDown() override
    {
        // The editor holds raw pointers to the stores and flags, so it goes before the base
        // fixture is torn down. When the test's window has already destroyed it as a child, the
        // QPointer is null and the delete does nothing.
        delete m_editor;
        TagsDesktopTest::TearDown();
    }

    // Opens the button's popover and runs the events until it is up. The result is null when no
    // route opened or its content is of another type, so callers assert on it before use.
    TagsPopover *popoverOf(KitTagsButton *button)
    {
        button->open();
        settle();
        auto *host = button->openRoute()
                         ? qobject_cast<KitTagsHost *>(button->openRoute()->content())
                         : nullptr;
        return host ? host->popover() : nullptr;
    }

    // Opens the editor of `kit` in `window`, with the tags field's stores and m_flags.
    void openEditor(EditorWindow &window, const Project &kit)
    {
        ProjectEditorServices services{*m_projects, m_photos, m_analytics, m_clock};
        auto controller = std::make_unique<ProjectEditorController>(services, false, kit);
        DesktopEditorServices editor{m_locale, &m_flow, m_flags.get(), true, {}};
        editor.tags = m_store.get();
        editor.projects = m_projects.get();
        // The page is the editor's parent and deletes it with the window, while the controller
        // moves into the editor. m_editor merely observes, which lets tests reach the controller
        // and TearDown() cope with either order of destruction.
        m_editor = new DesktopProjectEditor(
            std::move(controller), nullptr, std::move(editor), window.page);
        window.page->layout()->addWidget(m_editor);
        window.window.show();
        settle();
    }

    // Declared before m_flags, which asks it for the features, so that it is destroyed after them.
    ScriptedHttpClient m_http;
    std::unique_ptr<FeatureFlags> m_flags;
    FakeEditorPhotos m_photos;
    RecordingFlow m_flow;
    QPointer<DesktopProjectEditor> m_editor;
};

TEST_F(KitTagsTest, OnlyDeletedTagsShowAddTags)
{
    // An id without a tag in the store gives no chip. With no chip left the "Add tags" label takes
    // over, just as for a kit without tags.
    DesktopKitTagChips chips(*m_store, m_locale, true);
    chips.setTagIds({u"gone"_s});
    EXPECT_THAT(chips.shownLabels(), IsEmpty());
    EXPECT_FALSE(chips.addTagsLabel()->isHidden());
    EXPECT_EQ(chips.addTagsLabel()->text(), u"Add tags"_s);

    // the person's order, whatever the kit's
    chips.setTagIds({u"c"_s, u"gone"_s, u"a"_s});
    EXPECT_THAT(chips.shownLabels(), ElementsAre(u"A"_s, u"C"_s));
    EXPECT_TRUE(chips.addTagsLabel()->isHidden());

    // a renamed tag shows wherever it stands
    Tag renamed = *m_store->tagById(u"a"_s);
    renamed.label = u"Attic"_s;
    // The chips are not given their ids again: the new label has to reach them through the store's
    // own change.
    ASSERT_TRUE(runTask(m_store->updateTag(renamed)));
    EXPECT_THAT(chips.shownLabels(), ElementsAre(u"Attic"_s, u"C"_s));
}

TEST_F(KitTagsTest, InspectorRowPickIsStoredAtOnce)
{
    // The kit starts untagged and the button is bound straight to it, so a pick is written without
    // any save step. Typing "b" narrows the list to that tag and Return picks it.
    const Project owl = storedKit(u"Owl"_s, {});
    auto *row =
        new KitTagsButton(KitTagsButton::Look::Row, *m_store, m_locale, ofKit(owl), &m_window);
    row->setGeometry(40, 100, 360, 40);
    row->show();
    EXPECT_EQ(row->accessibleName(), u"Change tags"_s);
    TagsPopover *popover = popoverOf(row);
    ASSERT_NE(popover, nullptr);
    type(popover, u"b"_s);
    key(popover, Qt::Key_Return);
    settle();
    EXPECT_THAT(storedTagsOf(owl), ElementsAre(u"b"_s));

    // each opening starts afresh: no query or highlight remains
    key(popover, Qt::Key_Down);
    // The popover is closed with a moved highlight and a query that matches no tag, so either
    // would be noticed if it survived into the next opening. The stored pick, in contrast, must
    // still be selected.
    type(popover, u"zz"_s);
    m_layer->popAll();
    settle();
    TagsPopover *again = popoverOf(row);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->queryField()->text().isEmpty());
    EXPECT_EQ(again->currentHighlight(), 0);
    EXPECT_THAT(again->state().picker().selectedTags(), ElementsAre(*m_store->tagById(u"b"_s)));
}

TEST_F(KitTagsTest, EditorPickShowsItsChipAndIsStoredOnlyOnSave)
{
    // The kit carries just a deleted id. The editor shows it as untagged, yet opening it must not
    // count as an edit, or closing the editor untouched would look like losing changes.
    const Project owl = storedKit(u"Owl"_s, {u"gone"_s});
    EditorWindow window;
    openEditor(window, owl);

    auto *field = window.window.findChild<KitTagsButton *>(u"kitTagsField"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->chips()->addTagsLabel()->isHidden());
    EXPECT_FALSE(m_editor->controller().hasUnsavedChanges());

    TagsPopover *popover = popoverOf(field);
    ASSERT_NE(popover, nullptr);
    // The highlight starts on the first row, A, so one step down lands on B.
    key(popover, Qt::Key_Down);
    key(popover, Qt::Key_Return);
    settle();
    EXPECT_THAT(field->chips()->shownLabels(), ElementsAre(u"B"_s));
    EXPECT_TRUE(m_editor->controller().hasUnsavedChanges());
    // The pick lives in the editor's controller until saving, so the store still has the old id.
    // After the save below the list is exactly "b": the deleted id is dropped along with it.
    EXPECT_THAT(storedTagsOf(owl), ElementsAre(u"gone"_s));

    window.layer->popAll();
    settle();
    m_editor->header()->saveButton()->click();
    // The click doesn't wait for the save, which is carried out over the event loop; several
    // rounds are run before the store is read.
    for (int i = 0; i < 3; ++i)
        settle();
    EXPECT_THAT(storedTagsOf(owl), ElementsAre(u"b"_s));
}

TEST_F(KitTagsTest, EditorTagsRowFollowsTheFlagWhileOpen)
{
    // the editor opens before the flags say tags are on
    ScriptedHttpClient http;
    // Replaces the flags from SetUp() with ones that ask this test's own client, so their answer
    // can be changed while the editor is open.
    m_flags = tagsFlags(http, false);
    EditorWindow window;
    openEditor(window, storedKit(u"Owl"_s, {}));
    // The field may be absent or merely hidden while tags are off; both count as not shown.
    const auto fieldShown = [&window] {
        auto *field = window.window.findChild<KitTagsButton *>(u"kitTagsField"_s);
        return field != nullptr && field->isVisible();
    };
    EXPECT_FALSE(fieldShown());

    // Switching on twice shows that the row also comes back after having been removed, not just
    // that it can appear once.
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        const nlohmann::ordered_json payload{
            {"features", {{"dazzloom-tags", {{"defaultValue", on}}}}}};
        // The payload is captured by value because the handler stays in the client after this pass
        // of the loop has ended.
        http.setHandler([payload](const HttpRequest &) {
            return std::optional<HttpResponse>(
                HttpResponse{200, {}, QByteArray::fromStdString(payload.dump()), {}});
        });
        runTask(m_flags->refresh());
        settle();
        EXPECT_EQ(fieldShown(), on);
    }
    // The order matters: the editor points to the flags, so it is deleted first, and the flags
    // must be gone before the local client they use.
    delete m_editor;
    m_flags->dispose();
    m_flags.reset(); // it asks `http`, which goes first
}

TEST(TagFilterRulesTest, ToggleKeepsThePersonsOrderAndDropsDeletedIds)
{
    // The result is built in the order of this list and from its ids alone. With "c" selected, a
    // click on "a" gives a, c and not c, a; an id missing from the list, like "gone", disappears
    // at the next toggle.
    const QList<Tag> tags{tagOf(u"a"_s, u"A"_s), tagOf(u"b"_s, u"B"_s), tagOf(u"c"_s, u"C"_s)};

    struct Case
    {
        const char *name;
        QStringList selected;
        QString clicked;
        QStringList next;
    };

    const Case cases[] = {
        {"adds in the person's order", {u"c"_s}, u"a"_s, {u"a"_s, u"c"_s}},
        {"drops a selected one", {u"a"_s, u"c"_s}, u"c"_s, {u"a"_s}},
        {"the last one clears", {u"a"_s}, u"a"_s, {}},
        {"deleted ids drop out", {u"gone"_s, u"b"_s}, u"a"_s, {u"a"_s, u"b"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toggledTagFilter(tags, c.selected, c.clicked), c.next);
    }
}

TEST(TagFilterRulesTest, CountsEachKitOncePerTagAndDeletedOnlyAsUntagged)
{
    const QList<Tag> tags{tagOf(u"a"_s, u"A"_s), tagOf(u"b"_s, u"B"_s)};
    // "Twice" repeats its id but adds one to A, and "Both" adds one to A and to B, giving 2 and 1.
    // "Deleted" and "None" have no known tag, so both count as untagged.
    const QList<Project> kits{
        kit(u"Twice"_s, ProjectStatusTypes::Started, {.tags = QStringList{u"a"_s, u"a"_s}}),
        kit(u"Both"_s, ProjectStatusTypes::Started, {.tags = QStringList{u"b"_s, u"a"_s}}),
        kit(u"Deleted"_s, ProjectStatusTypes::Started, {.tags = QStringList{u"gone"_s}}),
        kit(u"None"_s, ProjectStatusTypes::Started, {}),
    };
    const TagKitCounts counts = countKitsByTag(tags, kits);
    EXPECT_EQ(counts.perTag, (QHash<QString, int>{{u"a"_s, 2}, {u"b"_s, 1}}));
    EXPECT_EQ(counts.untagged, 2);
    // Without kits each tag still has an entry of 0. The fallback of -1 tells a zero entry from a
    // missing one.
    EXPECT_EQ(countKitsByTag(tags, {}).perTag.value(u"b"_s, -1), 0);
}

// The sidebar list and the bar over the real bloc, kit list and tag store.
class TagFiltersTest : public KitTagsTest
{
protected:
    void SetUp() override
    {
        KitTagsTest::SetUp();
        m_person = std::make_unique<PersonTags>(m_store.get(), m_flags.get());
        m_scope = std::make_unique<PersonTagsScope>(m_store.get(), m_flags.get());
        m_source = std::make_unique<RepositoryKitListSource>(*m_projects);
        m_bloc = std::make_unique<ProjectsBloc>(*m_source, *m_person, m_preferences);
        // Watching begins before the kits are stored, so they reach the list as changes to the
        // repository rather than as its starting content.
        m_bloc->watchAllStarted();
        // These four kits give the counts used below: A on Owl and Fox, B on none, C on Fox, and
        // two without a known tag, Hen and Elk.
        storedKit(u"Owl"_s, {u"a"_s});
        storedKit(u"Fox"_s, {u"c"_s, u"a"_s});
        storedKit(u"Hen"_s, {u"gone"_s});
        storedKit(u"Elk"_s, {});
    }

    void TearDown() override
    {
        // The bloc is closed and the pending events are run while the source and the person's tags
        // it refers to still exist; then it is destroyed ahead of the source.
        m_bloc->close();
        settle();
        m_bloc.reset();
        m_source.reset();
        m_scope.reset();
        KitTagsTest::TearDown();
    }

    // No applied selections reads as an empty list, so tests needn't tell "no filter yet" from
    // "filter cleared".
    QStringList filterIds() const
    {
        const auto selections = m_bloc->filtersApplied();
        return selections ? selections->tagIds() : QStringList();
    }

    bool untaggedOnly() const
    {
        const auto selections = m_bloc->filtersApplied();
        return selections && selections->isUntaggedOnly();
    }

    FakeListPreferences m_preferences;
    std::unique_ptr<PersonTags> m_person;
    std::unique_ptr<PersonTagsScope> m_scope;
    std::unique_ptr<RepositoryKitListSource> m_source;
    std::unique_ptr<ProjectsBloc> m_bloc;
};

TEST_F(TagFiltersTest, SidebarRowsToggleTheTagFilter)
{
    TagsFilterList list(*m_bloc, *m_source, *m_scope, m_locale);
    ASSERT_EQ(list.tagRows().size(), 3);
    EXPECT_EQ(list.tagRows()[0]->label(), u"A"_s);
    EXPECT_EQ(list.tagRows()[0]->count(), 2);
    EXPECT_EQ(list.tagRows()[1]->count(), 0);
    EXPECT_EQ(list.noTagsRow()->label(), u"No tags"_s);
    EXPECT_EQ(list.noTagsRow()->count(), 2) << "a kit with only a deleted tag has no tags";

    // The signal is emitted directly, so this checks the wiring from row to filter and not the
    // mouse handling. C is chosen before A, yet the filter lists A first.
    Q_EMIT list.tagRows()[2]->clicked();
    EXPECT_THAT(filterIds(), ElementsAre(u"c"_s));
    Q_EMIT list.tagRows()[0]->clicked();
    EXPECT_THAT(filterIds(), ElementsAre(u"a"_s, u"c"_s));
    EXPECT_TRUE(list.tagRows()[0]->isSelected());
    Q_EMIT list.tagRows()[2]->clicked();
    EXPECT_THAT(filterIds(), ElementsAre(u"a"_s));
    Q_EMIT list.tagRows()[0]->clicked();
    EXPECT_THAT(filterIds(), IsEmpty());

    // Tags and "No tags" exclude each other: choosing the latter clears B from the filter and from
    // the row's selected state, and clicking it again lifts the filter.
    Q_EMIT list.tagRows()[1]->clicked();
    Q_EMIT list.noTagsRow()->clicked();
    EXPECT_TRUE(untaggedOnly());
    EXPECT_THAT(filterIds(), IsEmpty()) << "No tags replaces the tags";
    EXPECT_FALSE(list.tagRows()[1]->isSelected());
    EXPECT_TRUE(list.noTagsRow()->isSelected());
    Q_EMIT list.noTagsRow()->clicked();
    EXPECT_FALSE(untaggedOnly());
}

TEST_F(TagFiltersTest, BarShowsTheFilterAndCountsTheList)
{
    DesktopTagFilterBar bar(*m_bloc, *m_scope, m_locale);
    EXPECT_TRUE(bar.isHidden());

    // The deleted id gets no chip. The count of 2 is Owl and Fox: Owl has A without C, so one
    // matching tag is enough, and Hen doesn't come in through "gone".
    m_bloc->changeFilters([](ProjectsFilterSelections &s) {
        s.showKitsWithTags({u"c"_s, u"gone"_s, u"a"_s});
    });
    EXPECT_FALSE(bar.isHidden());
    EXPECT_THAT(bar.chipLabels(), ElementsAre(u"A"_s, u"C"_s));
    EXPECT_EQ(bar.countLabel()->text(), u"2 kits"_s);

    m_bloc->onSearchTextChanged(u"Fox"_s);
    EXPECT_EQ(bar.countLabel()->text(), u"1 kit"_s) << "after search and filters";
    m_bloc->onSearchTextChanged(QString());

    TagChip *first = bar.chips().front();
    // Clicks the middle of the remove area instead of the chip itself. Taking away A leaves just
    // "c", so the deleted id has left the filter too.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->removeRect().center());
    EXPECT_THAT(filterIds(), ElementsAre(u"c"_s));

    m_bloc->changeFilters([](ProjectsFilterSelections &s) { s.showUntaggedKits(true); });
    EXPECT_THAT(bar.chipLabels(), ElementsAre(u"No tags"_s));
    EXPECT_EQ(bar.chips().front()->color(), TagColor::Gray);
    // The chip is fetched anew, since the change of filter has put a different one in the bar.
    // Removing it leaves no filter, and the bar hides again.
    TagChip *none = bar.chips().front();
    QTest::mouseClick(none, Qt::LeftButton, {}, none->removeRect().center());
    EXPECT_FALSE(untaggedOnly());
    EXPECT_TRUE(bar.isHidden());
}

} // namespace
} // namespace dazz::test
