/*
 * Checks the numbers behind the statistics charts: bar heights and tones, slots, segments, meter
 * fill, info columns and the widths at which the layout changes form. These tests pass plain
 * values to free functions and need no window; the bar tests also pass a date, because months
 * after it are drawn as track. The rest compare the looks with the theme, measure the application
 * font's digits and place real widgets with the flow layout.
 */
#include "desktop/stats/stats_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>

#include "stats_fixture.h"
#include "styles/app_theme.h"
#include "styles/desktop_theme.h"
#include "styles/stats_look.h"
#include "time_zone.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

class StatsBarsLayoutTest : public ::testing::Test
{
protected:
    // Gives twelve buckets whatever the length of values: month m takes values[m - 1] and missing
    // months are 0, so an empty list makes a year of zeros. Values past the twelfth are ignored.
    static QList<StatsBucket> months(int year, const QList<double> &values)
    {
        QList<StatsBucket> buckets;
        for (int m = 1; m <= 12; ++m)
            buckets.append({year, m, m <= values.size() ? values[m - 1] : 0.0});
        return buckets;
    }

    // Keeps the local dates made by at() independent of the machine's own zone.
    ScopedTimeZone m_zone{"UTC0"};
};

TEST_F(StatsBarsLayoutTest, AllZeroBucketsStandFourHighWithOneStrongBar)
{
    const LocalDateTime now = at(2025, 3, 15);
    const QList<StatsBarShape> shapes = statsBarShapes(months(2025, {}), 2, now);
    ASSERT_EQ(shapes.size(), 12);
    // The strong bar is counted, not located: exactly one of January to March must have the tone,
    // whichever it is.
    int strong = 0;
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        // With a largest value of 0 there is no share to work out, so every bar stands at the
        // least height.
        EXPECT_EQ(shapes[i].height, 4);
        EXPECT_FALSE(shapes[i].showsValue);
        if (i > 2)
            EXPECT_EQ(shapes[i].tone, StatsBarTone::Track); // April to December are to come
        else if (shapes[i].tone == StatsBarTone::Strong)
            ++strong;
        else
            EXPECT_EQ(shapes[i].tone, StatsBarTone::Soft);
    }
    EXPECT_EQ(strong, 1);
}

TEST_F(StatsBarsLayoutTest, LargestIsEightyAndASmallShareStillFour)
{
    // On the last day of the year no month of 2024 is still to come, so Track stays out of this
    // test.
    const LocalDateTime now = at(2024, 12, 31);
    const QList<StatsBarShape> shapes = statsBarShapes(months(2024, {100, 1, 50, 0}), 0, now);
    // Height is the value's share of the largest times 80: 100 gives 80 and 50 gives 40.
    EXPECT_EQ(shapes[0].height, 80);
    EXPECT_EQ(shapes[1].height, 4); // 0.8 raised to the least height
    EXPECT_EQ(shapes[2].height, 40);
    EXPECT_EQ(shapes[3].height, 4);
    // The value label follows the value and not the height: bars 1 and 3 both stand 4 high, but
    // only the first has something to show.
    EXPECT_TRUE(shapes[1].showsValue);
    EXPECT_FALSE(shapes[3].showsValue);
    EXPECT_EQ(shapes[0].tone, StatsBarTone::Strong);
    EXPECT_EQ(shapes[2].tone, StatsBarTone::Soft);
}

TEST_F(StatsBarsLayoutTest, FutureMonthsAreTrackWhateverTheirValue)
{
    // On 1 June the month of June has begun, so the future starts at index 6, July.
    const LocalDateTime now = at(2025, 6, 1);
    const QList<StatsBarShape> shapes =
        statsBarShapes(months(2025, {1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9}), 5, now);
    for (int i = 6; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shapes[i], (StatsBarShape{4, StatsBarTone::Track, false}));
    }
    // the past months measure against the largest value, the future ones included
    EXPECT_DOUBLE_EQ(shapes[0].height, 80.0 / 9);
    // A bucket without a month stands for a whole year and is compared by year alone: 2026 is to
    // come, while 2025 has already begun.
    EXPECT_TRUE(isFutureBucket({2026, std::nullopt, 0}, now));
    EXPECT_FALSE(isFutureBucket({2025, std::nullopt, 0}, now));
}

