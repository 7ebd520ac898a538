/*
 * Tests how the recap card is laid out and painted, from the grid of lit cells that spells the
 * year to the finished 1080×1350 image. Most tests build a card from one fixed recap, change a
 * field or two and read the computed layout, which needs no rendering. The others render: some
 * probe single pixels or compare PNG bytes, and the last compares whole pictures with stored ones,
 * within a tolerance. Fixed figures, generated covers and an explicit language keep the input the
 * same from run to run.
 */
#include "desktop/stats/recap_card.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include "dazz_build_paths.h"
#include "desktop/stats/recap_style.h"
#include "desktop/stats/recap_year_header.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "run_task.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// In microseconds, the unit Duration is built from here, so a minute is 60'000'000.
constexpr std::int64_t kHour = 3'600'000'000;

StatsRecap recap2025()
{
    StatsRecap recap;
    recap.year = 2025;
    recap.kits = 12;
    recap.drills = 184'320;
    // 143 h 20 min, so the hours figure has a part to drop.
    recap.hours = Duration(143 * kHour + 20 * 60'000'000LL);
    recap.shop = u"Diamond Dotz Corner"_s;
    recap.artist = u"Aurelia Stone"_s;
    return recap;
}

QImage coverPicture(int i)
{
    QImage image(300, 200, QImage::Format_RGB32);
    // Hue steps of 40° keep nine pictures apart, from 0° for the first to 320° for the ninth. The
    // centred square takes the opposite hue, so a wrong crop or a swapped cover is visible.
    image.fill(QColor::fromHsv((i * 40) % 360, 160, 220));
    QPainter painter(&image);
    painter.fillRect(QRect(100, 50, 100, 100), QColor::fromHsv((i * 40 + 180) % 360, 200, 120));
    return image;
}

