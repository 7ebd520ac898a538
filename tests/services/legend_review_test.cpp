// The review of a scanned legend: matching rows to the colour lists, the user's edits and
// what comes out of it (colours to add, symbols, outcome rows).
#include "services/legend_review.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz {
namespace {

// An empty name becomes an unset one, and all items share one colour value, so tests can tell them
// apart only by id, code and name.
ColorCodeItem item(const QString &id, const QString &code, const QString &name = {})
{
    return {id, code, name.isEmpty() ? std::nullopt : std::optional(name), 0xFF102030};
}

// Builds a scanned row whose current code and originally read code are the same. Without a mark
// the row is matched to the colour lists at once; the mark decides whether it has to wait for the
// user.
LegendRow row(std::optional<QString> code,
              std::optional<LegendRowMark> mark = std::nullopt,
              QList<QString> candidates = {})
{
    LegendRow out;
    out.code = code;
    out.read = code;
    out.mark = mark;
    out.candidates = std::move(candidates);
    return out;
}

// Works on its own copy of the row and leaves the symbol's mark unset, so the symbol is not in
// doubt and counts as it was read.
LegendRow withSymbol(LegendRow in, const QString &character)
{
    in.symbol = LegendSymbol{character, {}, {}, {}};
    return in;
}

// Gives each test fresh colour lists and a short way to build a review from rows. Reviews are
// never changed in place here: each edit returns a review, and the tests compare it with the one
// it came from.
class LegendReviewTest : public testing::Test
{
protected:
    // The kit is given as a set of colour ids, not codes; a row counts as in the kit when its
    // matched colour's id is in that set.
    LegendReviewPtr review(const QList<LegendRow> &rows, const QSet<QString> &kit = {})
    {
        return LegendReview::of(rows, kit, m_lists);
    }

