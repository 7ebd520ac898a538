/*
 * Tests the controller behind the recap card: loading and decoding covers, replacing the recap,
 * rendering the PNG and disposing. A fake source of cover files records each requested address and
 * answers from two pictures of different sizes, so a decoded size tells which picture was used.
 * Time comes from a fake clock that moves only when a test advances it, so timeouts and hour-long
 * downloads take no real time. Decoding does run on the global thread pool, and tests that don't
 * wait through runTask must drain the pool and the event loop in turns.
 */
#include "desktop/stats/recap_card_controller.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include "desktop/stats/recap_cover_files.h"
#include "fake_clock.h"
#include "run_task.h"
#include "stats_fixture.h"
#include "utils/error.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// Addresses say what happens: "…/big" and "…/small" give pictures (their thumbnails too,
// unless "nothumb" is in the address), "…/broken" fails, "…/stall" gives one after an hour.
class FakeCoverFiles final : public RecapCoverFiles
{
public:
    FakeCoverFiles(FakeClock &clock, const QString &folder)
        : m_clock(clock)
        , m_folder(folder)
    {
        // The two sizes differ on purpose: big is shrunk to 384×256 on decoding, while small keeps
        // its 200×300, so size alone identifies a cover.
        QImage(600, 400, QImage::Format_RGB32).save(folder + u"/big.png"_s);
        QImage(200, 300, QImage::Format_RGB32).save(folder + u"/small.png"_s);
    }

    QString thumbnailUrlFor(const QString &url) const override { return url + u"_t"_s; }

    QCoro::Task<QString> fileFor(QString url) override
    {
        // Recorded before the outcome is known, so failed and stalled requests count as well.
        asked.append(url);
        if (url.contains(u"stall"_s)) {
            co_await m_clock.sleep(1h);
            co_return m_folder + u"/big.png"_s;
        }
        // Must come before the checks for big and small: "small-nothumb_t" also contains "small"
        // and would otherwise get a picture.
        if (url.contains(u"nothumb"_s) && url.endsWith(u"_t"_s))
            throw Error(u"404"_s);
        if (url.contains(u"big"_s))
            co_return m_folder + u"/big.png"_s;
        if (url.contains(u"small"_s))
            co_return m_folder + u"/small.png"_s;
        throw Error(u"404"_s);
    }

    QStringList asked;

private:
    FakeClock &m_clock;
    QString m_folder;
};

StatsRecap recapWith(const QStringList &urls)
{
    StatsRecap recap;
    recap.year = 2025;
    recap.kits = 3;
    for (const QString &url : urls)
        recap.covers.append(kit(ProjectStatusTypes::CompletedKept, {.imageUrl = url}));
    return recap;
}