QImage decode(const QByteArray &png)
{
    QBuffer buffer;
    // The data has to be set while the buffer is closed, since QBuffer ignores setData once it is
    // open.
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

class RecapCardTest : public ::testing::Test
{
protected:
    RecapCard card(const StatsRecap &recap,
                   const QString &language = u"en"_s,
                   QList<QImage> covers = {},
                   bool showCovers = true,
                   bool showHours = true) const
    {
        // The localizations live only until this method returns, so the card can read them in its
        // constructor and not later.
        const std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(language);
        return RecapCard(recap, *l10n, std::move(covers), showCovers, showHours, u"dazzloom.app"_s);
    }
};

TEST(RecapYearGridTest, LightsTheDigitsOfTheYear)
{
    const RecapYearGrid grid(2025);
    // 244 cells are 61 dots of four cells each. The loops below check that they stay in rows 6 to
    // 19, and which columns the top row lights.
    EXPECT_EQ(grid.litCount(), 244);
    int outside = 0;
    QList<int> rowSix;
    for (int r = 0; r < RecapYearGrid::kRows; ++r) {
        for (int c = 0; c < RecapYearGrid::kColumns; ++c) {
            if (grid.isLit(r, c) && (r < 6 || r > 19))
                ++outside;
            if (r == 6 && grid.isLit(r, c))
                rowSix.append(c);
        }
    }
    EXPECT_EQ(outside, 0);
    QList<int> expected;
    // The tops of 2, 0, 2 and 5. The first three are rounded and light six cells each, while the 5
    // has a flat top across its full ten. Digits start twelve columns apart, at 0, 12, 24 and 36.
    for (const auto &[from, to] : {std::pair{2, 7}, {14, 19}, {26, 31}, {36, 45}}) {
        for (int c = from; c <= to; ++c)
            expected.append(c);
    }
    EXPECT_EQ(rowSix, expected);

    // a three-character year starts at column 6, a five-character one is cut at both ends
    EXPECT_TRUE(RecapYearGrid(999).isLit(8, 6));
    // Three digits of ten columns with two gaps of two take 34 of the 46 columns, which leaves 6
    // on either side.
    EXPECT_FALSE(RecapYearGrid(999).isLit(8, 5));
    // of the first "1" only its foot's right dot shows, of the last two dots
    EXPECT_EQ(RecapYearGrid(11111).litCount(), 4 + 3 * 40 + 8);
}

TEST(RecapYearGridTest, SymbolsAndShadesFollowTheCellHash)
{
    EXPECT_EQ(RecapYearGrid::symbolAt(0, 0), u'A');
    EXPECT_EQ(RecapYearGrid::symbolAt(0, 1), u'H');
    EXPECT_EQ(RecapYearGrid::symbolAt(1, 0), u'X');
    EXPECT_EQ(RecapYearGrid::symbolAt(25, 45), u'X');
    // A higher shade number is a lighter colour. The pixel test further down checks these same
    // three cells in the painted image.
    EXPECT_EQ(RecapYearGrid::shadeAt(6, 2), 0);
    EXPECT_EQ(RecapYearGrid::shadeAt(7, 45), 5); // 4, one lighter by its jitter
    EXPECT_EQ(RecapYearGrid::shadeAt(18, 0), 0); // 1, one darker
}

TEST_F(RecapCardTest, FiguresFollowTheRecap)
{
    struct Case
    {
        const char *name;
        double drills;
        Duration hours;
        bool showHours;
        QString language;
        QList<RecapFigure> figures;
    };

    // The cases vary only drills, hours, the switch and the language; the rest comes from
    // recap2025, hence the 12 kits in each. A zero for drills leaves that figure out. Hours are
    // cut down to whole ones, so 2 h 50 min reads as 2, while drills are rounded, so 1234.5 reads
    // as 1,235.
    for (const Case &c : {
             Case{"exactly an hour",
                  0,
                  Duration(kHour),
                  true,
                  u"en"_s,
                  {{u"12"_s, u"kits finished"_s}, {u"1"_s, u"hour of it"_s}}},
             Case{"just under an hour",
                  0,
                  Duration(kHour - 1),
                  true,
                  u"en"_s,
                  {{u"12"_s, u"kits finished"_s}}},
             Case{"hours switched off",
                  0,
                  Duration(5 * kHour),
                  false,
                  u"en"_s,
                  {{u"12"_s, u"kits finished"_s}}},
             Case{"2 h 50 min",
                  0,
                  Duration(2 * kHour + 50 * 60'000'000LL),
                  true,
                  u"en"_s,
                  {{u"12"_s, u"kits finished"_s}, {u"2"_s, u"hours of it"_s}}},
             Case{"half a drill rounds up",
                  1234.5,
                  Duration(0),
                  true,
                  u"en"_s,
                  {{u"12"_s, u"kits finished"_s}, {u"1,235"_s, u"drills placed"_s}}},
             Case{"German grouping",
                  1234.5,
                  Duration(0),
                  true,
                  u"de"_s,
                  {{u"12"_s, lookupAppLocalizations(u"de"_s)->statsKitsFinished(12)},
                   {u"1.235"_s, lookupAppLocalizations(u"de"_s)->statsDrillsPlaced(1235)}}},
         }) {
        SCOPED_TRACE(c.name);
        StatsRecap recap = recap2025();
        recap.drills = c.drills;
        recap.hours = c.hours;
        const RecapCard shown = card(recap, c.language, {}, true, c.showHours);
        EXPECT_EQ(shown.layout().figures, c.figures);
        // A second figure is the hours in some cases and the drills in others, and only the former
        // sets the flag. Zero drills tell the two apart.
        EXPECT_EQ(shown.layout().withHours, c.figures.size() > 1 && c.drills == 0);
    }
}

TEST_F(RecapCardTest, CoversOnWithoutPicturesIsLaidOutAsWithout)
{
    const RecapCardLayout without = card(recap2025(), u"en"_s, {}, true).layout();
    EXPECT_FALSE(without.withCovers);
    EXPECT_EQ(without.headerGap, 56);
    EXPECT_EQ(without.titlePixelSize, 72);
    EXPECT_EQ(without.header, QRectF(64, 64, 952, 552));
    // The content starts below the header and its gap, at 64 + 552 + 56 = 672.
    EXPECT_EQ(without.contentArea.top(), 64 + 552 + 56);
    // one figure keeps a third of the width
    StatsRecap single = recap2025();
    single.drills = 0;
    single.hours = Duration(0);
    const RecapCardLayout one = card(single).layout();
    ASSERT_EQ(one.figureColumns.size(), 1);
    // Three columns share 952 minus 48 for the gaps, which gives about 301.3 each. A lone figure
    // isn't stretched over the free space.
    EXPECT_NEAR(one.figureColumns.first().width(), (952.0 - 48) / 3, 1e-9);

    const RecapCardLayout with =
        card(recap2025(), u"en"_s, {coverPicture(0), coverPicture(1)}, true).layout();
    EXPECT_TRUE(with.withCovers);
    EXPECT_EQ(with.headerGap, 52);
    EXPECT_EQ(with.titlePixelSize, 64);
    EXPECT_EQ(with.coverRects.size(), 2);
    // The covers start at 512 + 48 = 560, to the right of the text column, and the second is 134
    // further on: its side of 124 plus a gap of 10. Three in a row end at 952, the full content
    // width.
    EXPECT_EQ(with.coverRects[1], QRectF(512 + 48 + 134, 0, 124, 124));
    // A picture is there but the switch is off, so the layout has no covers either.
    EXPECT_FALSE(card(recap2025(), u"en"_s, {coverPicture(0)}, false).layout().withCovers);
}

TEST_F(RecapCardTest, LongFavouriteEndsInAnEllipsisOnLineTwo)
{
    StatsRecap recap = recap2025();
    recap.shop = u"The Very Long Name Of A Shop That Sells Diamond Painting Kits Of Every Size "
                 "And Colour Under The Sun"_s;
    const RecapCardLayout layout = card(recap).layout();
    ASSERT_EQ(layout.favouriteNameLines.size(), 2);
    const QStringList shop = layout.favouriteNameLines.first();
    ASSERT_EQ(shop.size(), 2);
    EXPECT_TRUE(shop[1].endsWith(u'…')) << shop[1].toStdString();
    EXPECT_LE(layout.favouriteRects.first().width(), 440);
    // Each favourite wraps on its own: the long shop name doesn't affect the artist's single line.
    EXPECT_EQ(layout.favouriteNameLines[1], QStringList{u"Aurelia Stone"_s});
}

TEST_F(RecapCardTest, TallContentIsScaledDownAndHeaderAndFooterKeepTheirPlace)
{
    const RecapCardLayout normal = card(recap2025()).layout();
    EXPECT_EQ(normal.contentScale, 1);

    // favourites of two lines each, stacked in the narrow text column beside the covers
    StatsRecap many = recap2025();
    many.shop = QString(u"Shop "_s).repeated(40);
    many.artist = QString(u"Artist "_s).repeated(40);
    const RecapCardLayout tall = card(many, u"de"_s, {coverPicture(0)}).layout();
    ASSERT_GT(tall.contentSize.height(), tall.contentArea.height());
    // The scale is the available height divided by the natural one, so the scaled content fills
    // the area exactly.
    EXPECT_NEAR(tall.contentSize.height() * tall.contentScale, tall.contentArea.height(), 1e-6);
    EXPECT_EQ(tall.header, normal.header);
    EXPECT_EQ(tall.footer, normal.footer);

    // a value wider than its column is drawn smaller, never larger
    StatsRecap wide = recap2025();
    wide.drills = 1e15;
    const RecapCardLayout shrunk = card(wide).layout();
    // The default arguments make a missing entry fail: 1 isn't below 1 here, and 0 doesn't equal 1
    // on the next line.
    EXPECT_LT(shrunk.valueScales.value(1, 1), 1);
    EXPECT_EQ(shrunk.valueScales.value(0, 0), 1);
}

TEST_F(RecapCardTest, UkrainianWordsTakeThePlatformFont)
{
    // the words fall back, the brand texts keep the bundled family: both render
    const QImage image = renderRecapImage(card(recap2025(), u"uk"_s));
    EXPECT_EQ(image.size(), QSize(1080, 1350));
}

TEST(RecapFontTest, BundledFamilyIsRegistered)
{
    const QFont font = recapFont(QString::fromUtf16(kRecapFontFamily), 32, 700);
    // QFontInfo reports the family that was actually matched. QFont itself would return the
    // requested name even if the font weren't registered.
    EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf16(kRecapFontFamily));
}

