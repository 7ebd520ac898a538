/*
 * Checks how few tags get a new position when a list is put in another order. Tags that already
 * rise in the wanted order keep their positions; a moved tag gets a value between its kept
 * neighbours, or a whole step outside the first or last. When a gap would be split too finely,
 * positions are numbered afresh. tagsAt and ids turn number lists and strings of letters into the
 * tags and ids that the tests compare.
 */
#include "models/tag_positions.h"

#include <gmock/gmock.h>

using namespace dazz;
using namespace Qt::StringLiterals;

namespace {

// Tags A, B, C … with the given positions.
QList<Tag> tagsAt(const std::vector<double> &positions)
{
    QList<Tag> tags;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const QString name(QChar(u'A' + int(i)));
        tags.append(Tag{name, name, TagColor::Gray, std::nullopt, positions[i]});
    }
    return tags;
}

QStringList ids(const char *order)
{
    QStringList out;
    // Each character becomes an id of its own, so x gives an id that no tag from tagsAt has.
    for (const char *c = order; *c; ++c)
        out.append(QString::fromLatin1(c, 1));
    return out;
}

TEST(TagPositionsTest, MovesOnlyWhatMustChange)
{
    // In AEDCBF the tags A, E and F stay, and the gap from 5 to 6 is split in four, giving 5.25,
    // 5.5 and 5.75. In ACB the midpoint between 1 and 1.000001 lies only 0.0000005 from either
    // side, so numbering starts again at 1; A already has 1 and isn't listed. Tags left out of the
    // order follow the named ones.
    const struct
    {
        const char *what;
        std::vector<double> positions;
        const char *order;
        TagPositionChanges changes;
    } cases[] = {
        {"last to first", {1, 2, 3, 4}, "DABC", {{u"D"_s, 0}}},
        {"first to last", {1, 2, 3, 4}, "BCDA", {{u"A"_s, 5}}},
        {"earlier candidate wins the tie", {1, 2, 3, 4}, "ACBD", {{u"B"_s, 3.5}}},
        {"too narrow a gap renumbers", {1, 1.000001, 0.5}, "ACB", {{u"C"_s, 2}, {u"B"_s, 3}}},
        {"current order", {1, 2, 3}, "ABC", {}},
        {"empty list", {}, "AB", {}},
        {"unknown and repeated ids", {1, 2, 3}, "CxCA", {{u"C"_s, 0}}},
        {"unnamed tags follow in order", {1, 2, 3, 4}, "D", {{u"D"_s, 0}}},
        {"a stretch before the first kept", {1, 2, 3, 4, 5}, "DEABC", {{u"D"_s, -1}, {u"E"_s, 0}}},
        {"a stretch between two kept",
         {1, 2, 3, 4, 5, 6},
         "AEDCBF",
         {{u"D"_s, 5.25}, {u"C"_s, 5.5}, {u"B"_s, 5.75}}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tagPositionsAfterReorder(tagsAt(c.positions), ids(c.order)), c.changes);
    }
}

TEST(TagPositionsTest, EqualPositionsAreOrderedById)
{
    QList<Tag> tags{{u"b"_s, u"B"_s, TagColor::Gray, std::nullopt, 1},
                    {u"a"_s, u"A"_s, TagColor::Gray, std::nullopt, 1}};
    EXPECT_LT(compareTagsByPosition(tags[1], tags[0]), 0);
    sortTagsByPosition(tags);
    EXPECT_EQ(tags.front().id, u"a"_s);

    // ties never rise, so even the current order separates them, keeping that order
    const auto same = tagPositionsAfterReorder(tags, {u"a"_s, u"b"_s});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0], std::make_pair(u"b"_s, 2.0));
    // b keeps 1 as the first in the wanted order, and a goes one step past it, to 2.
    const auto swapped = tagPositionsAfterReorder(tags, {u"b"_s, u"a"_s});
    ASSERT_EQ(swapped.size(), 1u); // equal positions do not rise: one of them moves
    EXPECT_EQ(swapped[0], std::make_pair(u"a"_s, 2.0));
}

TEST(TagPositionsTest, AStepOfExactlyTheSmallestGapIsUsed)
{
    // C moved between A at 0 and B at 2e-6: the step is exactly 1e-6
    const auto tags = tagsAt({0, 0.000002, -5});
    const auto changes = tagPositionsAfterReorder(tags, ids("ACB"));
    // A single change shows that nothing was renumbered: that would have moved A and B as well.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, u"C"_s);
    EXPECT_DOUBLE_EQ(changes[0].second, 0.000001);
}

} // namespace
