// The colours tab's state over the real local database: which drill type it shows, what the
// stock filter and the search keep, the order of the cells and the open sections.
#include "blocs/colors_tab_bloc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "colors_tab_fixture.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz {
namespace {

QStringList sectionNames(const ColorSections &sections)
{
    QStringList names;
    for (const SectionWithColors &section : sections)
        names.append(section.name);
    return names;
}

QStringList codesOf(const SectionWithColors &section)
{
    QStringList codes;
    for (const ColorCellData &cell : section.cells)
        codes.append(cell.colorCodeItem.colorCode.value_or(cell.colorCodeItem.colorId));
    return codes;
}

// Returns a pointer into the list it was given, or null when the section is missing. It holds good
// only until that list changes, so look the section up again after a rebuild.
const SectionWithColors *sectionNamed(const ColorSections &sections, const QString &name)
{
    for (const SectionWithColors &section : sections) {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

class ColorsTabBlocTest : public test::ColorsTabFixture
{
protected:
    void TearDown() override
    {
        // The bloc is disposed before the base class takes down what it listens to. A test may
        // have called dispose() already, so it has to stand a second call.
        if (m_bloc)
            m_bloc->dispose();
        m_bloc.reset();
        ColorsTabFixture::TearDown();
    }

    // Stands for a fresh start of the tab: the old bloc is disposed and a new one is built over
    // the same repositories and preferences, so a stored choice carries over. References returned
    // by an earlier call dangle afterwards.
    ColorsTabBloc &makeBloc()
    {
        if (m_bloc)
            m_bloc->dispose();
        m_bloc = std::make_unique<ColorsTabBloc>(
            *m_custom, *m_stock, *m_projects, m_colorCodes, m_preferences);
        m_bloc->watchAll();
        return *m_bloc;
    }

    const ColorSections &sections() const { return m_bloc->latestSections(); }

    // Stock records of `count` colours holding one bag of `type`.
    void stockColors(const QString &prefix, int count, DrillType type)
    {
        QList<StockTotal> totals;
        for (int i = 0; i < count; ++i)
            totals.append(StockTotal{prefix + QString::number(i), type, 1});
        setStock(totals);
    }

    std::unique_ptr<ColorsTabBloc> m_bloc;
};

TEST_F(ColorsTabBlocTest, FollowsMostStockedThenMostKitsWithoutAStoredChoice)
{
    struct Case
    {
        const char *name;
        int squareKits;
        int roundKits;
        int squareWishes;
        DrillType expected;
    };

    const Case cases[] = {
        {"nothing at all", 0, 0, 0, DrillType::Round},
        {"equal stock, more Round kits", 3, 5, 0, DrillType::Round},
        {"equal stock, more Square kits", 6, 5, 0, DrillType::Square},
        {"wishlist kits do not count", 0, 5, 6, DrillType::Round},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the kits and stock of the previous case are cleared
        // first. After the first case, the previous bloc is still running at this point.
        exec(u"DELETE FROM projects"_s);
        exec(u"DELETE FROM drillsStock"_s);
        settle();
        // Of the four cases this leaves out just the first, which expects Round with no Round
        // kits. The others get twelve colours of one bag each in both types, a tie that the kits
        // must settle.
        if (c.expected != DrillType::Round || c.roundKits > 0) {
            stockColors(u"sq"_s, 12, DrillType::Square);
            stockColors(u"rd"_s, 12, DrillType::Round);
        }
        for (int i = 0; i < c.squareKits; ++i)
            storeKit(DrillType::Square, {});
        for (int i = 0; i < c.roundKits; ++i)
            storeKit(DrillType::Round, {});
        // Counted like other kits, the six Square wishes would beat the five Round kits.
        for (int i = 0; i < c.squareWishes; ++i)
            storeKit(DrillType::Square, {}, true);
        // a fresh instance settles from the data, and a running one follows it
        EXPECT_EQ(makeBloc().selectedDrillType(), c.expected);
        EXPECT_FALSE(m_bloc->isDrillTypeChosen());
    }
    EXPECT_THAT(m_store.writtenKeys(), IsEmpty()) << "following the data never stores it";
}

TEST_F(ColorsTabBlocTest, AnUnchosenDrillTypeFollowsLaterStock)
{
    ColorsTabBloc &bloc = makeBloc();
    QList<DrillType> published;
    // The listener gets the current Round at once, which is why the list below starts with it.
    const Subscription types = bloc.selectedDrillTypeStream().listen(
        [&](const DrillType &type) { published.append(type); });
    stockColors(u"cs"_s, 2, DrillType::CrystalSquare);
    EXPECT_EQ(bloc.selectedDrillType(), DrillType::CrystalSquare);
    EXPECT_THAT(published, ElementsAre(DrillType::Round, DrillType::CrystalSquare));
    ASSERT_FALSE(sections().isEmpty());
    EXPECT_EQ(sections().first().cells.first().drillType, DrillType::CrystalSquare);
}

TEST_F(ColorsTabBlocTest, AStoredDrillTypeMustMatchExactly)
{
    struct Case
    {
        QString stored;
        DrillType shown;
        bool chosen;
    };

    const Case cases[] = {
        {u"CrystalSquare"_s, DrillType::CrystalSquare, true},
        {u"crystalSquare"_s, DrillType::Square, false},
        {u"Sparkly"_s, DrillType::Square, false},
    };
    // Three Square colours are in stock, so a value that is not recognised shows as Square and
    // cannot be mistaken for the default Round.
    stockColors(u"sq"_s, 3, DrillType::Square);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        m_store.seed(u"colors_tab_drill_type"_s, c.stored);
        // initialize() runs again so that the preferences pick up the value just seeded.
        test::runTask(m_preferences.initialize());
        ColorsTabBloc &bloc = makeBloc();
        EXPECT_EQ(bloc.selectedDrillType(), c.shown);
        EXPECT_EQ(bloc.isDrillTypeChosen(), c.chosen);
    }
    // the stored choice stands when the stock later favours another type
    m_store.seed(u"colors_tab_drill_type"_s, u"CrystalSquare"_s);
    test::runTask(m_preferences.initialize());
    ColorsTabBloc &bloc = makeBloc();
    // Eight Round colours outnumber the three Square ones and CrystalSquare has none, so a bloc
    // that followed the stock would move to Round.
    stockColors(u"rd"_s, 8, DrillType::Round);
    EXPECT_EQ(bloc.selectedDrillType(), DrillType::CrystalSquare);
}

TEST_F(ColorsTabBlocTest, ChoosingTheShownTypeStoresItAndStopsFollowing)
{
    ColorsTabBloc &bloc = makeBloc();
    ASSERT_EQ(bloc.selectedDrillType(), DrillType::Round);
    // Picking the type already on show is still a choice: it has to be stored and must not be
    // skipped as no change.
    bloc.onSwitchedDrillType(DrillType::Round);
    settle();
    EXPECT_EQ(m_preferences.colorsTabDrillType(), u"Round"_s);
    EXPECT_TRUE(bloc.isDrillTypeChosen());
    // An unchosen type would move to Square here, since nothing else is in stock.
    stockColors(u"sq"_s, 5, DrillType::Square);
    EXPECT_EQ(bloc.selectedDrillType(), DrillType::Round);

    bloc.onSwitchedDrillType(DrillType::Special);
    settle();
    EXPECT_EQ(makeBloc().selectedDrillType(), DrillType::Special) << "the next shell starts there";
}

TEST_F(ColorsTabBlocTest, StockFilterKeepsByTheBagsOfTheShownType)
{
    ColorsTabBloc &bloc = makeBloc();
    bloc.onChangedLeftoversFilter(FilterLeftoversOptionEnum::InStockOnly);
    // The stock filter drops a section that it empties, unlike the search, which keeps it.
    EXPECT_THAT(sections(), IsEmpty()) << "nothing stocked: no section at all";

    // For Round this leaves 310 in stock with half a bag. 321 has a record of 0 bags and 3865 has
    // bags of another type, so both count as out of stock.
    setStock({{u"310"_s, DrillType::Round, 0.5},
              {u"321"_s, DrillType::Round, 0},
              {u"3865"_s, DrillType::Square, 2}});
    // Choosing Round pins the type, so the two Square bags just stored cannot change what is
    // shown.
    bloc.onSwitchedDrillType(DrillType::Round);

    struct Case
    {
        FilterLeftoversOptionEnum filter;
        QStringList dmcCodes;
    };

    const Case cases[] = {
        {FilterLeftoversOptionEnum::InStockOnly, {u"310"_s}},
        {FilterLeftoversOptionEnum::OutOfStockOnly,
         {u"Ecru"_s, u"BLANC"_s, u"A321"_s, u"321"_s, u"3865"_s, u"B5200"_s}},
        {FilterLeftoversOptionEnum::ClearFilter,
         {u"Ecru"_s, u"BLANC"_s, u"310"_s, u"A321"_s, u"321"_s, u"3865"_s, u"B5200"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumText(c.filter).toStdString());
        bloc.onChangedLeftoversFilter(c.filter);
        EXPECT_EQ(bloc.selectedFilterLeftoversStream().value(), c.filter);
        const SectionWithColors *dmc = sectionNamed(sections(), u"DMC"_s);
        ASSERT_NE(dmc, nullptr);
        EXPECT_EQ(codesOf(*dmc), c.dmcCodes);
    }
}

TEST_F(ColorsTabBlocTest, SearchMatchesCodesAndNamesButNotCatalogues)
{
    ColorsTabBloc &bloc = makeBloc();

    struct Case
    {
        QString text;
        QStringList dmcCodes;
        int abCells;
    };

    // "blanc" finds one colour by its code and 3865 by its name, whatever the case of the letters.
    // "DMC" and "aurora" occur in section names alone and so find nothing.
    const Case cases[] = {
        {u"blanc"_s, {u"BLANC"_s, u"3865"_s}, 0},
        {u"DMC"_s, {}, 0},
        {u"aurora"_s, {}, 0},
        {u" red"_s, {u"321"_s}, 0}, // not trimmed: "Christmas Red", not "Red Alt"
        {u"OPAL"_s, {}, 1},
        {QString(),
         {u"Ecru"_s, u"BLANC"_s, u"310"_s, u"A321"_s, u"321"_s, u"3865"_s, u"B5200"_s},
         1},
    };
    // One bloc serves the cases in turn: each text replaces the one before, and the empty one
    // brings all seven DMC colours back.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        bloc.onFilterTextChanged(c.text);
        // a search never drops a section, it only empties it
        EXPECT_THAT(sectionNames(sections()), ElementsAre(u"Aurora Borealis"_s, u"DMC"_s));
        EXPECT_EQ(codesOf(*sectionNamed(sections(), u"DMC"_s)), c.dmcCodes);
        EXPECT_EQ(sectionNamed(sections(), u"Aurora Borealis"_s)->cells.size(), c.abCells);
    }
}

TEST_F(ColorsTabBlocTest, CellsSortByTheirCodesNumberKeepingTableOrderOnTies)
{
    // 310, B5200 and Ecru read as 310, 5200 and 0; BLANC also reads as 0 (listed after Ecru)
    // and A321 as 321 (listed before 321): ties keep the table's order
    EXPECT_EQ(colorCodeNumber(u"B5200"_s), 5200);
    EXPECT_EQ(colorCodeNumber(u"Ecru"_s), 0);
    EXPECT_EQ(colorCodeNumber(u"123456789012345678901234"_s), 0) << "too long to read";
    EXPECT_EQ(colorCodeNumber(u"\u0663\u0661\u0660"_s), 0) << "only the digits 0 to 9";
    makeBloc();
    // The table lists 310 and B5200 ahead of Ecru, so this order comes from the sort; the two ties
    // need a stable sort to hold.
    EXPECT_EQ(
        codesOf(*sectionNamed(sections(), u"DMC"_s)),
        (QStringList{u"Ecru"_s, u"BLANC"_s, u"310"_s, u"A321"_s, u"321"_s, u"3865"_s, u"B5200"_s}));
}

TEST_F(ColorsTabBlocTest, CellsJoinStockAndKitsOfTheShownType)
{
    const ColorCodeItem mine = m_custom->addNewCustomColor(0xFF112233u, u"M1"_s, u"Mine"_s);
    settle();
    storeKit(DrillType::Round, {u"310"_s, u"310"_s});
    storeKit(DrillType::Round, {u"310"_s}, true);
    storeKit(DrillType::Square, {u"310"_s});
    // The custom colour is stocked as Square alone; its cell still appears under Round since no
    // stock filter is on.
    setStock({{u"310"_s, DrillType::Round, 2.5}, {mine.colorId, DrillType::Square, 1}});
    ColorsTabBloc &bloc = makeBloc();
    bloc.onSwitchedDrillType(DrillType::Round);
    ASSERT_THAT(sectionNames(sections()),
                ElementsAre(u"Custom Colors"_s, u"Aurora Borealis"_s, u"DMC"_s));
    EXPECT_EQ(sections().first().cells.first().colorCodeItem, mine);
    const SectionWithColors *dmc = sectionNamed(sections(), u"DMC"_s);
    const ColorCellData &black = dmc->cells[2];
    ASSERT_EQ(black.colorCodeItem.colorId, u"310"_s);
    // listed twice in one kit counts twice; the wishlist kit counts; the Square one does not
    EXPECT_EQ(black.projectsCount, 3);
    EXPECT_EQ(black.bagsInStock(), 2.5);
    EXPECT_EQ(black.drillType, DrillType::Round);
    // Without stock the cell's record is empty, not a record of zero bags.
    EXPECT_FALSE(dmc->cells[0].stockRecord.has_value());

    // a renamed custom colour is looked up again on the next rebuild
    m_custom->updateCustomColor(0xFF112233u, u"M1"_s, mine.colorId, u"Ours"_s);
    // There is no settle() in between: the new name must show as soon as the update call returns.
    EXPECT_EQ(sections().first().cells.first().colorCodeItem.colorName, u"Ours"_s);
}

TEST_F(ColorsTabBlocTest, AClosedSectionStaysClosedAndKeepsItsCells)
{
    ColorsTabBloc &bloc = makeBloc();
    bloc.onDiscloseStateToggle(u"DMC"_s);
    // Looks the section up afresh on each use, because the steps below rebuild the list and could
    // leave a kept pointer dangling.
    const auto dmcOf = [this] { return sectionNamed(sections(), u"DMC"_s); };
    ASSERT_FALSE(dmcOf()->isExpanded);
    EXPECT_EQ(dmcOf()->cells.size(), 7) << "closing hides the tiles, not the cells";

    // Type, filter, kits and stock change in turn, since a rebuild after any of them could open
    // the section again.
    bloc.onSwitchedDrillType(DrillType::Square);
    bloc.onChangedLeftoversFilter(FilterLeftoversOptionEnum::OutOfStockOnly);
    storeKit(DrillType::Square, {u"310"_s});
    // With ab1 in stock for Square, the out-of-stock filter empties Aurora Borealis and drops it;
    // the DMC colours have no stock, so that section remains.
    setStock({{u"ab1"_s, DrillType::Square, 1}});
    ASSERT_NE(dmcOf(), nullptr);
    EXPECT_FALSE(dmcOf()->isExpanded);
    EXPECT_TRUE(sectionNamed(sections(), u"Aurora Borealis"_s) == nullptr)
        << "its only colour is stocked";

    bloc.onDiscloseStateToggle(u"DMC"_s);
    EXPECT_TRUE(dmcOf()->isExpanded);
}

TEST_F(ColorsTabBlocTest, DisposeEndsEveryStreamAndTheFollowing)
{
    ColorsTabBloc &bloc = makeBloc();
    int lists = 0;
    const Subscription counting =
        bloc.sectionWithColorsStream().listen([&](const ColorSections &) { ++lists; });
    EXPECT_EQ(lists, 1) << "a new listener gets the latest list";
    bloc.dispose();
    // The repositories go on running and the stock really changes, so a bloc still following it
    // would raise the count above 1.
    setStock({{u"310"_s, DrillType::Round, 1}});
    EXPECT_EQ(lists, 1);
    EXPECT_TRUE(bloc.sectionWithColorsStream().isClosed());
    EXPECT_TRUE(bloc.selectedDrillTypeStream().isClosed());
}

} // namespace
} // namespace dazz