TEST_F(RecapCardTest, PngHasTheHeaderPixelsAndIsTheSameEveryTime)
{
    const RecapCard shown = card(recap2025(), u"en"_s, {coverPicture(0), coverPicture(1)});
    const QByteArray first = runTask(renderOffscreenPng(shown));
    const QByteArray second = runTask(renderOffscreenPng(shown));
    // Compares encoded bytes, so both the painting and the PNG encoding have to be repeatable.
    EXPECT_EQ(first, second);
    const QImage image = decode(first);
    ASSERT_EQ(image.size(), QSize(1080, 1350));
    // Cells are 20 pixels apart, and the probes lie at x = 93 + 20 × column and y = 91 + 20 × row.
    // Cell (6, 2) is therefore at 133, 211. A change to the header's position or cell size moves
    // these points.
    EXPECT_EQ(image.pixel(133, 211), 0xFF6E1A78u); // cell (6, 2)
    EXPECT_EQ(image.pixel(93, 451), 0xFF6E1A78u);  // cell (18, 0), a shade darker
    EXPECT_EQ(image.pixel(993, 231), 0xFFFF86DCu); // cell (7, 45), a shade lighter
    EXPECT_EQ(image.pixel(10, 10), 0xFFFBFAFCu);
    // a new card of the same recap paints the same pixels
    EXPECT_EQ(
        runTask(renderOffscreenPng(card(recap2025(), u"en"_s, {coverPicture(0), coverPicture(1)}))),
        first);
}