TEST_F(StatsBarsLayoutTest, BarsShareTheWidthAtMostTwentySixWide)
{
    // Twelve slots of 40 with eleven gaps of 8 make 568, so the second slot starts at 40 + 8 = 48.
    const QList<QRectF> slots = statsBarSlots(12, 12 * 40 + 11 * 8);
    ASSERT_EQ(slots.size(), 12);
    EXPECT_DOUBLE_EQ(slots[1].x(), 48);
    EXPECT_DOUBLE_EQ(slots[0].width(), 40);
    // 30 is the bar's height and 100 the line it stands on. The 40-wide slot is over the limit, so
    // the bar is 26 wide and centred, from 7 to 33.
    const QRectF bar = statsBarRect(slots[0], 30, 100);
    EXPECT_DOUBLE_EQ(bar.width(), 26);
    EXPECT_DOUBLE_EQ(bar.center().x(), 20);
    EXPECT_DOUBLE_EQ(bar.bottom(), 100);
    // A slot narrower than 26 is filled completely.
    EXPECT_DOUBLE_EQ(statsBarRect(QRectF(0, 0, 10, 120), 4, 100).width(), 10);
}

TEST(StatsSegmentsTest, ShareTheWidthLessTheGaps)
{
    // ten kits, three square, five round, two special: 2-px gaps between shown segments
    const QList<StatsSegment> segments = statsSegments({3, 5, 2}, 204, 2);
    // Two gaps of 2 leave 200 of the 204. Three of ten kits take 60, so the next segment starts at
    // 60 + 2 = 62.
    EXPECT_DOUBLE_EQ(segments[0].width, 0.3 * 200);
    EXPECT_DOUBLE_EQ(segments[1].start, 62);
    EXPECT_DOUBLE_EQ(segments[1].width, 100);
    EXPECT_DOUBLE_EQ(segments[2].width, 40);
    // an empty count has no segment and costs no gap
    const QList<StatsSegment> two = statsSegments({3, 0, 7}, 102, 2);
    // Only two segments show, so one gap is taken off: 102 - 2 = 100, and the last starts at 30 +
    // 2 = 32. The empty one keeps its place in the list, so indexes still match the counts.
    EXPECT_DOUBLE_EQ(two[0].width, 30);
    EXPECT_DOUBLE_EQ(two[1].width, 0);
    EXPECT_DOUBLE_EQ(two[2].width, 70);
    EXPECT_DOUBLE_EQ(two[2].start, 32);
}

TEST(StatsMeterTest, FractionIsClamped)
{
    EXPECT_DOUBLE_EQ(statsMeterFill(1.7, 200), 200);
    EXPECT_DOUBLE_EQ(statsMeterFill(-0.2, 200), 0);
    EXPECT_DOUBLE_EQ(statsMeterFill(0.25, 200), 50);
}

TEST(StatsInfoColumnsTest, AnEntryTakesAThirdAtMost)
{
    // A single entry is measured as if there were three columns: (324 - 2 * 12) / 3 = 100.
    const QList<QRectF> one = statsInfoColumns(1, 324);
    ASSERT_EQ(one.size(), 1);
    EXPECT_DOUBLE_EQ(one[0].width(), 100);
    const QList<QRectF> four = statsInfoColumns(4, 444);
    // Four entries need three gaps of 12: (444 - 36) / 4 = 102 each.
    EXPECT_DOUBLE_EQ(four[3].x(), 3 * (102 + 12));
    EXPECT_TRUE(statsInfoColumns(0, 300).isEmpty());
    // With 1 as the last argument two entries take halves instead of thirds: (212 - 12) / 2 = 100.
    EXPECT_DOUBLE_EQ(statsInfoColumns(2, 212, 1)[1].width(), 100);
    // the narrowest width that still gives every column its widest word
    EXPECT_DOUBLE_EQ(statsInfoMinimumWidth(2, 100, 1), 212);
    // The round trip: one entry of 100 still reserves three columns, 3 * 100 + 2 * 12 = 324, and
    // that width gives 100 back.
    EXPECT_DOUBLE_EQ(statsInfoColumns(1, statsInfoMinimumWidth(1, 100))[0].width(), 100);
}

