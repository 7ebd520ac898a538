/*
 * Compares the statistics texts with exact English and German strings, then checks the yearly
 * recap on small lists of kits. StatsFormatTest keeps both localizations and builds a new
 * formatter for each period or hidden setting, while StatsRecapTest makes its own kits instead of
 * using fixtureKits. Both fixtures hold the pinned zone as a member, so it is in place before a
 * test body calls at().
 */
#include "services/statistics/stats_format.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "services/statistics/stats_recap.h"
#include "stats_fixture.h"
#include "time_zone.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

class StatsFormatTest : public ::testing::Test
{
protected:
    // The currency and the two years are the same in every formatter, so a test varies only the
    // language, the period and whether money is hidden.
    StatsFormat format(const AppLocalizations &l10n,
                       StatsPeriod period = StatsYear{2025},
                       bool hidden = false) const
    {
        return StatsFormat(l10n, period, 2025, 2021, Currency::fromCode(u"EUR"_s), hidden);
    }

    ScopedTimeZone m_zone{"EST5"};
    AppLocalizationsEn m_en;
    AppLocalizationsDe m_de;
};

TEST_F(StatsFormatTest, NumbersAndMoneyFollowTheLocale)
{
    struct Case
    {
        // A pointer to the common base class lets one loop run both languages.
        const AppLocalizations *l10n;
        QString number;
        QString money;
        QString chf;
        QString month;
    };

    const Case cases[] = {
        {&m_en, u"12,345.5"_s, u"€1,235"_s, u"CHF 1,235"_s, u"F"_s},
        {&m_de, u"12.345,5"_s, u"1.235\u00a0€"_s, u"1.235\u00a0CHF"_s, u"F"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.l10n->localeName().toStdString());
        const auto f = format(*c.l10n);
        EXPECT_EQ(f.number(12345.5), c.number);
        // Money is rounded to whole units, so 1234.5 becomes 1,235, while number() above keeps the
        // decimal.
        EXPECT_EQ(f.money(1234.5), c.money);
        EXPECT_EQ(f.money(1234.5, Currency::fromCode(u"CHF"_s)), c.chf);
        EXPECT_EQ(f.bucketLabel({2025, 2, 0}), c.month);
        EXPECT_EQ(f.bucketLabel({2024, std::nullopt, 0}), u"2024"_s);
        // Hiding replaces the currency sign as well as the amount, so neither can be read from the
        // text.
        EXPECT_EQ(format(*c.l10n, StatsYear{2025}, true).money(99, Currency::fromCode(u"USD"_s)),
                  u"•••"_s);
    }
    // Rounds to zero and must not keep the minus sign.
    EXPECT_EQ(format(m_en).money(-0.4), u"€0"_s);
}

TEST_F(StatsFormatTest, MonthsAgesAndHours)
{
    const auto f = format(m_en);
    // 0.4 would round to no months at all, but the text never goes below one.
    EXPECT_EQ(f.months(0.4), u"1 month"_s);
    // Rounding to 12 comes before the split into years, otherwise this would read as 12 months.
    EXPECT_EQ(f.months(11.6), u"1 year"_s);
    EXPECT_EQ(f.months(13), u"1 year 1 month"_s);
    EXPECT_EQ(f.months(24), u"2 years"_s);
    EXPECT_EQ(format(m_de).months(14), u"1 Jahr 2 Monate"_s);
    // Counts completed calendar months: 31 January to 1 March holds one, while 31 January to 28
    // February, below, holds none yet and is given in days.
    EXPECT_EQ(f.age(at(2025, 1, 31), at(2025, 3, 1)), u"1 month"_s);
    EXPECT_EQ(f.age(at(2025, 5, 10), at(2025, 5, 30)), u"20 days"_s);
    EXPECT_EQ(f.age(at(2025, 1, 31), at(2025, 2, 28)), u"28 days"_s);
    // An end before the start gives zero, not a negative age.
    EXPECT_EQ(f.age(at(2025, 6, 1), at(2025, 5, 1)), u"0 days"_s);
    // the time card's hours round as the overview's do
    EXPECT_EQ(f.hours(90min + 59min), u"2.5 h"_s);
    // The 149 minutes above are 2.48 h and keep one decimal; a value this large is shown in whole
    // hours, going up from the half hour.
    EXPECT_EQ(f.hours(148h + 30min), u"149 h"_s);
    EXPECT_EQ(f.hours(148h + 29min), u"148 h"_s);
    StatsOverview logged;
    logged.logged = 148h + 30min;
    EXPECT_EQ(StatsOverviewTexts(m_en, logged, 2025, StatsAllTime{}, {}).hours(), u"149"_s);
    EXPECT_EQ(f.shortDuration(45min), u"45 min"_s);
    EXPECT_EQ(f.shortDuration(2h), u"2 h"_s);
    EXPECT_EQ(f.shortDuration(2h + 5min), u"2 h 5 min"_s);
    // 9 h 57 min is 9.95 h and has to round up to 10.0, while 9 h 54 min is exactly 9.9.
    for (const auto &[duration, value] : {std::pair{Duration(9h + 57min), 10.0},
                                          std::pair{Duration(9h + 54min), 9.9},
                                          std::pair{Duration(2h), 2.0},
                                          std::pair{Duration(30min), 0.5}}) {
        SCOPED_TRACE(durationToString(duration).toStdString());
        EXPECT_DOUBLE_EQ(hoursValue(duration), value);
    }
}

