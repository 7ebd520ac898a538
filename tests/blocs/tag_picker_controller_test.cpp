/*
 * Checks how the tag picker filters, offers a colour, tracks the selection, reorders and edits,
 * starting from three tags of which two are selected. The fixture counts the changed signal, so
 * the tests see both what a call returns and whether listeners were told. Calls that may have
 * nothing to do return an optional, empty when the request is refused or changes nothing.
 */
#include "blocs/tag_picker_controller.h"

#include <gmock/gmock.h>

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

Tag tag(const QString &id, const QString &label, TagColor color = TagColor::Gray)
{
    return Tag{id, label, color, std::nullopt, 0};
}

class TagPickerControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&m_picker, &TagPickerController::changed, [this] { ++m_notices; });
        // The selection is given as c, a, against the order of the list, so a test can tell which
        // of the two orders the picker keeps.
        m_picker.setTags(m_tags, {m_tags[2], m_tags[0]});
        // Notices sent while loading are dropped, so each test counts from zero.
        m_notices = 0;
    }

    QStringList labels(const QList<Tag> &tags) const
    {
        QStringList out;
        for (const Tag &t : tags)
            out.append(t.label);
        return out;
    }

    QList<Tag> m_tags{tag(u"a"_s, u"To destash"_s),
                      tag(u"b"_s, u"Gift"_s, TagColor::Yellow),
                      tag(u"c"_s, u"Sale"_s)};
    TagPickerController m_picker{7, nullptr};
    int m_notices = 0;
};

TEST_F(TagPickerControllerTest, QueryFiltersByNormalisedNeedle)
{
    EXPECT_FALSE(m_picker.isFiltering());
    // Outer blanks go, inner runs of blanks become one space and case is ignored, so this looks
    // for "to dest", which "To destash" contains.
    m_picker.setQuery(u"  TO  \t DEST "_s);
    EXPECT_EQ(m_notices, 1);
    m_picker.setQuery(u"  TO  \t DEST "_s);
    EXPECT_EQ(m_notices, 1); // the same text tells nobody
    EXPECT_THAT(labels(m_picker.matchingTags()), ElementsAre(u"To destash"_s));
    EXPECT_FALSE(m_picker.canReorder());

    // A query of blanks alone is no filter: all three tags match and reordering is allowed again.
    m_picker.setQuery(u"   "_s);
    EXPECT_THAT(m_picker.matchingTags(), testing::SizeIs(3));
    EXPECT_TRUE(m_picker.canReorder());

    m_picker.setQuery(u"gIFT "_s);
    EXPECT_EQ(m_picker.labelToCreate(), std::nullopt); // names an existing tag
    m_picker.setQuery(u" Gift  ideas"_s);
    EXPECT_EQ(m_picker.labelToCreate(), u"Gift ideas"_s);
    // A label of 41 characters is too long to be offered.
    m_picker.setQuery(QString(41, u'x'));
    EXPECT_EQ(m_picker.labelToCreate(), std::nullopt);
}

TEST_F(TagPickerControllerTest, OffersOneOfTheLeastUsedColoursUntilItIsUsed)
{
    const TagColor offered = m_picker.colorToCreate();
    // Gray is used twice and yellow once, so neither can be among the least used while other
    // colours are unused.
    EXPECT_NE(offered, TagColor::Gray);
    EXPECT_NE(offered, TagColor::Yellow);
    // Several colours tie for least used, so a pick made afresh on each call would very likely
    // show within 20 calls.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(m_picker.colorToCreate(), offered);

    m_picker.addCreated(tag(u"d"_s, u"New"_s, offered));
    // The offered colour now has one use, so the unused ones come before it.
    EXPECT_NE(m_picker.colorToCreate(), offered);

    m_picker.setColorToCreate(TagColor::Gray);
    // A colour chosen by hand overrides the count, even when it is the most used one.
    EXPECT_EQ(m_picker.colorToCreate(), TagColor::Gray);
    const int notices = m_notices;
    m_picker.setColorToCreate(TagColor::Gray);
    EXPECT_EQ(m_notices, notices);
}