TEST(StatsBreakpointsTest, MeasureTheGivenWidth)
{
    struct Case
    {
        int width;
        bool recap;
        StatsOverviewForm form;
    };

    // The widths sit in pairs on either side of a limit, 952 and 951, then 696 and 695. The 1200
    // case shows that width alone does not give the recap form without a recap.
    for (const Case &c : {Case{952, true, StatsOverviewForm::RowWithRecap},
                          Case{951, true, StatsOverviewForm::Row},
                          Case{1200, false, StatsOverviewForm::Row},
                          Case{696, true, StatsOverviewForm::Row},
                          Case{695, false, StatsOverviewForm::Column}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(statsOverviewForm(c.width, c.recap), c.form);
    }
    EXPECT_EQ(statsSectionColumns(776), 2);
    EXPECT_EQ(statsSectionColumns(775), 1);
}

TEST(StatsLookTest, DesktopLookKeepsTheFixedChartColoursAndTakesTheThemesRest)
{
    const AppTheme dark = desktopThemeFrom(appThemeDark());
    const StatsLook look = StatsLook::computer(dark);
    const StatsLook table = StatsLook::phone(Brightness::Dark);
    EXPECT_TRUE(look.forComputer);
    EXPECT_EQ(look.accent, QColor::fromRgba(0xFFF54BC7));
    EXPECT_EQ(look.estimateNote, QColor::fromRgba(0xFFC9B8C4));
    EXPECT_EQ(look.chartSoft, table.chartSoft);
    EXPECT_EQ(look.surface, dark.colors.surfaceContainer);
    EXPECT_EQ(look.text, dark.colors.onSurface);
    EXPECT_EQ(look.line, dark.divider);
    EXPECT_EQ(look.outline, dark.colors.outlineVariant);
    EXPECT_EQ(look.cardRadius, 8);
    EXPECT_TRUE(look.cardShadows.isEmpty());
    const StatsLook light = StatsLook::phone(Brightness::Light);
    EXPECT_FALSE(light.forComputer);
    // The outline is optional: the light phone look has none and one card shadow, whereas the
    // desktop look above has an outline and no shadow.
    EXPECT_FALSE(light.outline);
    EXPECT_EQ(light.background, QColor::fromRgba(0xFFF6F4F7));
    EXPECT_EQ(light.cardShadows.size(), 1);
}

TEST(StatsFiguresTest, TheThemeFontHasDigitsOfEqualWidth)
{
    // Qt 6.4 cannot ask a font for tabular figures, so the figures rely on the font's own
    for (const int size : {11, 14, 24, 32, 52}) {
        QFont font = QApplication::font();
        font.setPixelSize(size);
        // Bold is a separate face with its own advances, so the larger sizes are measured in it.
        font.setBold(size >= 24);
        const QFontMetricsF metrics(font);
        const double zero = metrics.horizontalAdvance(u'0');
        for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
            SCOPED_TRACE(size);
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QChar(digit)), zero);
        }
    }
}

TEST(FlowLayoutTest, WrapsAndAlignsLines)
{
    QWidget host;
    // 10 is the space between items and 4 the space between lines; passing the host installs the
    // layout on it.
    auto *flow = new FlowLayout(10, 4, &host);
    flow->setLineAlignment(Qt::AlignBottom);
    QList<QWidget *> items;
    for (const QSize size : {QSize(60, 20), QSize(60, 30), QSize(60, 10)}) {
        auto *item = new QWidget(&host);
        item->setFixedSize(size);
        flow->addWidget(item);
        items.append(item);
    }
    // 3 * 60 + 2 * 10 = 200 fits exactly, and 130 is just as exactly two items and one gap, so
    // both widths test a full line.
    EXPECT_EQ(flow->heightForWidth(200), 30);          // one line
    EXPECT_EQ(flow->heightForWidth(130), 30 + 4 + 10); // the third wraps
    flow->setGeometry(QRect(0, 0, 130, 44));
    EXPECT_EQ(items[0]->geometry(), QRect(0, 10, 60, 20)); // at the line's bottom
    EXPECT_EQ(items[1]->geometry(), QRect(70, 0, 60, 30));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 34, 60, 10));
    flow->setSpread(true);
    flow->setGeometry(QRect(0, 0, 400, 30));
    // QRect::right() is x + width - 1, so 399 is the last pixel of a width of 400.
    EXPECT_EQ(items[2]->geometry().right(), 399); // spread to both ends
}

} // namespace
} // namespace dazz::test
