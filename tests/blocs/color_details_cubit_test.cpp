// One colour's stock as an editable text over the real local database: the steps, what is
// written when, and what replaces the text.
#include "blocs/color_details_cubit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "colors_tab_fixture.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Holds one cubit at a time, built on the stores of the base fixture. A test opens a colour, edits
// its text or the stores, and compares the shown text with the stored value.
class ColorDetailsCubitTest : public test::ColorsTabFixture
{
protected:
    // The cubit works on the base fixture's stores, so it is closed and destroyed before the base
    // tears down.
    void TearDown() override
    {
        if (m_cubit)
            m_cubit->close();
        m_cubit.reset();
        ColorsTabFixture::TearDown();
    }

    // Opening again destroys the former cubit, so a reference from an earlier call must not be
    // used after that. The colour has to exist, as the lookup's result is used directly.
    ColorDetailsCubit &open(const QString &colorId, DrillType type = DrillType::Round)
    {
        // The id itself tells whether the colour is a custom one, and so where to look it up.
        std::optional<ColorCodeItem> color = isColorIdForCustomColor(colorId)
                                                 ? m_custom->colorById(colorId)
                                                 : m_colorCodes.colorById(colorId);
        m_cubit =
            std::make_unique<ColorDetailsCubit>(*color, *m_custom, type, *m_stock, *m_projects);
        return *m_cubit;
    }

    QString text() const { return m_cubit->state().textBagsInStock; }

    // Writes the pending text and lets the write finish.
    void persist()
    {
        m_cubit->persistAllChangesIfNeeded();
        settle();
    }

    std::unique_ptr<ColorDetailsCubit> m_cubit;
};

TEST_F(ColorDetailsCubitTest, AColourWithoutStockShowsZeroAndGetsARowWhenWritten)
{
    ColorDetailsCubit &cubit = open(u"310"_s);
    EXPECT_EQ(text(), u"0"_s);
    // The 0 on show is only a default; opening a colour creates no record.
    EXPECT_FALSE(m_stock->getStockRecordOrNull(u"310"_s).has_value());
    persist();
    EXPECT_EQ(stored(u"310"_s, DrillType::Round), 0) << "a 0 row for the drill type shown";
    const int rows = int(m_stock->stockRecords().size());
    cubit.persistAllChangesIfNeeded();
    settle();
    EXPECT_EQ(int(m_stock->stockRecords().size()), rows) << "an equal value writes nothing";
}

TEST_F(ColorDetailsCubitTest, StepsByHalfABagAndStopsAtZero)
{
    struct Case
    {
        QString typed;
        bool up;
        QString shown;
    };

    // A step is 0.5 from the typed value, not from the stored one: with 4 in stock, 2.5 goes up to
    // 3. A comma counts as a decimal point, so 1,5 is 1.5 and goes up to 2. Whole results are
    // shown without decimals.
    const Case cases[] = {
        {u"2.5"_s, true, u"3"_s},
        {u"1"_s, false, u"0.5"_s},
        {u"0.5"_s, false, u"0"_s},
        {u"0.3"_s, false, u"0"_s}, // under half a bag: down to 0, not below
        {u"0"_s, false, u"0"_s},
        {u"abc"_s, true, u"0.5"_s}, // unreadable counts as 0
        {u"1,5"_s, true, u"2"_s},
    };
    setStock({{u"310"_s, DrillType::Round, 4}});
    ColorDetailsCubit &cubit = open(u"310"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        cubit.onStockTextEdited(c.typed);
        if (c.up)
            cubit.onIncrementStock();
        else
            cubit.onDecrementStock();
        EXPECT_EQ(text(), c.shown);
        persist();
        EXPECT_EQ(stored(u"310"_s, DrillType::Round), c.shown.toDouble());
        EXPECT_EQ(text(), c.shown) << "the stored value comes back the same";
    }
}

TEST_F(ColorDetailsCubitTest, WritesOnlyANumber)
{
    setStock({{u"310"_s, DrillType::Round, 4}});
    ColorDetailsCubit &cubit = open(u"310"_s);
    cubit.onStockTextEdited(u"1,5"_s);
    persist();
    EXPECT_EQ(stored(u"310"_s, DrillType::Round), 1.5);
    EXPECT_EQ(text(), u"1.5"_s) << "the stored value replaces the typed comma";

    // Not a number, so nothing is written and 1.5 stays stored. The steps differ here: they take
    // unreadable text as 0.
    cubit.onStockTextEdited(u"1.2.3"_s);
    persist();
    EXPECT_EQ(stored(u"310"_s, DrillType::Round), 1.5);
    EXPECT_EQ(text(), u"1.2.3"_s) << "kept until the next stock change";
}

