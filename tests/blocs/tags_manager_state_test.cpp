/*
 * Drives TagsManagerState through its inputs and picker and checks what it hands to its callbacks.
 * The callbacks append to the fixture's lists, so a test acts on the state and then compares those
 * lists. They capture the fixture and read gate and yes when called, not when inputs() runs, which
 * lets a test change the answer between two calls. Coroutines that can finish at once go through
 * runTask; a creation that must stay half done is tracked and pumped after its gate opens.
 */
#include "blocs/tags_manager_state.h"

#include <gmock/gmock.h>

#include "run_task.h"
#include "sync_test_support.h"

using namespace dazz;
using namespace dazz::test;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

Tag managedTag(const QString &id, const QString &label)
{
    return Tag{id, label, TagColor::Gray, std::nullopt, 0};
}

QStringList idsOf(const QList<Tag> &tags)
{
    QStringList ids;
    for (const Tag &t : tags)
        ids.append(t.id);
    return ids;
}

// Records what the manager passes on; creating waits at a gate when one is set.
class TagsManagerStateTest : public testing::Test
{
protected:
    // The result is taken by value, so the coroutine frame owns the tag while it waits. The gate
    // is only pointed to and must outlive the wait; with a null gate nothing suspends here.
    static QCoro::Task<std::optional<Tag>> createAfter(Gate *gate, std::optional<Tag> result)
    {
        if (gate)
            co_await gate->wait();
        co_return result;
    }

    static QCoro::Task<bool> answer(bool yes) { co_return yes; }

    TagsManagerInputs inputs()
    {
        TagsManagerInputs in;
        in.tags = m_tags;
        // Only tag a is on the kit, so deleting a changes the kit's list and deleting b does not.
        in.selected = {m_tags[0]};
        in.onChanged = [this](const QList<Tag> &tags) { changes.append(idsOf(tags)); };
        in.onCreate = [this](QString label, TagColor color) {
            // Recorded before the wait, so a creation held at the gate is already visible to the
            // test.
            createdLabels.append(label);
            return createAfter(gate, Tag{u"new"_s, label, color, std::nullopt, 9});
        };
        in.onReorder = [this](const QList<Tag> &tags) { reorders.append(idsOf(tags)); };
        in.onUpdate = [this](const Tag &t) { updates.append(t); };
        in.onDelete = [this](const Tag &t) { deletes.append(t.id); };
        // Tag a alone has a count. With the map present, a tag missing from it reads as 0 kits;
        // with no map at all the count is unknown.
        in.kitCounts = QHash<QString, int>{{u"a"_s, 3}};
        in.confirmDelete = [this](Tag t, std::optional<int> count) {
            asked.append({t.label, count});
            return answer(yes);
        };
        return in;
    }

    QList<Tag> m_tags{
        managedTag(u"a"_s, u"Sale"_s), managedTag(u"b"_s, u"Gift"_s), managedTag(u"c"_s, u"Red"_s)};
    QList<QStringList> changes;
    QStringList createdLabels;
    QList<QStringList> reorders;
    QList<Tag> updates;
    QStringList deletes;
    QList<std::pair<QString, std::optional<int>>> asked;
    bool yes = false;
    Gate *gate = nullptr;
};

TEST_F(TagsManagerStateTest, DeletingAskedOnlyForATagOnKits)
{
    TagsManagerState state(inputs());
    // yes is still false: the question is asked with the count 3, and the refusal leaves all three
    // tags in place.
    EXPECT_FALSE(runTask(state.deleteTag(m_tags[0])));
    EXPECT_THAT(asked, ElementsAre(std::pair{u"Sale"_s, std::optional<int>(3)}));
    EXPECT_THAT(deletes, IsEmpty());
    EXPECT_THAT(state.picker().availableTags(), testing::SizeIs(3));

    yes = true;
    EXPECT_TRUE(runTask(state.deleteTag(m_tags[0])));
    EXPECT_THAT(deletes, ElementsAre(u"a"_s));
    EXPECT_THAT(changes, ElementsAre(QStringList{})); // the kit loses the tag at once

    asked.clear();
    changes.clear();
    EXPECT_TRUE(runTask(state.deleteTag(m_tags[1]))); // on no kit: no question
    EXPECT_THAT(asked, IsEmpty());
    EXPECT_THAT(changes, IsEmpty()); // it was not on this kit
}