// Compares with a committed picture; regenerates them with DAZZ_UPDATE_GOLDENS=1.
void expectLikeGolden(const QImage &actual, const QString &name)
{
    const QString goldenPath = QString::fromUtf8(DAZZ_RECAP_GOLDENS) + u'/' + name + u".png"_s;
    if (qEnvironmentVariableIntValue("DAZZ_UPDATE_GOLDENS") == 1) {
        // A failed ASSERT leaves only this helper, so the calling test goes on to its next
        // picture.
        ASSERT_TRUE(actual.save(goldenPath));
        return;
    }
    QImage golden(goldenPath);
    ASSERT_FALSE(golden.isNull()) << goldenPath.toStdString();
    // Both images get the same format, so that a difference in storage can't count as a difference
    // in colour.
    golden = golden.convertToFormat(QImage::Format_ARGB32);
    const QImage shown = actual.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), golden.size());
    QImage diff(shown.size(), QImage::Format_ARGB32);
    double total = 0;
    qint64 far = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = golden.pixel(x, y);
            const int dr = std::abs(qRed(a) - qRed(b));
            const int dg = std::abs(qGreen(a) - qGreen(b));
            const int db = std::abs(qBlue(a) - qBlue(b));
            const int da = std::abs(qAlpha(a) - qAlpha(b));
            total += dr + dg + db + da;
            const int most = std::max({dr, dg, db, da});
            // Counts pixels with at least one channel more than 32 levels off. The mean alone
            // would hide a small area that is completely wrong.
            if (most > 32)
                ++far;
            // Differences are multiplied by four to make faint ones visible. From 64 levels on,
            // the red stays at 255.
            diff.setPixel(x, y, qRgb(std::min(255, most * 4), 0, 0));
        }
    }
    const double pixels = double(shown.width()) * shown.height();
    // The total covers four channels per pixel, so the mean is in levels of one channel.
    const double mean = total / (pixels * 4);
    const double farShare = double(far) / pixels;
    EXPECT_LE(mean, 1.0) << name.toStdString();
    // Of the 1,458,000 pixels in a full card, 7,290 may be far off, which leaves room for small
    // differences in edge smoothing.
    EXPECT_LE(farShare, 0.005) << name.toStdString();
    // These limits repeat the two expectations above and must change with them, or a failure
    // leaves no pictures to look at.
    if (mean > 1.0 || farShare > 0.005) {
        QDir().mkpath(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
        shown.save(QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u"/recap_golden_"_s + name
                   + u"_actual.png"_s);
        diff.save(QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u"/recap_golden_"_s + name
                  + u"_diff.png"_s);
    }
}

TEST_F(RecapCardTest, MatchesTheGoldenPictures)
{
    StatsRecap plain = recap2025();
    expectLikeGolden(renderRecapImage(card(plain, u"en"_s, {}, false)), u"no_covers"_s);
    // Nine covers, each with its own hue, so that a change in their order shows.
    QList<QImage> covers;
    for (int i = 0; i < 9; ++i)
        covers.append(coverPicture(i));
    expectLikeGolden(renderRecapImage(card(plain, u"en"_s, covers)), u"covers_hours"_s);
    expectLikeGolden(renderRecapImage(card(plain, u"de"_s)), u"german"_s);
}

} // namespace
} // namespace dazz::test