TEST_F(StatsFormatTest, HighlightAndHeadings)
{
    QList<StatsBucket> buckets;
    for (int month = 1; month <= 12; ++month)
        buckets.append({2025, month, month == 1 ? 9.0 : 1.0});
    const auto now = at(2025, 3, 15);
    // The result is an index from zero, so 2 is March, the month of now, although January has the
    // highest value. For the past year below, the highest value wins and gives 0.
    EXPECT_EQ(format(m_en).highlightOf(buckets, now), 2);
    for (auto &bucket : buckets)
        bucket.year = 2024;
    EXPECT_EQ(format(m_en, StatsYear{2024}).highlightOf(buckets, now), 0);
    EXPECT_EQ(format(m_en).spentHeading(), u"Spent in 2025"_s);
    EXPECT_EQ(format(m_en, StatsAllTime{}).loggedHeading(2019), u"Logged since 2019"_s);
    EXPECT_EQ(format(m_en, StatsAllTime{}).loggedHeading(std::nullopt),
              u"Logged on all your kits"_s);
    // The start year matters only for all time; a single year ignores the 2019.
    EXPECT_EQ(format(m_en, StatsYear{2024}).loggedHeading(2019), u"Logged in 2024"_s);
    EXPECT_EQ(format(m_en, StatsAllTime{}).noSales(), u"no kits sold yet"_s);
    EXPECT_EQ(statsOverviewHeading(m_en, 2025, 2021, StatsYear{2025}), u"In 2025 so far"_s);
    EXPECT_EQ(statsOverviewHeading(m_en, 2025, std::nullopt, StatsAllTime{}),
              m_en.catalogueAllKits());
}

TEST_F(StatsFormatTest, OverviewTexts)
{
    StatsOverview o;
    o.kept = 2;
    o.sold = 1;
    o.abandoned = 1;
    o.finished = 3;
    o.stashChange = -3;
    o.drills = 12000.4;
    o.drillsEstimated = true;
    o.logged = 9h + 54min;
    const StatsOverviewTexts en(m_en, o, 2025, StatsYear{2025}, 2021);
    // Parts with a count of zero are left out. The 3 finished are the kept and the sold, and the
    // abandoned kit stands apart from them.
    EXPECT_EQ(en.split(), u"2 kept, 1 sold · 1 abandoned"_s);
    // The minus sign is dropped because the label says "fewer".
    EXPECT_EQ(en.stashChange(), u"3"_s);
    EXPECT_EQ(en.stashChangeLabel(), u"fewer in your stash than on 1 January"_s);
    EXPECT_EQ(en.drills(), u"≈ 12,000"_s);
    EXPECT_EQ(en.hours(), u"9.9"_s);
    EXPECT_EQ(en.finishedLabel(), u"kits finished"_s);
    const StatsOverviewTexts de(m_de, o, 2025, StatsYear{2025}, 2021);
    EXPECT_EQ(de.hours(), u"9,9"_s);
    EXPECT_EQ(de.drills(), u"≈ 12.000"_s);
    StatsOverview abandonedOnly;
    abandonedOnly.abandoned = 1;
    EXPECT_EQ(StatsOverviewTexts(m_en, abandonedOnly, 2025, StatsAllTime{}, {}).split(),
              u"1 abandoned"_s);
    // With nothing to list there is no value at all, rather than an empty text.
    EXPECT_FALSE(StatsOverviewTexts(m_en, {}, 2025, StatsAllTime{}, {}).split());
    // Zero loses the ≈ sign even when the count is marked as estimated.
    EXPECT_EQ(drillsText(m_en, true, 0), u"0"_s);
}