    // Code 310 appears twice in one catalogue and once more among the custom colours, so the tests
    // can see which entry wins. Another catalogue is empty, and the last one holds a code that
    // automatic matching must pass over.
    QList<ColorsCatalogue> m_catalogues{
        {u"Aurora Borealis"_s, {item(u"ab_310"_s, u"AB310"_s)}},
        {u"Fairy Dust"_s, {}},
        {u"DMC"_s,
         {item(u"dmc_310"_s, u"310"_s, u"Black"_s),
          item(u"dmc_311"_s, u"311"_s),
          item(u"dmc_312"_s, u"312"_s, u"Navy"_s),
          item(u"dmc_Blanc"_s, u"Blanc"_s),
          item(u"dmc_dup"_s, u"310"_s)}},
        {u"Diamond Dotz"_s, {item(u"dd_77"_s, u"DD 77"_s)}},
    };
    // The second colour repeats a catalogue code and the third has a code of blanks only, which
    // must not be taken for a match.
    QList<ColorCodeItem> m_custom{item(u"custom_a"_s, u"X12"_s, u"Mine"_s),
                                  item(u"custom_b"_s, u"310"_s),
                                  item(u"custom_c"_s, u"  "_s)};
    // Members are initialised in the order they are declared, so the lists must stay below the
    // catalogues and custom colours they are built from.
    std::shared_ptr<const LegendColorLists> m_lists =
        std::make_shared<const LegendColorLists>(m_catalogues, m_custom);
};

TEST_F(LegendReviewTest, MatchesReadCodesByMarkAndList)
{
    // Codes are compared without regard to blanks or case, so "3 10" finds 310 and "x12" finds
    // X12. An Unknown mark still allows a match, while Check and NotRead hold the row back even
    // though 310 exists.
    const struct
    {
        const char *name;
        LegendRow row;
        std::optional<QString> colorId;
    } cases[] = {
        {"blank and case", row(u" blanc "_s), u"dmc_Blanc"_s},
        {"catalogue beats custom", row(u"310"_s), u"dmc_310"_s},
        {"first of a catalogue wins", row(u"3 10"_s, LegendRowMark::Corrected), u"dmc_310"_s},
        {"unknown finds a custom code", row(u"x12"_s, LegendRowMark::Unknown), u"custom_a"_s},
        {"check stays open", row(u"310"_s, LegendRowMark::Check), std::nullopt},
        {"not read stays open", row(u"310"_s, LegendRowMark::NotRead), std::nullopt},
        {"diamond dotz only when typed", row(u"DD77"_s), std::nullopt},
        {"no code", row(std::nullopt), std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Copied, because the review it comes from is a temporary that may be gone after this
        // statement.
        const auto reviewed = review({c.row})->rows()[0];
        EXPECT_EQ(reviewed.color ? std::optional(reviewed.color->colorId) : std::nullopt,
                  c.colorId);
        // For rows fresh from the scan, having no colour and needing a check are the same thing.
        // After the user settles a row this no longer holds, since it then has both.
        EXPECT_EQ(reviewed.toCheck, !c.colorId);
        EXPECT_TRUE(reviewed.ticked);
    }
    // The code that was not matched when read is found when the user types it.
    EXPECT_EQ(m_lists->colorOfTyped(u"dd 77"_s)->colorId, u"dd_77"_s);
}

TEST_F(LegendReviewTest, GroupsAndCounts)
{
    // Rows 0 and 3 are ready, row 1 is in the kit and row 2 is open, so two colours remain to add,
    // in row order.
    const auto r =
        review({row(u"310"_s), row(u"311"_s), row(u"9999"_s, LegendRowMark::Check), row(u"312"_s)},
               {u"dmc_311"_s});
    EXPECT_EQ(r->ready().size(), 2);
    EXPECT_EQ(r->alreadyInKit().size(), 1);
    EXPECT_EQ(r->toCheck().size(), 1);
    EXPECT_EQ(r->openCount(), 1);
    EXPECT_EQ(r->inKitCount(), 1);
    QList<QString> added;
    for (const auto &reviewRow : r->toAdd())
        added.append(reviewRow.color->colorId);
    EXPECT_THAT(added, ElementsAre(u"dmc_310"_s, u"dmc_312"_s));
}

TEST_F(LegendReviewTest, EditsThatChangeNothingGiveTheSameReview)
{
    // Row 0 is ready, row 1 is already in the kit and row 2 is open. Each edit below is aimed at a
    // row whose state does not allow it, at an index outside the list, or carries a value that
    // means nothing.
    const auto r =
        review({row(u"310"_s), row(u"311"_s), row(u"x"_s, LegendRowMark::Check)}, {u"dmc_311"_s});

    const struct
    {
        const char *name;
        LegendReviewPtr edited;
    } cases[] = {
        {"toggle in kit", r->toggled(1)},
        {"toggle to check", r->toggled(2)},
        {"toggle outside", r->toggled(7)},
        {"settle unknown code", r->settled(2, u"nothing"_s)},
        {"settle a ready row", r->settled(0, u"312"_s)},
        {"reopen a ready row", r->reopened(0)},
        {"reopen an open row", r->reopened(2)},
        {"blank new colour", r->settledWithNewColor(2, {u"  "_s, {}, {}})},
        {"symbol of an open row", r->withSymbol(2, u"X"_s)},
        {"symbol outside", r->withSymbol(7, u"X"_s)},
        {"take away no symbol", r->withSymbol(0, u" "_s)},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An edit without effect must give back a review that compares equal to the old one, so a
        // caller can tell from the comparison whether anything changed.
        EXPECT_EQ(c.edited, r);
    }
    // Settling the open row works once; giving the same code again is no further change.
    const auto settled = r->settled(2, u"312"_s);
    EXPECT_EQ(settled->settled(2, u"312"_s), settled);
}

TEST_F(LegendReviewTest, SettlingPicksTypesOrMakesACustomColour)
{
    // Both candidates are known colours and 311 is in the kit, so a pick can lead either to a
    // colour to add or to one that is already there.
    const auto r =
        review({row(u"31l"_s, LegendRowMark::Check, {u"311"_s, u"312"_s})}, {u"dmc_311"_s});

    // A code that equals a candidate after blanks are dropped counts as Picked, any other known
    // code as Typed. The outcome reports the list's spelling: "DD77" comes out as "DD 77". A new
    // colour whose code is already known resolves to the existing one, and only a code found
    // nowhere becomes Custom, with no colour id yet.
    const struct
    {
        const char *name;
        LegendReviewPtr edited;
        std::optional<QString> colorId;
        std::optional<LegendRowFix> fix;
        bool inKit;
        std::optional<LegendOutcomeRow> outcome;
    } cases[] = {
        {"a candidate",
         r->settled(0, u"312"_s),
         u"dmc_312"_s,
         LegendRowFix::Picked,
         false,
         LegendOutcomeRow{0, u"312"_s, LegendOutcomeHow::Picked}},
        {"a candidate typed with blanks",
         r->settled(0, u" 3 12 "_s),
         u"dmc_312"_s,
         LegendRowFix::Picked,
         false,
         LegendOutcomeRow{0, u"312"_s, LegendOutcomeHow::Picked}},
        {"a candidate in the kit",
         r->settled(0, u"311"_s),
         u"dmc_311"_s,
         LegendRowFix::Picked,
         true,
         LegendOutcomeRow{0, u"311"_s, LegendOutcomeHow::Picked}},
        {"another code",
         r->settled(0, u"blanc"_s),
         u"dmc_Blanc"_s,
         LegendRowFix::Typed,
         false,
         LegendOutcomeRow{0, u"Blanc"_s, LegendOutcomeHow::Typed}},
        {"diamond dotz",
         r->settled(0, u"DD77"_s),
         u"dd_77"_s,
         LegendRowFix::Typed,
         false,
         LegendOutcomeRow{0, u"DD 77"_s, LegendOutcomeHow::Typed}},
        {"new colour of a known code",
         r->settledWithNewColor(0, {u"310"_s, u"n"_s, 1}),
         u"dmc_310"_s,
         LegendRowFix::Typed,
         false,
         LegendOutcomeRow{0, u"310"_s, LegendOutcomeHow::Typed}},
        {"new colour",
         r->settledWithNewColor(0, {u"Q9"_s, {}, {}}),
         std::nullopt,
         LegendRowFix::Custom,
         false,
         LegendOutcomeRow{0, u"Q9"_s, LegendOutcomeHow::Custom}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.edited, r);
        const auto &settled = c.edited->rows()[0];
        // The row keeps its place among those to check after it is settled; whether it still waits
        // is told by isOpen() and openCount().
        EXPECT_TRUE(settled.toCheck);
        EXPECT_EQ(settled.color ? std::optional(settled.color->colorId) : std::nullopt, c.colorId);
        EXPECT_EQ(settled.fix, c.fix);
        EXPECT_EQ(settled.inKit, c.inKit);
        // A colour in the kit is not added again, while a new custom colour counts as one to add
        // although it has no id.
        EXPECT_EQ(c.edited->toAdd().size(), c.inKit ? 0 : 1);
        EXPECT_EQ(c.edited->inKitCount(), c.inKit ? 1 : 0);
        EXPECT_EQ(c.edited->openCount(), 0);
        EXPECT_THAT(c.edited->outcome(), ElementsAre(*c.outcome));
        // Reopening drops the user's answer, so the row is reported as left out with no final
        // code.
        const auto reopened = c.edited->reopened(0);
        EXPECT_TRUE(reopened->rows()[0].isOpen());
        EXPECT_THAT(reopened->outcome(),
                    ElementsAre(LegendOutcomeRow{0, std::nullopt, LegendOutcomeHow::LeftOut}));
    }
    // the original is untouched
    EXPECT_TRUE(r->rows()[0].isOpen());
}

TEST_F(LegendReviewTest, AddsEachColourAndNewCodeOnceByItsFirstRow)
{
    // Rows 0 and 1 share a colour, and rows 2 and 3 are settled with " x13" and "X13 ", which are
    // one code once blanks and case are ignored. Row 4 is in the kit, so only rows 0 and 2 are
    // added. The edits are chained because each works on the review the one before returned.
    const auto r = review({withSymbol(row(u"310"_s), u"A"_s),
                           withSymbol(row(u"310"_s), u"B"_s),
                           withSymbol(row(u"?"_s, LegendRowMark::Check), u"C"_s),
                           withSymbol(row(u"?"_s, LegendRowMark::Check), u"D"_s),
                           withSymbol(row(u"311"_s), u"E"_s)},
                          {u"dmc_311"_s})
                       ->settledWithNewColor(2, {u" x13"_s, {}, {}})
                       ->settledWithNewColor(3, {u"X13 "_s, u"other"_s, {}});
    const auto toAdd = r->toAdd();
    ASSERT_EQ(toAdd.size(), 2);
    EXPECT_EQ(toAdd[0].index, 0);
    EXPECT_EQ(toAdd[1].index, 2);
    // every row that is added or in the kit gives its symbol; merging is the scan's job
    EXPECT_THAT(r->symbols().keys(), ElementsAre(0, 1, 2, 3, 4));
    // The map key is the row's index from 0, but the symbol's own number counts from 1.
    EXPECT_EQ(r->symbols()[0], (KitSymbol{1, u"A"_s, {}, {}}));
}

TEST_F(LegendReviewTest, UntickedReadyRowsAreReportedTickedOnesAreNot)
{
    const auto r = review({row(u"310"_s), row(u"312"_s)});
    // A ready row left ticked needs no report, since the user changed nothing about it.
    EXPECT_THAT(r->outcome(), IsEmpty());
    const auto unticked = r->toggled(1);
    EXPECT_THAT(unticked->outcome(),
                ElementsAre(LegendOutcomeRow{1, std::nullopt, LegendOutcomeHow::Unticked}));
    EXPECT_EQ(unticked->untickedCount(), 1);
    EXPECT_EQ(unticked->toAdd().size(), 1);
    // Ticking the row again wipes its report, so the outcome follows the current state and not the
    // history of edits.
    EXPECT_EQ(unticked->toggled(1)->outcome(), r->outcome());
}

TEST_F(LegendReviewTest, RowSymbolTakesOneForm)
{
    LegendReviewRow reviewed;
    reviewed.index = 0;
    EXPECT_FALSE(reviewed.symbol());
    // All three forms are set at once and then removed one by one: the outline is used first, then
    // the character, and the picture only when nothing else is left.
    reviewed.row.symbol = LegendSymbol{u"A"_s, u"M 1 1"_s, QByteArray("png"), {}};
    EXPECT_EQ(reviewed.symbol(), (KitSymbol{1, {}, u"M 1 1"_s, {}}));
    reviewed.row.symbol->outline.reset();
    EXPECT_EQ(reviewed.symbol(), (KitSymbol{1, u"A"_s, {}, {}}));
    reviewed.row.symbol->character.reset();
    EXPECT_EQ(reviewed.symbol(), (KitSymbol{1, {}, {}, QByteArray("png")}));
}

// A symbol the reader doubts waits for the user: it is not saved as read. The user's symbol
// replaces it, or a blank one takes it away, on any row that has a colour.
TEST_F(LegendReviewTest, SymbolsInDoubtWaitForTheUser)
{
    // The first row has a readable character in doubt and the second only a picture, so neither
    // may give a symbol until the user acts. The third is sure and is the only one in symbols().
    LegendRow doubted = withSymbol(row(u"310"_s), u"B"_s);
    doubted.symbol->mark = LegendSymbolMark::Check;
    LegendRow unread = row(u"311"_s);
    unread.symbol = LegendSymbol{{}, {}, QByteArray("png"), LegendSymbolMark::NotRead};
    const auto r = review({doubted, unread, withSymbol(row(u"312"_s), u"C"_s)});
    EXPECT_TRUE(r->rows()[0].symbolInDoubt());
    EXPECT_FALSE(r->rows()[0].symbol());
    EXPECT_FALSE(r->rows()[1].symbol());
    EXPECT_THAT(r->symbols().keys(), ElementsAre(2));

    // The user's text is trimmed and replaces every form the symbol had, so the row with a picture
    // ends with the character alone. Blank text takes the symbol away.
    const struct
    {
        const char *name;
        int index;
        QString symbol;
        std::optional<KitSymbol> expected;
    } cases[] = {
        {"set over a doubted one", 0, u" ■ "_s, KitSymbol{1, u"■"_s, {}, {}}},
        {"set over a picture", 1, u"A"_s, KitSymbol{2, u"A"_s, {}, {}}},
        {"changed", 2, u"D"_s, KitSymbol{3, u"D"_s, {}, {}}},
        {"taken away", 2, u"  "_s, std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto edited = r->withSymbol(c.index, c.symbol);
        ASSERT_NE(edited, r);
        EXPECT_EQ(edited->rows()[c.index].symbol(), c.expected);
        EXPECT_FALSE(edited->rows()[c.index].symbolInDoubt());
        // Symbol edits are not part of the outcome, which reports only what became of the rows'
        // codes.
        EXPECT_EQ(edited->outcome(), r->outcome());
    }
    EXPECT_EQ(r->withSymbol(2, u"C"_s), r); // the same symbol
}

} // namespace
} // namespace dazz
