/*
 * Checks the time estimate shown for a kit: its texts, when it stays hidden, and how often the
 * user's pace is computed. The fixture holds three finished kits as history under a fixed clock
 * and time zone, and started() makes the kit being looked at. The block reads the history through
 * a callable, so tests can change m_kits, the flag or the clock between render() calls on the same
 * block.
 */
#include "desktop/stats/kit_estimate_block.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "fake_clock.h"
#include "l10n/locale_service.h"
#include "stats_fixture.h"
#include "time_zone.h"
#include "utils/feature_flag_source.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

class Flags final : public FeatureFlagSource
{
public:
    bool isOn(const QString &flagKey) const override
    {
        // Answers for one key only: a block that asked for another flag would find it off and stay
        // hidden.
        return on && flagKey == u"dazzloom-stats"_s;
    }

    bool on = true;
};

// Three square kits of 10,000 drills finished in 10 hours each: 1,000 square drills an hour.
class KitEstimateBlockTest : public ::testing::Test
{
protected:
    KitEstimateBlockTest()
    {
        m_locale.initialize();
        m_clock.setNow(at(2025, 3, 15).instant());
        for (int i = 0; i < 3; ++i) {
            m_kits.append(kit(ProjectStatusTypes::CompletedKept,
                              {.documentID = u"done%1"_s.arg(i),
                               .numberOfDrills = 10000,
                               .dateFinished = at(2024, 6 + i, 1),
                               .workLogRecords = QList{session(at(2024, 5 + i, 1), 5h),
                                                       session(at(2024, 5 + i, 2), 5h)}}));
        }
    }

    Project started(Duration counted, double drills = 8000) const
    {
        // Zero time gives a kit without sessions, not one with an empty session. At 1,000 drills
        // an hour the default 8,000 drills take 8 hours.
        QList<WorkLogRecord> sessions;
        if (counted > Duration::zero())
            sessions.append(session(at(2025, 3, 1), counted));
        return kit(ProjectStatusTypes::Started,
                   {.documentID = u"now"_s, .numberOfDrills = drills, .workLogRecords = sessions});
    }

    std::unique_ptr<KitEstimateBlock> block()
    {
        // The return type is spelled out because a lambda without it would return a copy of the
        // list, and the check for a new list object would mean nothing.
        return std::make_unique<KitEstimateBlock>(
            [this]() -> const QList<Project> & { return m_kits; }, &m_flags, m_clock, m_locale);
    }

    // Declared first, so the zone is set before any date is made and restored after everything
    // else is gone.
    ScopedTimeZone m_zone{"UTC0"};
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    FakeClock m_clock;
    Flags m_flags;
    QList<Project> m_kits;
};

TEST_F(KitEstimateBlockTest, ShowsHoursAtThePaceWhatIsLeftAndTheShapeSentence)
{
    const auto shown = block();
    shown->render(started(3h + 20min));
    EXPECT_FALSE(shown->isHidden());
    EXPECT_EQ(child<QLabel>(*shown, u"estimateHeadline"_s)->text(), u"≈ 8 h at your pace"_s);
    // 4 h 40 min left: the remainder is dropped
    EXPECT_EQ(child<QLabel>(*shown, u"estimateLeft"_s)->text(), u"about 4 h left"_s);
    EXPECT_EQ(child<QLabel>(*shown, u"estimateDetail"_s)->text(),
              u"8,000 drills. You place about 1,000 square drills an hour."_s);

    // Nothing has been worked yet, so the time left would only repeat the headline and its label
    // is hidden.
    shown->render(started(Duration::zero()));
    EXPECT_TRUE(child<QLabel>(*shown, u"estimateLeft"_s)->isHidden());
    // 10,000 drills take 10 hours and 12 are counted; the result stops at 0 and does not become
    // -2.
    shown->render(started(12h, 10000));
    EXPECT_EQ(child<QLabel>(*shown, u"estimateLeft"_s)->text(), u"about 0 h left"_s);
}

TEST_F(KitEstimateBlockTest, ShowsNothingForEndedKitsWishesOrWithoutTheFlag)
{
    const auto shown = block();
    for (const ProjectStatusTypes status : {ProjectStatusTypes::CompletedSold,
                                            ProjectStatusTypes::Abandoned,
                                            ProjectStatusTypes::WishList}) {
        // The drill count is one that gives an estimate for a started kit, so only the status can
        // hide the block.
        shown->render(kit(status, {.numberOfDrills = 8000}));
        EXPECT_TRUE(shown->isHidden());
    }
    shown->render(kit(ProjectStatusTypes::Started, {.isWishList = true, .numberOfDrills = 8000}));
    EXPECT_TRUE(shown->isHidden());
    shown->render(started(1h, 0)); // no drills and no canvas size
    EXPECT_TRUE(shown->isHidden());
    m_flags.on = false;
    shown->render(started(1h));
    EXPECT_TRUE(shown->isHidden());
    // Switched on again so that the last check depends on the number of finished kits alone.
    m_flags.on = true;
    m_kits.removeLast(); // two samples give no pace
    shown->render(started(1h));
    EXPECT_TRUE(shown->isHidden());
}

TEST_F(KitEstimateBlockTest, ComputesThePaceOncePerListObjectAndDay)
{
    const auto shown = block();
    // The counter is static and shared with the other tests, so only the difference counts.
    const int before = KitEstimateBlock::paceComputations();
    shown->render(started(1h));
    shown->render(started(2h));
    EXPECT_EQ(KitEstimateBlock::paceComputations(), before + 1);
    // equal contents in a new list object: computed again
    m_kits = QList<Project>(m_kits.begin(), m_kits.end());
    // Copying by iterators gave the list its own storage; a plain QList copy would share the old
    // data.
    shown->render(started(1h));
    EXPECT_EQ(KitEstimateBlock::paceComputations(), before + 2);
    // The history is unchanged, so the new day alone must cause the third computation.
    m_clock.setNow(at(2025, 3, 16).instant());
    shown->render(started(1h));
    EXPECT_EQ(KitEstimateBlock::paceComputations(), before + 3);
}

} // namespace
} // namespace dazz::test