class StatsRecapTest : public ::testing::Test
{
protected:
    // The shop is used as the artist too, so one list checks both favourites.
    Project finished(const char *id, const LocalDateTime &when, const char *shop, const char *url)
    {
        return kit(ProjectStatusTypes::CompletedKept,
                   {.documentID = QString::fromUtf8(id),
                    .imageUrl = QString::fromUtf8(url),
                    .obtainedFrom = QString::fromUtf8(shop),
                    .artistName = QString::fromUtf8(shop),
                    .numberOfDrills = 1000,
                    .dateFinished = when});
    }

    ScopedTimeZone m_zone{"EST5"};
};

TEST_F(StatsRecapTest, RecapYearFollowsDecemberAndJanuary)
{
    EXPECT_EQ(recapYearAt(at(2025, 12, 15)), 2025);
    EXPECT_EQ(recapYearAt(at(2026, 1, 31)), 2025);
    EXPECT_FALSE(recapYearAt(at(2026, 2, 1)));
    EXPECT_FALSE(recapYearAt(at(2025, 11, 30)));
}

TEST_F(StatsRecapTest, FavouritesCoversAndTotals)
{
    QList<Project> kits;
    for (int day = 1; day <= 12; ++day)
        kits.append(
            finished("k", at(2025, 3, day), day <= 2 ? "DAC" : "Zed", day == 12 ? "" : "u"));
    // Gives day 1 the full spelling of day 2's shop. Together they have two kits against Zed's
    // ten.
    kits[0] = finished("k", at(2025, 3, 1), "Diamond Art Club", "u");
    kits.append(finished("wish", at(2025, 3, 20), "Zed", "u").copyWith({.isWishList = true}));
    // Passing nullopt clears the date. If it meant "unchanged", this kit would raise the count to
    // 13.
    kits.append(
        finished("nodate", at(2025, 3, 20), "Zed", "u").copyWith({.dateFinished = std::nullopt}));
    // Not finished, yet it supplies the whole 2 h: hours go by the date of the session, not by a
    // finish date.
    kits.append(
        kit(ProjectStatusTypes::Started, {.workLogRecords = QList{session(at(2025, 4, 1), 2h)}}));
    const auto recap = recapFor(kits, 2025);
    EXPECT_EQ(recap.kits, 12);
    EXPECT_DOUBLE_EQ(recap.drills, 12000);
    EXPECT_EQ(recap.hours, Duration(2h));
    EXPECT_EQ(recap.shop, u"Zed"_s);
    // Eleven of the twelve kits have a picture, and the nine latest are kept, newest first: days
    // 11 down to 3.
    ASSERT_EQ(recap.covers.size(), 9);
    EXPECT_EQ(recap.covers.front().dateFinished(), at(2025, 3, 11)); // the 12th has no picture
    EXPECT_EQ(recap.covers.back().dateFinished(), at(2025, 3, 3));

    // equal counts in the year: more kits in the whole collection wins, then the name
    QList<Project> tie{finished("a", at(2025, 1, 1), "DAC", ""),
                       finished("b", at(2025, 1, 2), "Diamond Art Club", ""),
                       finished("c", at(2025, 1, 3), "Beta", ""),
                       finished("d", at(2025, 1, 4), "Beta", ""),
                       finished("e", at(2020, 1, 4), "Beta", "")};
    // Both shops have two kits in 2025, the two spellings being counted as one, and Beta's kit
    // from 2020 decides it by 3 to 2.
    EXPECT_EQ(recapFor(tie, 2025).shop, u"Beta"_s);
    EXPECT_EQ(recapFor(tie, 2025).artist, u"Beta"_s);
    tie.removeLast();
    // Without the 2020 kit both counts are 2 to 2, so the name decides.
    EXPECT_EQ(recapFor(tie, 2025).shop, u"Beta"_s);
    EXPECT_EQ(recapFor(tie.mid(0, 2), 2025).shop, u"Diamond Art Club"_s);
    // Spellings are merged for shops only. As artists they stay two names with equal counts, and
    // the first in order wins.
    EXPECT_EQ(recapFor(tie.mid(0, 2), 2025).artist, u"DAC"_s); // two artists, one kit each
    // An empty list gives a recap with no kits and no favourite shop, so callers have to check
    // before reading one.
    EXPECT_EQ(recapFor({}, 2025).kits, 0);
    EXPECT_FALSE(recapFor({}, 2025).shop);
}

} // namespace
} // namespace dazz::test