TEST_F(TagPickerControllerTest, SelectionFollowsToggleCreateAndRemove)
{
    EXPECT_THAT(labels(m_picker.selectedTags()), ElementsAre(u"Sale"_s, u"To destash"_s));
    EXPECT_EQ(m_picker.stateOf(m_tags[1]), TagPickState::OnNone);
    const auto before = m_picker.selectedTags();
    m_picker.toggle(m_tags[1]);
    EXPECT_EQ(m_picker.stateOf(m_tags[1]), TagPickState::OnAll);
    EXPECT_EQ(m_picker.toggle(m_tags[1]), before);

    const int notices = m_notices;
    // A tag that is not in the list cannot be selected, and nobody is notified.
    EXPECT_EQ(m_picker.toggle(tag(u"x"_s, u"Unknown"_s)), before);
    EXPECT_EQ(m_notices, notices);

    m_picker.setQuery(u"New"_s);
    m_picker.setColorToCreate(TagColor::Red);
    const auto selection = m_picker.addCreated(tag(u"d"_s, u"New"_s));
    EXPECT_THAT(labels(selection), ElementsAre(u"Sale"_s, u"To destash"_s, u"New"_s));
    EXPECT_TRUE(m_picker.query().isEmpty());
    EXPECT_NE(m_picker.colorToCreate(), TagColor::Red); // the choice was cleared

    // The tag itself is removed all the same, as the list of available tags below shows; the empty
    // result only says that the selection did not change.
    EXPECT_EQ(m_picker.remove(u"b"_s), std::nullopt); // not selected
    EXPECT_THAT(labels(*m_picker.remove(u"c"_s)), ElementsAre(u"To destash"_s, u"New"_s));
    EXPECT_THAT(labels(m_picker.availableTags()), ElementsAre(u"To destash"_s, u"New"_s));
}

TEST_F(TagPickerControllerTest, MoveTakesTheIndexAfterTheMove)
{
    // The target counts positions in the finished list: moving 0 to 2 among three tags puts "To
    // destash" last, with no correction for the gap it leaves.
    EXPECT_THAT(labels(*m_picker.move(0, 2)), ElementsAre(u"Gift"_s, u"Sale"_s, u"To destash"_s));
    EXPECT_EQ(m_notices, 1);
    EXPECT_THAT(labels(*m_picker.move(2, 0)), ElementsAre(u"To destash"_s, u"Gift"_s, u"Sale"_s));
    // Refused in turn: no movement, an index below zero, and a target equal to the size of the
    // list.
    for (const auto &[from, to] : {std::pair{1, 1}, std::pair{-1, 0}, std::pair{0, 3}}) {
        EXPECT_EQ(m_picker.move(from, to), std::nullopt);
    }
    EXPECT_EQ(m_notices, 2);
}

TEST_F(TagPickerControllerTest, ChangeKeepsWhatTheRulesRefuse)
{
    // another tag's label is kept out, the colour and note of the same call still apply
    const auto changed = m_picker.change(u"c"_s, u"GIFT"_s, TagColor::Blue, u"  front room "_s);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->label, u"Sale"_s);
    EXPECT_EQ(changed->color, TagColor::Blue);
    EXPECT_EQ(changed->description, u"front room"_s);
    EXPECT_EQ(m_picker.tagById(u"c"_s), changed);

    EXPECT_EQ(m_picker.change(u"c"_s, u"Sale"_s, TagColor::Blue, u"front room"_s), std::nullopt);
    // The blank label and the 501-character note are both refused, which leaves nothing to change.
    EXPECT_EQ(m_picker.change(u"c"_s, u"  "_s, std::nullopt, QString(501, u'n')), std::nullopt);
    // An empty note removes the description.
    EXPECT_EQ(m_picker.change(u"c"_s, std::nullopt, std::nullopt, u""_s)->description,
              std::nullopt);
    EXPECT_EQ(m_picker.change(u"c"_s, u"  Big   sale"_s)->label, u"Big sale"_s);
    EXPECT_EQ(m_picker.change(u"missing"_s, u"Any"_s), std::nullopt);

    // The second argument names the tag being edited, whose own label does not count: "GIFT" is
    // taken for c but free for b.
    EXPECT_TRUE(m_picker.isLabelTaken(u" gift"_s, u"c"_s));
    EXPECT_FALSE(m_picker.isLabelTaken(u"GIFT"_s, u"b"_s));
    EXPECT_FALSE(m_picker.isLabelTaken(u"   "_s, u"c"_s));
}

TEST_F(TagPickerControllerTest, SameLabelTwiceBySyncDoesNotBreakThePicker)
{
    const QList<Tag> twins{tag(u"a"_s, u"Sale"_s), tag(u"b"_s, u"SALE"_s, TagColor::Red)};
    // The second selected tag is not in the list and must be dropped from the selection.
    m_picker.setTags(twins, {twins[1], tag(u"gone"_s, u"Gone"_s)});
    EXPECT_THAT(labels(m_picker.selectedTags()), ElementsAre(u"SALE"_s));
    m_picker.setQuery(u"sale"_s);
    EXPECT_THAT(m_picker.matchingTags(), testing::SizeIs(2));
    EXPECT_EQ(m_picker.labelToCreate(), std::nullopt);
    // Keeping its own label is no conflict for b, although a has the same one in another case, so
    // the colour still changes.
    EXPECT_EQ(m_picker.change(u"b"_s, u"SALE"_s, TagColor::Green)->color, TagColor::Green);
    // Tags are told apart by id, so both twins can be selected together.
    EXPECT_THAT(labels(m_picker.toggle(twins[0])), ElementsAre(u"SALE"_s, u"Sale"_s));
}

} // namespace