TEST_F(ColorDetailsCubitTest, ANewRowKeepsTheTypedValueAnExistingOneIsRounded)
{
    ColorDetailsCubit &fresh = open(u"310"_s);
    fresh.onStockTextEdited(u"1.26"_s);
    persist();
    EXPECT_EQ(stored(u"310"_s, DrillType::Round), 1.26);

    setStock({{u"321"_s, DrillType::Round, 1}});
    ColorDetailsCubit &existing = open(u"321"_s);
    existing.onStockTextEdited(u"1.26"_s);
    persist();
    // Updating a row rounds to one decimal, so 1.26 becomes 1.3, while the new row above kept
    // 1.26.
    EXPECT_EQ(stored(u"321"_s, DrillType::Round), 1.3);
}

TEST_F(ColorDetailsCubitTest, AStockChangeReplacesTypedTextOnlyWithARecord)
{
    setStock({{u"310"_s, DrillType::Round, 2}});
    ColorDetailsCubit &cubit = open(u"310"_s);
    cubit.onStockTextEdited(u"7"_s);
    setStock({{u"321"_s, DrillType::Round, 1}}); // another colour's change
    // A change of any colour makes the cubit show its own record again, which still says 2, so the
    // unsaved 7 is lost.
    EXPECT_EQ(text(), u"2"_s);

    ColorDetailsCubit &unstocked = open(u"3865"_s);
    unstocked.onStockTextEdited(u"7"_s);
    setStock({{u"321"_s, DrillType::Round, 3}});
    EXPECT_EQ(text(), u"7"_s) << "no record of its own: nothing to show instead";
}

TEST_F(ColorDetailsCubitTest, ListsTheKitsOfItsDrillTypeOncePerEntry)
{
    storeKit(DrillType::Round, {u"310"_s, u"310"_s}, false, 2, u"Twice"_s);
    storeKit(DrillType::Square, {u"310"_s}, false, 1, u"Square"_s);
    storeKit(DrillType::Round, {u"310"_s}, true, 1, u"Wish"_s);
    ColorDetailsCubit &cubit = open(u"310"_s);
    QStringList names;
    for (const Project &kit : cubit.state().projects)
        names.append(kit.projectName().value_or(QString()));
    // "Twice" has the colour in two entries and is listed for each. "Square" has the other drill
    // type and is left out, while the flag that sets "Wish" apart does not exclude it.
    EXPECT_EQ(names, (QStringList{u"Twice"_s, u"Twice"_s, u"Wish"_s}));

    storeKit(DrillType::Round, {u"310"_s}, false, 1, u"Later"_s);
    // Three entries from before and one from the new kit, without opening the cubit again.
    EXPECT_EQ(cubit.state().projects.size(), 4) << "the collection is followed";
}

TEST_F(ColorDetailsCubitTest, FollowsEditsOfItsCustomColour)
{
    const ColorCodeItem mine = m_custom->addNewCustomColor(0xFF112233u, u"M1"_s, u"Mine"_s);
    // open finds the colour by its id, so the addition is settled first.
    settle();
    ColorDetailsCubit &cubit = open(mine.colorId);
    // The id stays the same while colour, code and name change. No settle follows, so the state
    // has to be up to date when this call returns.
    m_custom->updateCustomColor(0xFF445566u, u"M2"_s, mine.colorId, u"Ours"_s);
    EXPECT_EQ(cubit.state().colorCodeItem.colorName, u"Ours"_s);
    EXPECT_EQ(cubit.state().colorCodeItem.colorCode, u"M2"_s);
    EXPECT_EQ(cubit.state().colorCodeItem.color, 0xFF445566u);
}

TEST_F(ColorDetailsCubitTest, ClosedWritesNothing)
{
    ColorDetailsCubit &cubit = open(u"310"_s);
    cubit.onStockTextEdited(u"3"_s);
    // persist still calls the closed cubit, which must then do nothing. The colour had no record,
    // so a write would show as a new one. TearDown closes the cubit a second time, which has to be
    // harmless too.
    cubit.close();
    persist();
    EXPECT_FALSE(m_stock->getStockRecordOrNull(u"310"_s).has_value());
    // The state stays readable after closing and keeps the unsaved 3.
    EXPECT_EQ(describe(cubit.state()),
              u"ColorDetailsState(drillTypeValue: DrillType.Round, textBagsInStock: 3, "
              u"projects: 0 kits, colorCodeItem: 310)"_s);
}

} // namespace
} // namespace dazz