class RecapCardControllerTest : public ::testing::Test
{
protected:
    // The body of the destructor runs before the members are destroyed, so the clock and the files
    // still exist for the coroutines it wakes. Two hours outlast the one-hour stall.
    ~RecapCardControllerTest() override
    {
        // late downloads and decodes end before the next test
        m_clock.advance(2h);
        // Waiting and event processing alternate because a finished decode is taken up in the
        // event loop, which may queue further work on the pool.
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<RecapCardController> controller(const QStringList &urls)
    {
        return std::make_unique<RecapCardController>(
            recapWith(urls), m_files, m_clock, u"dazzloom.app"_s);
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    // Declared after the folder and the clock because its constructor uses both.
    std::shared_ptr<FakeCoverFiles> m_files =
        std::make_shared<FakeCoverFiles>(m_clock, m_dir.path());
};

TEST(RecapCoverDecodeSizeTest, ShorterSideAtMost256NeverEnlarged)
{
    // The factor is 256/400 = 0.64, and 600 × 0.64 = 384. The next case has a shorter side of 200,
    // already under the limit, and 1000 × 256/257 = 996.1 gives 996.
    EXPECT_EQ(recapCoverDecodeSize(QSize(600, 400)), QSize(384, 256));
    EXPECT_EQ(recapCoverDecodeSize(QSize(200, 300)), QSize(200, 300));
    EXPECT_EQ(recapCoverDecodeSize(QSize(1000, 257)), QSize(996, 256));
}

TEST_F(RecapCardControllerTest, DecodesCoversSmallAndFallsBackToTheFullPicture)
{
    auto recap =
        controller({u"https://p/big"_s, u"https://p/broken"_s, u"https://p/small-nothumb"_s});
    EXPECT_TRUE(recap->offersCovers()); // offered while loading
    QSignalSpy changed(recap.get(), &RecapCardController::changed);
    runTask(recap->loadCovers());
    ASSERT_TRUE(recap->coversReady());
    ASSERT_EQ(recap->covers().size(), 2); // the broken one is left out
    EXPECT_EQ(recap->covers()[0].size(), QSize(384, 256));
    EXPECT_EQ(recap->covers()[1].size(), QSize(200, 300));
    // One signal for the whole load, not one for each cover.
    EXPECT_EQ(changed.count(), 1);
    // Sorting makes the comparison independent of the order of requests. The full big picture is
    // absent from the list because its thumbnail succeeded.
    m_files->asked.sort();
    EXPECT_EQ(m_files->asked,
              (QStringList{u"https://p/big_t"_s,
                           u"https://p/broken"_s,
                           u"https://p/broken_t"_s,
                           u"https://p/small-nothumb"_s,
                           u"https://p/small-nothumb_t"_s}));
}

TEST_F(RecapCardControllerTest, RecapWithoutCoversOffersNone)
{
    auto recap = controller({});
    runTask(recap->loadCovers());
    EXPECT_TRUE(recap->coversReady());
    EXPECT_FALSE(recap->offersCovers());
}

TEST_F(RecapCardControllerTest, SameAddressesInOrderKeepTheCoversAnotherOrderDropsThem)
{
    auto recap = controller({u"https://p/big"_s, u"https://p/small"_s});
    runTask(recap->loadCovers());
    ASSERT_EQ(recap->covers().size(), 2);
    recap->setShowHours(false);

    StatsRecap same = recapWith({u"https://p/big"_s, u"https://p/small"_s});
    same.kits = 4;
    recap->setRecap(same);
    EXPECT_TRUE(recap->coversReady());
    EXPECT_EQ(recap->covers().size(), 2);
    EXPECT_EQ(recap->recap().kits, 4);
    EXPECT_FALSE(recap->showHours()); // the user's options stay
    // An unchanged count after the next call proves that a finished load is not repeated.
    const qsizetype asked = m_files->asked.size();
    runTask(recap->loadCovers()); // the same, finished load
    EXPECT_EQ(m_files->asked.size(), asked);

    recap->setRecap(recapWith({u"https://p/small"_s, u"https://p/big"_s}));
    EXPECT_FALSE(recap->coversReady());
    EXPECT_TRUE(recap->covers().isEmpty());
    runTask(recap->loadCovers());
    EXPECT_EQ(recap->covers().size(), 2);
    // The small picture now comes first: covers follow the order of addresses in the recap.
    EXPECT_EQ(recap->covers()[0].size(), QSize(200, 300));
}

TEST_F(RecapCardControllerTest, StaleLoadChangesNothing)
{
    auto recap = controller({u"https://p/stall"_s});
    // The task starts running at once and is suspended in the fake sleep, so it is still pending
    // when the recap is replaced.
    QCoro::Task<> first = recap->loadCovers();
    recap->setRecap(recapWith({u"https://p/small"_s}));
    runTask(recap->loadCovers());
    ASSERT_EQ(recap->covers().size(), 1);
    m_clock.advance(1h); // the stale load ends now
    runTask(std::move(first));
    ASSERT_EQ(recap->covers().size(), 1);
    // A leak from the stale load would show here as 384×256, the decoded size of the stalled
    // picture.
    EXPECT_EQ(recap->covers()[0].size(), QSize(200, 300));
}

TEST_F(RecapCardControllerTest, StalledCoverIsLeftOutAfterFifteenSeconds)
{
    auto recap = controller({u"https://p/stall"_s, u"https://p/big"_s});
    QCoro::Task<> load = recap->loadCovers();
    for (int i = 0; i < 3; ++i) { // the quick cover decodes
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(recap->coversReady());
    // Fourteen seconds and then one more hit the limit exactly, so the test fails if the limit is
    // shorter or longer.
    m_clock.advance(14s);
    EXPECT_FALSE(recap->coversReady());
    m_clock.advance(1s);
    runTask(std::move(load));
    ASSERT_TRUE(recap->coversReady());
    ASSERT_EQ(recap->covers().size(), 1);
    EXPECT_EQ(recap->covers()[0].size(), QSize(384, 256));
    m_clock.advance(1h); // the stalled download ends late and is dropped
    QCoreApplication::processEvents();
    EXPECT_EQ(recap->covers().size(), 1);
}

TEST_F(RecapCardControllerTest, PngTwiceWaitsForOneLoad)
{
    auto recap = controller({u"https://p/small"_s});
    // Both calls are made before either result is awaited, so the second finds the cover load of
    // the first under way. The single address checked below shows that they share it.
    QCoro::Task<QByteArray> first = recap->png(u"en"_s);
    QCoro::Task<QByteArray> second = recap->png(u"en"_s);
    const QByteArray a = runTask(std::move(first));
    const QByteArray b = runTask(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(m_files->asked, QStringList{u"https://p/small_t"_s});
    EXPECT_EQ(QImage::fromData(a).size(), QSize(1080, 1350));
    EXPECT_EQ(recap->fileName(), u"dazzloom-2025.png"_s);
}

TEST_F(RecapCardControllerTest, DisposedMidLoadNotifiesNothing)
{
    auto recap = controller({u"https://p/stall"_s});
    QSignalSpy changed(recap.get(), &RecapCardController::changed);
    QCoro::Task<> load = recap->loadCovers();
    recap->dispose();
    // Even an option changed after disposal must not emit the signal.
    recap->setShowCovers(false);
    m_clock.advance(1h);
    runTask(std::move(load));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(recap->covers().isEmpty());
    EXPECT_FALSE(recap->coversReady());
}

TEST_F(RecapCardControllerTest, OffersHoursFromOneHour)
{
    StatsRecap recap = recapWith({});
    // Durations count microseconds: this is one short of an hour, and the next value is exactly
    // one.
    recap.hours = Duration(3'599'999'999);
    RecapCardController under(recap, m_files, m_clock, u"a"_s);
    EXPECT_FALSE(under.offersHours());
    recap.hours = Duration(3'600'000'000);
    RecapCardController hour(recap, m_files, m_clock, u"a"_s);
    EXPECT_TRUE(hour.offersHours());
}

} // namespace
} // namespace dazz::test
