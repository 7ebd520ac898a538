/*
 * Checks what the stats sections show by filling plain record structs by hand, rendering a section
 * from them and reading back its labels, accessible names and visibility. The fixture pins what
 * the texts depend on: time zone, language, look, current date and a formatter for 2025 with euro
 * as the currency. Some tests skip the widgets and call a section's static functions, which turn
 * the records into rows or entries; others call render() and find the children by object name. No
 * section is put on screen, so visibility is asked relative to the section itself.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/stats/stats_collection_section.h"
#include "desktop/stats/stats_money_section.h"
#include "desktop/stats/stats_stash_section.h"
#include "desktop/stats/stats_time_section.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/statistics/stats_format.h"
#include "stats_fixture.h"
#include "time_zone.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// Sections rendered from hand-built records, read back from what they show.
class StatsSectionsTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the time zone is already pinned when the
    // locale starts. Localizations are read through l10n() after this point, never during member
    // construction.
    StatsSectionsTest() { m_locale.initialize(); }

    const AppLocalizations &l10n() const { return m_locale.localizations(); }

    // Passing true for `hidden` gives the same formatter with amounts masked, so a test can render
    // one record both ways and compare. USD amounts in the records below stand for the "other
    // currency" case, because this formatter is built with EUR.
    StatsFormat format(bool hidden = false) const
    {
        return StatsFormat(
            l10n(), StatsYear{2025}, 2025, 2020, Currency::fromCode(u"EUR"_s), hidden);
    }

    // Collects label texts at any depth below `widget`. isVisibleTo() tells whether a label would
    // show once `widget` is shown; isVisible() would be false throughout, as the sections are
    // never shown. A label inside a hidden block is left out, and so is an empty one.
    static QStringList visibleTexts(const QWidget &widget)
    {
        QStringList texts;
        for (const QLabel *label : widget.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&widget) && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts;
    }

    // Stays the first member: it is constructed before the locale and m_now and destroyed after
    // them, so both live entirely within the pinned zone.
    ScopedTimeZone m_zone{"UTC0"};
    // The callback answers with a fixed language, so the English texts expected below don't depend
    // on the machine's settings.
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    StatsLook m_look = StatsLook::phone(Brightness::Light);
    LocalDateTime m_now = at(2025, 3, 15);
};

TEST_F(StatsSectionsTest, StashWithoutWaitingKitsShowsTitleFigureAndAbandonedLineOnly)
{
    // Statuses with a count of zero are still listed in the record, which is how an empty stash
    // arrives here. Abandoned kits are held apart from byStatus, so the 2 below must not turn the
    // waiting figure into anything but 0.
    StatsStash stash;
    stash.byStatus = {{ProjectStatusTypes::NotReceived, 0}, {ProjectStatusTypes::Started, 0}};
    stash.abandoned = 2;
    StatsStashSection section;
    section.render(m_look, stash, format(), m_now, l10n());
    section.resize(500, 400);
    EXPECT_EQ(child<QLabel>(section, u"stashTitle"_s)->text(), u"Stash right now"_s);
    // The label holds rich text with the number between tags. Matching the brackets too means that
    // a figure such as 10 or 20 would not pass as 0.
    EXPECT_TRUE(child<QLabel>(section, u"stashWaiting"_s)->text().contains(u">0<"_s));
    EXPECT_TRUE(child<QLabel>(section, u"stashWaiting"_s)->text().contains(u"kits waiting"_s));
    EXPECT_EQ(child<QLabel>(section, u"stashAbandoned"_s)->text(),
              u"Not counting 2 abandoned kits"_s);
    EXPECT_TRUE(child<QLabel>(section, u"stashAbandoned"_s)->isVisibleTo(&section));
    // The bar, legend and info list exist even with nothing to show; they are hidden, not missing,
    // and can be looked up.
    EXPECT_FALSE(child<QWidget>(section, u"stashStatusBar"_s)->isVisibleTo(&section));
    EXPECT_FALSE(child<QWidget>(section, u"stashLegend"_s)->isVisibleTo(&section));
    EXPECT_FALSE(child<StatsInfoList>(section, u"stashInfo"_s)->isVisibleTo(&section));
}

TEST_F(StatsSectionsTest, StashListsStatusesInOrderAndRebuildsNoRowForSameCount)
{
    // Not Received comes first in the record but second in the bar's name, so the section applies
    // its own order of statuses. On Hold, with 0 kits, is left out of the name.
    StatsStash stash;
    stash.byStatus = {{ProjectStatusTypes::NotReceived, 2},
                      {ProjectStatusTypes::ReceivedNotStarted, 3},
                      {ProjectStatusTypes::Started, 1},
                      {ProjectStatusTypes::OnHold, 0}};
    // With no priced kit the money entry shows a dash instead of a zero amount. Its caption counts
    // against the whole stash: 2 + 3 + 1 + 0 = 6, hence "0 of 6". The record has no pace either,
    // which brings up the hint to log time.
    stash.pricedKits = 0;
    stash.otherCurrencies = {{Currency::fromCode(u"USD"_s), 40, 1}};
    StatsStashSection section;
    section.render(m_look, stash, format(), m_now, l10n());
    const auto *bar = child<StatsSegmentBar>(section, u"stashStatusBar"_s);
    EXPECT_EQ(bar->accessibleName(), u"Received, Not Started 3, Not Received 2, Started 1"_s)
        << bar->accessibleName().toStdString();
    auto *info = child<StatsInfoList>(section, u"stashInfo"_s);
    ASSERT_EQ(info->entryCount(), 2); // no oldest kit: money and time to finish
    const QStringList texts = visibleTexts(*info);
    EXPECT_TRUE(texts.contains(u"—"_s));
    EXPECT_TRUE(texts.contains(u"prices on 0 of 6"_s));
    EXPECT_TRUE(texts.contains(u"Log time on 3 kits to see your pace"_s));
    // The second render masks the amounts but still yields two entries, so the column widgets must
    // be kept and refilled. Comparing the pointers proves it, since rebuilt columns would be other
    // objects.
    QWidget *firstColumn = info->columns().first();
    section.render(m_look, stash, format(true), m_now, l10n());
    EXPECT_EQ(info->columns().first(), firstColumn); // re-rendered in place
}

TEST_F(StatsSectionsTest, SevenShopsGiveFourRowsAndTheOthersSummed)
{
    // Amounts fall from 100 to 40 in steps of 10 while the kit counts rise from 1 to 7, so a
    // mix-up of the two fields would show in the sums.
    QList<StatsNameTotal> shops;
    for (int i = 0; i < 7; ++i)
        shops.append({u"k%1"_s.arg(i), u"Shop %1"_s.arg(i), i + 1, 100.0 - 10 * i});
    // The first four shops keep their rows and the last three are merged: 60 + 50 + 40 = 150 for
    // the amount and 5 + 6 + 7 = 18 kits.
    const QList<StatsMoneySection::ShopRow> rows = StatsMoneySection::shopRows(shops, l10n());
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[3].name, u"Shop 3"_s);
    EXPECT_EQ(rows[4], (StatsMoneySection::ShopRow{u"Other shops"_s, 60 + 50 + 40, 5 + 6 + 7}));

    StatsMoney money;
    money.shops = shops;
    StatsMoneySection section;
    section.render(m_look, money, format(), m_now, l10n(), {});
    EXPECT_EQ(section.findChildren<QWidget *>(u"shopRow"_s).size(), 5);
    // the longest meter is the largest amount: here "Other shops"
    const QList<StatsMeter *> meters =
        child<QWidget>(section, u"moneyShops"_s)->findChildren<StatsMeter *>();
    ASSERT_EQ(meters.size(), 5);
    EXPECT_DOUBLE_EQ(meters[4]->fraction(), 1.0);
    // Shop 0 leads the list with 100, yet its meter is scaled to the 150 of the merged row and
    // fills two thirds.
    EXPECT_DOUBLE_EQ(meters[0]->fraction(), 100.0 / 150);
}

TEST_F(StatsSectionsTest, EarnedCaptionNamesTheProfitOrTheLoss)
{
    // Covers how the caption is worded. The sign of the profit picks "more" or "less" and the
    // amount is written without it: -25 becomes "€25 less".
    StatsMoney money;
    money.soldKits = 2;
    money.soldWithCost = 2;
    money.earned = 75;
    money.profit = -25;
    const StatsInfoEntry loss = StatsMoneySection::earnedEntry(money, format(), l10n());
    EXPECT_EQ(loss.value, u"€75"_s);
    EXPECT_EQ(loss.caption, u"from 2 kits, €25 less than they cost"_s);
    money.profit = 10;
    // "They" or "it" follows the number of sold kits with a known cost, not the number sold: 2
    // kits are sold in both cases, but here one has a cost.
    money.soldWithCost = 1;
    EXPECT_EQ(StatsMoneySection::earnedEntry(money, format(), l10n()).caption,
              u"from 2 kits, €10 more than it cost"_s);
    // no sale in the default currency, one in another: the amount without a caption
    StatsMoney other;
    other.otherCurrencies = {{Currency::fromCode(u"USD"_s), 0, 0, 30, 1}};
    const StatsInfoEntry abroad = StatsMoneySection::earnedEntry(other, format(), l10n());
    EXPECT_EQ(abroad.value, u"€0"_s);
    EXPECT_FALSE(abroad.caption);
    ASSERT_EQ(abroad.more.size(), 1);
    EXPECT_EQ(abroad.more[0].note, u"from 1 kit"_s);
    // An empty record has no sale in any currency, and then the caption says so for the year. In
    // the case above, the dollar sale is enough to suppress that sentence.
    EXPECT_EQ(StatsMoneySection::earnedEntry({}, format(), l10n()).caption,
              u"no kits sold in 2025"_s);
}

TEST_F(StatsSectionsTest, HiddenAmountsShowDotsAndDropThePerKitAndProfitClauses)
{
    // Four kits are ordered and three have prices, so the average is 300 / 3 = 100 and not 300 / 4
    // = 75. With amounts hidden the sentence about the average goes entirely, as dots in it would
    // say nothing, while the kit counts remain.
    StatsMoney money;
    money.spent = 300;
    money.orderedKits = 4;
    money.pricedKits = 3;
    money.pricedInCurrency = 3;
    money.soldKits = 1;
    money.soldWithCost = 1;
    money.earned = 50;
    money.profit = 20;
    money.otherCurrencies = {{Currency::fromCode(u"USD"_s), 40, 1, 0, 0}};
    money.shops = {{u"a"_s, u"A"_s, 2, 200}};
    for (int m = 1; m <= 12; ++m)
        money.buckets.append({2025, m, m == 2 ? 300.0 : 0.0});
    EXPECT_EQ(StatsMoneySection::spendingLine(money, format(), l10n()),
              u"On 4 kits, prices on 3. About €100 a kit."_s);
    EXPECT_EQ(StatsMoneySection::spendingLine(money, format(true), l10n()),
              u"On 4 kits, prices on 3."_s);

    StatsMoneySection section;
    section.render(m_look, money, format(true), m_now, l10n(), {});
    EXPECT_EQ(child<QLabel>(section, u"moneySpent"_s)->text(), u"•••"_s);
    EXPECT_TRUE(child<QLabel>(section, u"moneyOtherCurrencies"_s)->text().contains(u"+ •••"_s));
    EXPECT_EQ(child<QLabel>(*child<QWidget>(section, u"shopRow"_s), u"rowFigure"_s)->text(),
              u"•••"_s);
    // Buckets are in month order from index 0, so index 1 is February, the month given the 300.
    EXPECT_EQ(child<StatsBarsChart>(section, u"moneyBars"_s)->figures()[1], u"•••"_s);
    const QStringList sales = visibleTexts(*child<QWidget>(section, u"moneySales"_s));
    EXPECT_TRUE(sales.contains(u"•••"_s));
    // contains() on the list compares whole texts, so this also shows that the clause about the
    // €20 profit has been dropped from the caption.
    EXPECT_TRUE(sales.contains(u"from 1 kit"_s)) << sales.join(u'|').toStdString();
    EXPECT_TRUE(sales.contains(u"0 kits"_s)); // given away: counts stay
    // without a missing-price action the spending line is plain text
    EXPECT_FALSE(child<QWidget>(section, u"moneySpendingLink"_s)->isVisibleTo(&section));
    EXPECT_TRUE(child<QLabel>(section, u"moneySpendingText"_s)->isVisibleTo(&section));
}

TEST_F(StatsSectionsTest, UnknownTagIdsAreSkippedAndTheNextKnownTagMovesUp)
{
    // Six ids are counted, one of them unknown. Skipping "gone" before taking four gives One, Two,
    // Three and Four; cutting to four first would leave three entries. The tag list runs in the
    // opposite direction, which shows that the entries follow the counts and not the list.
    StatsCollection collection;
    collection.kits = 10;
    collection.tags = {
        {u"t1"_s, 6}, {u"gone"_s, 5}, {u"t2"_s, 4}, {u"t3"_s, 3}, {u"t4"_s, 2}, {u"t5"_s, 1}};
    const QList<TagLabel> tags{{u"t5"_s, u"Five"_s},
                               {u"t4"_s, u"Four"_s},
                               {u"t3"_s, u"Three"_s},
                               {u"t2"_s, u"Two"_s},
                               {u"t1"_s, u"One"_s}};
    const QList<StatsShareEntry> entries = StatsCollectionSection::tagEntries(collection, tags);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], (StatsShareEntry{6, u"One"_s}));
    EXPECT_EQ(entries[3], (StatsShareEntry{2, u"Four"_s}));
}

TEST_F(StatsSectionsTest, EmptyCollectionShowsOnlyItsTitleRow)
{
    StatsCollection collection;
    StatsCollectionSection section;
    section.render(m_look, collection, format(), {}, l10n());
    EXPECT_EQ(child<QLabel>(section, u"collectionKits"_s)->text(), u"all 0 kits"_s);
    // Each block is checked by name, with a trace, so a failure tells which one stayed visible.
    for (const QString &name : {u"collectionShops"_s,
                                u"collectionArtists"_s,
                                u"collectionShape"_s,
                                u"collectionSizes"_s,
                                u"collectionTags"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(child<QWidget>(section, name)->isVisibleTo(&section));
    }
}

TEST_F(StatsSectionsTest, ShapeBarReadsThePercentOfTheCollection)
{
    StatsCollection collection;
    collection.kits = 10;
    collection.shapes = {
        {StatsDrillShape::Square, 3}, {StatsDrillShape::Round, 7}, {StatsDrillShape::Special, 0}};
    collection.shops = {{u"a"_s, u"A very long shop name"_s, 4, 0}};
    StatsCollectionSection section;
    section.render(m_look, collection, format(), {}, l10n());
    const auto *bar = child<StatsSegmentBar>(section, u"collectionShapeBar"_s);
    // The zero count for Special still gets a segment here, but the accessible name below omits
    // it. The segment text is a share of the 10 kits, 3 / 10 = 30%, whereas the accessible name
    // gives the plain counts.
    ASSERT_EQ(bar->segments().size(), 3);
    EXPECT_EQ(bar->segments()[0].text, u"Square 30%"_s);
    EXPECT_EQ(bar->accessibleName(), u"Square 3, Round 7"_s);
    // sizes all unknown: the shape block spans the width alone; shops without artists too
    EXPECT_FALSE(child<QWidget>(section, u"collectionSizes"_s)->isVisibleTo(&section));
    EXPECT_TRUE(child<QWidget>(section, u"collectionShops"_s)->isVisibleTo(&section));
    EXPECT_FALSE(child<QWidget>(section, u"collectionArtists"_s)->isVisibleTo(&section));
}

TEST_F(StatsSectionsTest, TimeSectionNamesPaceFastestAndLongestKit)
{
    // The entries come out as pace, fastest kit and longest kit. A project name of blanks falls
    // back to the text of the kit's status, and blanks around a name are trimmed, so " Owl " reads
    // "Owl". The pace of 812.4 is shown as 812.
    StatsTime time;
    time.logged = 7h + 30min;
    time.sessions = 3;
    time.pace = Pace{812.4, {{StatsDrillShape::Square, 900}}, 4};
    time.fastest =
        StatsKitTime{kit(ProjectStatusTypes::CompletedKept, {.projectName = u"  "_s}), 2h, 1500.5};
    time.longest = StatsKitTime{
        kit(ProjectStatusTypes::CompletedSold, {.projectName = u" Owl "_s}), 3h + 59min, {}};
    const QList<StatsInfoEntry> entries = StatsTimeSection::infoEntries(time, format(), l10n());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].value, u"812 drills an hour"_s);
    EXPECT_EQ(entries[0].caption, u"Square 900"_s);
    EXPECT_EQ(entries[1].value, u"Completed - Kept"_s) << entries[1].value.toStdString();
    EXPECT_EQ(entries[2].value, u"Owl"_s);
    EXPECT_EQ(entries[2].caption, u"4 hours"_s); // 3 h 59 min, rounded as everywhere

    StatsTimeSection section;
    int opened = 0;
    // The third argument is the number of sessions left out as too long. It sets the text of the
    // link, and the last argument is the action the link runs when clicked.
    section.render(m_look, time, 2, format(), m_now, l10n(), [&opened] { ++opened; });
    auto *link = child<QAbstractButton>(section, u"timeLongSessions"_s);
    EXPECT_EQ(link->text(), u"2 sessions longer than 12 hours aren't counted."_s);
    link->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(child<QLabel>(section, u"timeLogged"_s)->text(), u"7.5 h"_s);
    auto *note = child<QLabel>(section, u"timePaceNote"_s);
    EXPECT_EQ(note->text(), u"From 4 kits you finished in the last 2 years"_s);
    // `link` and `note` were fetched after the first render and are read again after later ones,
    // so this test also relies on render() updating these widgets in place. A count of zero hides
    // the link.
    section.render(m_look, time, 0, format(), m_now, l10n(), {});
    EXPECT_FALSE(link->isVisibleTo(&section));

    // kits whose logs miss most of their time are named, with or without a pace
    time.incompleteLogs = 1;
    section.render(m_look, time, 0, format(), m_now, l10n(), {});
    EXPECT_EQ(note->text(),
              u"From 4 kits you finished in the last 2 years\n1 finished kit left out: its logged "
              "time is far too short for its drills"_s);
    // Without a pace the first line of the note has nothing to report, but the note must stay
    // visible for the kit that was left out.
    time.pace.reset();
    section.render(m_look, time, 0, format(), m_now, l10n(), {});
    EXPECT_TRUE(note->isVisibleTo(&section));
    EXPECT_EQ(note->text(),
              u"1 finished kit left out: its logged time is far too short for its drills"_s);
}

TEST_F(StatsSectionsTest, OneInfoEntryTakesAThirdOfTheWidth)
{
    // A single entry isn't stretched over the free width. Three columns of 100 leave 24 of the 324
    // for the gaps, so the one column is 100 wide.
    StatsInfoList list;
    list.setEntries(m_look, {{std::nullopt, u"Label"_s, u"Value"_s, {}}});
    list.resize(324, list.heightForWidth(324));
    ASSERT_EQ(list.columns().size(), 1);
    EXPECT_EQ(list.columns()[0]->width(), 100);
    // With no entries the list hides itself and asks for no height, so it leaves no blank space in
    // a layout.
    list.setEntries(m_look, {});
    EXPECT_TRUE(list.isHidden());
    EXPECT_EQ(list.heightForWidth(324), 0);
}

} // namespace
} // namespace dazz::test
