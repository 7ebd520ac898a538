/*
 * Exercises the tag store against a real local database, comparing what the store publishes, what
 * the rows hold and what is queued for upload. The store shows a change before its statement has
 * run, and the watch query later confirms it by reading the table. Checks placed before settle()
 * therefore see the early list, and checks after it see the stored one. Rows brought in by
 * syncTags() play the part of other clients, so they can hold labels and colours that the store
 * itself would not write.
 */
#include <gmock/gmock.h>

#include "log_capture.h"
#include "models/tag_positions.h"
#include "repos/tags_repository_powersync.h"
#include "tags_test_database.h"

using namespace dazz;
using namespace dazz::test;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

namespace {

// The helpers here reach the database without going through m_store, so a test can tell what is
// stored apart from what the store shows.
class TagsRepositoryTest : public TagsDatabaseTest
{
protected:
    // Empty when no row has this id. Callers that dereference the result rely on the row being
    // there.
    std::optional<SqlRow> row(const QString &id)
    {
        SqlParams params{id};
        return runTask(m_db->getOptional(u"SELECT * FROM tags WHERE id = ?"_s, params));
    }

    // Makes later writes of one kind fail: the trigger aborts the statement, which reaches the
    // test as a SqliteError. `event` is pasted into the SQL, so it has to be a trigger keyword
    // such as INSERT. The trigger stays for the rest of the test, so rows the test needs must be
    // stored first.
    void refuseWrites(const QString &event)
    {
        runTask(m_db->execute(u"CREATE TRIGGER refuse BEFORE "_s + event
                              + u" ON tags BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s));
        settle();
    }

    // Tags at these positions, labelled A, B, C … in the given order, stored by sync.
    void syncAt(const std::vector<double> &positions)
    {
        std::vector<ordered_json> rows;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // Index 0 becomes label A with id "id-A", index 1 becomes B, and so on; more than 26
            // positions would run past Z.
            const std::string name(1, char('A' + i));
            rows.push_back({{"id", "id-" + name},
                            {"label", name},
                            {"color", "BLUE"},
                            {"position", positions[i]}});
        }
        syncTags(rows);
        // Leaves the upload queue empty, so a later queued() shows just what the test itself
        // changed.
        clearQueue();
    }
};

TEST_F(TagsRepositoryTest, CreatePublishesBeforeTheInsertAndTheWatchRepublishes)
{
    QList<QList<Tag>> published;
    const auto subscription =
        m_store->tags().listen([&](const QList<Tag> &tags) { published.append(tags); });
    ASSERT_THAT(published, ElementsAre(IsEmpty())); // the current list comes first

    Pending<std::optional<Tag>> pending;
    // track() starts the task and hands control back without pumping the event loop, so the checks
    // that follow see the state at the task's first suspension.
    auto running = track(m_store->createTag(u"  Gift \t ideas "_s, TagColor::Pink), &pending);
    // shown before the statement ran: nothing is stored yet
    ASSERT_THAT(published, SizeIs(2));
    EXPECT_THAT(labelsOf(published[1]), ElementsAre(u"Gift ideas"_s));
    EXPECT_FALSE(pending.done);

    pumpUntil([&] { return pending.done; });
    ASSERT_FALSE(pending.error);
    // Two optionals are unwrapped here: the outer one is the task's result, the inner one is
    // createTag()'s answer, which is empty for a refused label.
    const Tag tag = pending.value->value();
    // The label is trimmed and the inner run of space, tab and space becomes one space.
    EXPECT_EQ(tag.label, u"Gift ideas"_s);
    EXPECT_EQ(tag.color, TagColor::Pink);
    EXPECT_EQ(tag.description, std::nullopt);
    EXPECT_EQ(tag.position, 1.0);
    EXPECT_EQ(tag.id, tag.id.toLower());
    // 36 characters is the length of a UUID written with hyphens and no braces; the comparison
    // above rules out capital letters.
    EXPECT_EQ(tag.id.size(), 36);
    EXPECT_EQ(row(tag.id)->value(u"color"_s), SqlValue(u"PINK"_s));
    EXPECT_TRUE(row(tag.id)->value(u"description"_s).isNull());

    settle();
    ASSERT_THAT(published, SizeIs(3)); // the watch's read of the table
    EXPECT_THAT(published.back(), ElementsAre(tag));
}

TEST_F(TagsRepositoryTest, CreateFindsTheSameLabelAndPlacesNewTagsLast)
{
    const Tag first = created(u"Sale"_s, TagColor::Red);
    EXPECT_EQ(first.position, 1.0);
    // Written behind the store's back, so settle() is needed before the store knows 2.5. A new tag
    // then gets the largest position plus one: 2.5 + 1 = 3.5.
    runTask(m_db->execute(u"UPDATE tags SET position = 2.5 WHERE id = ?"_s, {first.id}));
    settle();

    const auto again = runTask(m_store->createTag(u"  sALE "_s, TagColor::Green));
    // Compared with the store's present copy, because `first` still carries the old position 1.0.
    EXPECT_EQ(again, m_store->tagById(first.id)); // its own colour, no new row
    EXPECT_EQ(again->color, TagColor::Red);
    EXPECT_EQ(created(u"Next"_s).position, 3.5);

    // Both are refused with an empty result and no exception: a label that is blank once trimmed,
    // and one of 41 units.
    for (const QString &invalid : {u"   "_s, QString(41, u'x')}) {
        SCOPED_TRACE(invalid.toStdString());
        EXPECT_EQ(runTask(m_store->createTag(invalid, TagColor::Gray)), std::nullopt);
    }
    settle();
    EXPECT_THAT(labelsOf(m_store->currentTags()), ElementsAre(u"Sale"_s, u"Next"_s));
}

TEST_F(TagsRepositoryTest, NewTagFollowsTheLargestPositionEvenWhenAllAreNegative)
{
    syncAt({-3, -1.5});
    // -1.5 + 1 = -0.5. A search for the largest position that started from 0 would give 1 instead.
    EXPECT_EQ(created(u"Next"_s).position, -0.5);
    EXPECT_THAT(labelsOf(m_store->currentTags()), ElementsAre(u"A"_s, u"B"_s, u"Next"_s));
}

TEST_F(TagsRepositoryTest, UpdateFollowsTheLabelAndNoteRules)
{
    const Tag sale = created(u"Sale"_s);
    const Tag gift = created(u"Gift"_s);
    clearQueue();

    // The cases share one row and run in order, so each starts from what the last accepted one
    // stored. A refused case expects the previous label and note, and the blank note at the end
    // has a 500-unit note to clear.
    struct Case
    {
        const char *what;
        QString label;
        std::optional<QString> note;
        bool accepted;
        QString storedLabel;
        std::optional<QString> storedNote;
    };

    const QString note500(500, u'n');
    const std::vector<Case> cases{
        {"another tag's label in other case", u"GIFT"_s, {}, false, u"Sale"_s, {}},
        {"blank label", u" \t "_s, {}, false, u"Sale"_s, {}},
        {"note of 501 units once trimmed",
         u"Sale"_s,
         u" "_s + note500 + u"n "_s,
         false,
         u"Sale"_s,
         {}},
        {"own label in other case", u"SALE"_s, {}, true, u"SALE"_s, {}},
        {"note of 500 units", u"SALE"_s, u"  "_s + note500 + u"  "_s, true, u"SALE"_s, note500},
        {"note of spaces clears it", u"SALE"_s, u"   "_s, true, u"SALE"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from the store's present tag keeps colour and position as they are, so just the
        // label and the note are put to the test.
        Tag wanted = *m_store->tagById(sale.id);
        wanted.label = c.label;
        wanted.description = c.note;
        EXPECT_EQ(runTask(m_store->updateTag(wanted)), c.accepted);
        settle();
        // Read back from the row, so a refused edit that reached the table would show even if the
        // store's list looked right.
        const auto stored = PowerSyncTagsRepository::tagFromRow(*row(sale.id));
        EXPECT_EQ(stored->label, c.storedLabel);
        EXPECT_EQ(stored->description, c.storedNote);
    }
    EXPECT_EQ(m_store->tagById(gift.id), gift);

    // Drops the entries of the accepted cases. The two calls below differ in their answer, true
    // for an unchanged tag and false for an unknown id, yet neither may queue anything.
    clearQueue();
    EXPECT_TRUE(runTask(m_store->updateTag(*m_store->tagById(sale.id))));
    Tag unknown = sale;
    unknown.id = u"missing"_s;
    EXPECT_FALSE(runTask(m_store->updateTag(unknown)));
    settle();
    EXPECT_THAT(queued(), IsEmpty()); // an update that changes nothing writes nothing
}

TEST_F(TagsRepositoryTest, DeletePublishesFirstAndRemovesTheRow)
{
    const Tag sale = created(u"Sale"_s);
    const Tag gift = created(u"Gift"_s);
    Pending<Done> pending;
    auto running = track(m_store->deleteTag(sale.id), &pending);
    // The event loop has not been pumped yet, so this is the early list; the same check after
    // settle() covers the list read from the table.
    EXPECT_THAT(m_store->currentTags(), ElementsAre(gift));
    pumpUntil([&] { return pending.done; });
    settle();
    EXPECT_FALSE(row(sale.id));
    EXPECT_THAT(m_store->currentTags(), ElementsAre(gift));
}

TEST_F(TagsRepositoryTest, FailedWriteShowsTheStoredListAgain)
{
    const Tag sale = created(u"Sale"_s);
    // Comes after "Sale" is stored, since the trigger would refuse that insert too.
    refuseWrites(u"INSERT"_s);
    LogCapture logs;
    EXPECT_THROW(runTask(m_store->createTag(u"Lost"_s, TagColor::Gray)), SqliteError);
    settle();
    // the phantom tag was never stored, so no watch run would take it away
    EXPECT_THAT(m_store->currentTags(), ElementsAre(sale));
}

TEST_F(TagsRepositoryTest, RowsFromOtherClientsReadWithoutFailing)
{
    LogCapture logs;
    syncTags({
        {{"id", "t1"}, {"label", "Lower"}, {"color", "purple"}, {"position", 2}},
        {{"id", "t2"}, {"label", "No position"}, {"color", "GREEN"}, {"description", ""}},
        {{"id", "t3"}, {"label", "   "}, {"color", "RED"}, {"position", 1}},
        {{"id", "t4"}, {"color", "RED"}, {"position", 3}},
        {{"id", "t5"}, {"label", "Noted"}, {"description", " keep "}, {"position", 1.5}},
    });
    // Rows t3 and t4 have no usable label and are left out, with one error line for each. The rest
    // sort by position: the missing one of t2 counts as 0, then 1.5, then 2.
    const QList<Tag> tags = m_store->currentTags();
    ASSERT_THAT(labelsOf(tags), ElementsAre(u"No position"_s, u"Noted"_s, u"Lower"_s));
    EXPECT_EQ(tags[0].position, 0.0);
    EXPECT_EQ(tags[0].color, TagColor::Green);
    EXPECT_EQ(tags[0].description, std::nullopt);
    // Reading does not trim a note, unlike updateTag(), but an empty note reads as none.
    EXPECT_EQ(tags[1].description, u" keep "_s);
    EXPECT_EQ(tags[1].color, TagColor::Gray);
    EXPECT_EQ(tags[2].color, TagColor::Gray); // "purple" is no stored name
    EXPECT_THAT(logs.lines(LogLevel::Error), SizeIs(2));
    EXPECT_TRUE(logs.lines(LogLevel::Error).front().startsWith(u"Leaving out the tag row "_s));
    EXPECT_TRUE(logs.lines(LogLevel::Error).front().endsWith(u": it has no name"_s));
}

TEST_F(TagsRepositoryTest, SameLabelTwiceBySyncKeepsLookupAndEditsWorking)
{
    // Ids a and b share a label apart from case and have equal positions, and c's label is longer
    // than createTag() accepts. Sync can deliver all of these, so the store has to live with them.
    syncTags({
        {{"id", "b"}, {"label", "Sale"}, {"color", "RED"}, {"position", 1}},
        {{"id", "a"}, {"label", "SALE"}, {"color", "BLUE"}, {"position", 1}},
        {{"id", "c"}, {"label", QString(45, u'l').toStdString()}, {"position", 2}},
    });
    ASSERT_THAT(m_store->currentTags(), SizeIs(3));
    EXPECT_EQ(m_store->tagByLabel(u"sale"_s)->id, u"a"_s); // the first in order (ties by id)
    EXPECT_EQ(runTask(m_store->createTag(u"Sale"_s, TagColor::Green))->id, u"a"_s);

    // either twin can still be recoloured; a rename onto the shared label is refused
    for (const QString &id : {u"a"_s, u"b"_s, u"c"_s}) {
        SCOPED_TRACE(id.toStdString());
        Tag wanted = *m_store->tagById(id);
        wanted.color = TagColor::Yellow;
        // The label goes along unchanged. Checking it again for length or for a twin would block
        // recolouring these tags.
        EXPECT_TRUE(runTask(m_store->updateTag(wanted)));
    }
    Tag rename = *m_store->tagById(u"c"_s);
    rename.label = u"sale"_s;
    EXPECT_FALSE(runTask(m_store->updateTag(rename)));
    settle();
    for (const Tag &tag : m_store->currentTags())
        EXPECT_EQ(tag.color, TagColor::Yellow);
}

TEST_F(TagsRepositoryTest, ReorderWritesOnlyChangedPositionsInOneTransaction)
{
    syncAt({1, 2, 3, 4});
    QList<QList<Tag>> published;
    const auto subscription =
        m_store->tags().listen([&](const QList<Tag> &tags) { published.append(tags); });
    // Counts commits that touch the tags table, so two separate transactions would show as 2.
    int commits = 0;
    const auto commitsSeen = m_db->sql().listenCommits([&](const QSet<QString> &tables) {
        if (tables.contains(u"tags"_s))
            ++commits;
    });
    // listen() has already delivered the current list; dropping it leaves just what the reorder
    // publishes.
    published.clear();

    runTask(m_store->reorderTags({u"id-A"_s, u"id-C"_s, u"id-B"_s, u"id-D"_s}));
    ASSERT_THAT(published, SizeIs(1));
    EXPECT_THAT(labelsOf(published[0]), ElementsAre(u"A"_s, u"C"_s, u"B"_s, u"D"_s));
    settle();
    EXPECT_EQ(commits, 1);
    const auto entries = queued();
    ASSERT_THAT(entries, SizeIs(1));
    EXPECT_EQ(entries[0].op, u"PATCH"_s);
    EXPECT_EQ(entries[0].id, u"id-B"_s);
    // B moves between C at 3 and D at 4 and gets the midpoint 3.5. A, C and D keep their
    // positions, so a single entry with a single field is queued.
    EXPECT_EQ(entries[0].data->dump(), R"({"position":3.5})");
    EXPECT_EQ(m_store->tagById(u"id-B"_s)->position, 3.5);
    EXPECT_THAT(labelsOf(m_store->currentTags()), ElementsAre(u"A"_s, u"C"_s, u"B"_s, u"D"_s));

    published.clear();
    runTask(m_store->reorderTags({u"id-A"_s, u"id-C"_s, u"id-B"_s, u"id-D"_s}));
    settle();
    EXPECT_THAT(published, IsEmpty()); // nothing moved: nothing published or written
    EXPECT_EQ(commits, 1);
}

TEST_F(TagsRepositoryTest, RenumberingReorderRewritesTogether)
{
    // In order these are C 0.5, A 1 and B 1.000001. Putting C between A and B would leave it a gap
    // of a millionth, so the list is renumbered from 1 instead.
    syncAt({1, 1.000001, 0.5});
    runTask(m_store->reorderTags({u"id-A"_s, u"id-C"_s, u"id-B"_s}));
    settle();
    const auto entries = queued();
    // A already stands at 1 and needs no write; C and B are rewritten, with B, the third, ending
    // at 3.0.
    ASSERT_THAT(entries, SizeIs(2));
    EXPECT_EQ(entries[0].id, u"id-C"_s);
    EXPECT_EQ(entries[1].id, u"id-B"_s);
    EXPECT_THAT(labelsOf(m_store->currentTags()), ElementsAre(u"A"_s, u"C"_s, u"B"_s));
    EXPECT_EQ(m_store->tagById(u"id-B"_s)->position, 3.0);
}

TEST_F(TagsRepositoryTest, NothingIsPublishedAfterDispose)
{
    int lists = 0;
    const auto subscription = m_store->tags().listen([&](const QList<Tag> &) { ++lists; });
    m_store->dispose();
    syncTags({{{"id", "t1"}, {"label", "Late"}, {"position", 1}}});
    // After dispose() the store still carries out the write and returns the tag, but listeners
    // hear nothing more.
    EXPECT_EQ(runTask(m_store->createTag(u"After"_s, TagColor::Gray))->label, u"After"_s);
    settle();
    // The one list is the one delivered by listen() itself.
    EXPECT_EQ(lists, 1);
}

} // namespace