TEST_F(TagsManagerStateTest, DeletingTheOpenTagDropsItsEdits)
{
    TagsManagerState state(inputs());
    state.openTag(m_tags[1]);
    state.setNameText(u"Gifts"_s);
    // Tag b is on no kit, so this succeeds without a question even though yes is false.
    EXPECT_TRUE(runTask(state.deleteTag(m_tags[1])));
    EXPECT_EQ(state.openTagId(), std::nullopt);
    // Deleting already cleared the open tag, so closing has nothing to save and the typed "Gifts"
    // is not sent as an update.
    state.closeTag();
    EXPECT_THAT(updates, IsEmpty());
}

TEST_F(TagsManagerStateTest, OneCreationAtATimeAndTheNewTagGoesOnTheKit)
{
    // Declared before the state and the tracked task, so it is destroyed after both.
    Gate waiting;
    gate = &waiting;
    TagsManagerState state(inputs());
    Pending<bool> first;
    auto running = track(state.create(u"Framed"_s, TagColor::Blue), &first);
    EXPECT_TRUE(state.isCreating());
    // The first creation still waits at the gate, so this one is refused before onCreate is called
    // and "Other" is not recorded.
    EXPECT_FALSE(runTask(state.create(u"Other"_s, TagColor::Red)));
    EXPECT_THAT(createdLabels, ElementsAre(u"Framed"_s));

    waiting.open();
    pumpUntil([&] { return first.done; });
    EXPECT_TRUE(*first.value);
    EXPECT_FALSE(state.isCreating());
    EXPECT_THAT(changes, ElementsAre(QStringList{u"a"_s, u"new"_s}));
    EXPECT_TRUE(state.picker().tagById(u"new"_s));
}

TEST_F(TagsManagerStateTest, EditsArePassedOnOnlyWhenTheyChangeSomething)
{
    {
        TagsManagerState state(inputs());
        state.openTag(m_tags[1]);
        EXPECT_EQ(state.nameText(), u"Gift"_s);
        // It differs from tag a's "Sale" only in case, so labels are compared without regard to
        // case. The note below is still saved, trimmed.
        state.setNameText(u"sale"_s); // another tag's label: kept out
        state.setNoteText(u" wrapped "_s);
        state.closeTag();
        ASSERT_THAT(updates, testing::SizeIs(1));
        EXPECT_EQ(updates[0].label, u"Gift"_s);
        EXPECT_EQ(updates[0].description, u"wrapped"_s);

        state.recolour(m_tags[2], TagColor::Red);
        // Read again from the picker because m_tags[2] still holds the old gray. The colour is
        // already red, so the count stays at 2: one update for the note, one for the first
        // recolouring.
        state.recolour(*state.picker().tagById(u"c"_s), TagColor::Red); // no change
        EXPECT_EQ(updates.size(), 2);

        state.reorder(2, 0);
        // Moving a tag onto its own place reports nothing.
        state.reorder(1, 1);
        EXPECT_THAT(reorders, ElementsAre(QStringList{u"c"_s, u"a"_s, u"b"_s}));

        state.openTag(*state.picker().tagById(u"a"_s));
        state.setNameText(u"Big sale"_s);
    } // closing with a tag open saves it
    ASSERT_EQ(updates.size(), 3);
    EXPECT_EQ(updates.back().label, u"Big sale"_s);
}

TEST_F(TagsManagerStateTest, NewListsReplaceThePickersLocalChanges)
{
    TagsManagerState state(inputs());
    state.toggle(m_tags[1]);
    EXPECT_THAT(changes, ElementsAre(QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(state.kitsWith(m_tags[1]), 0);

    TagsManagerInputs next = inputs();
    next.kitCounts.reset();
    next.onCreate = {};
    // Equal tags and selection leave the toggled b selected, while the missing counts and the
    // missing onCreate take effect at once.
    state.setInputs(std::move(next)); // same lists as before: the picker keeps its state
    EXPECT_EQ(idsOf(state.picker().selectedTags()), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(state.kitsWith(m_tags[1]), std::nullopt);
    EXPECT_FALSE(state.canCreate());
    EXPECT_FALSE(runTask(state.create(u"X"_s, TagColor::Gray)));

    TagsManagerInputs stored = inputs();
    // This selection differs from the one given before, so it wins over the local toggle: b goes
    // and c comes.
    stored.selected = {m_tags[0], m_tags[2]};
    state.setInputs(std::move(stored));
    EXPECT_EQ(idsOf(state.picker().selectedTags()), (QStringList{u"a"_s, u"c"_s}));
    EXPECT_EQ(tagDangerColor(true), 0xFFFF8A80u);
}

} // namespace
