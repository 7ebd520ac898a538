/*
 * Shows how long one kit takes: the whole estimate in hours, the hours left, and the drill count
 * and pace behind them. render() keeps the kit and renderLast() does the work, which a language
 * change repeats without the caller. Each pass checks that the kit qualifies, takes the pace from
 * a memo shared by all blocks of the run, and either fills the three labels or hides the block.
 * Nothing here watches the kit list or the date, so the figures are as fresh as the last pass.
 */
#include "desktop/stats/kit_estimate_block.h"

#include <cmath>

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "desktop/stats/stats_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/feature_flags.h"
#include "services/statistics/stats_kit_facts.h"
#include "services/statistics/stats_measures.h"
#include "services/statistics/stats_pace.h"
#include "styles/stats_look.h"
#include "styles/theme_applier.h"
#include "utils/clock.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {

// The pace memo: one entry for the whole run.
struct PaceMemo
{
    // a copy, so the list's buffer stays alive and a later list cannot take its address
    std::optional<QList<Project>> kits;
    // The start of the local day, so that times within one day compare equal.
    LocalDateTime day;
    std::optional<Pace> pace;
    // Counts the misses only; a remembered pace does not raise it.
    int computations = 0;
};

PaceMemo &memo()
{
    static PaceMemo entry;
    return entry;
}

} // namespace

// A hit needs the same list buffer and the same day. Calls at 09:00 and 17:00 with one list
// compute once, and the first call after midnight computes again. An equal list in another buffer
// is a miss, since contents are not compared. A missing pace is remembered like any other result.
std::optional<Pace> kitEstimatePaceOf(const QList<Project> &kits, const LocalDateTime &now)
{
    PaceMemo &entry = memo();
    const LocalDateTime today = now.startOfDay();
    if (entry.kits && entry.kits->isSharedWith(kits) && entry.day == today)
        return entry.pace;
    // Holding this copy also forces a later change of the caller's list into a new buffer, as Qt's
    // shared lists detach on write, so a changed list is noticed as a miss.
    entry.kits = kits;
    entry.day = today;
    entry.pace = paceFrom(kits, now);
    ++entry.computations;
    return entry.pace;
}

int KitEstimateBlock::paceComputations()
{
    return memo().computations;
}

KitEstimateBlock::KitEstimateBlock(KitList kits,
                                   const FeatureFlagSource *flags,
                                   const Clock &clock,
                                   LocaleService &locale,
                                   bool computer,
                                   QWidget *parent)
    : QFrame(parent)
    , m_kits(std::move(kits))
    , m_flags(flags)
    , m_clock(clock)
    , m_locale(locale)
    , m_computer(computer)
    , m_headline(statsLabel(u"estimateHeadline"_s, this, false))
    , m_left(statsLabel(u"estimateLeft"_s, this, false))
    , m_detail(statsLabel(u"estimateDetail"_s, this))
{
    setObjectName(u"kitEstimateBlock"_s);
    auto *box = new StatsFill(computer ? 7 : 10, this);
    box->setObjectName(u"estimateBox"_s);
    auto *outer = new QVBoxLayout(this);
    if (computer)
        outer->setContentsMargins(16, 6, 16, 4);
    else
        outer->setContentsMargins(16, 0, 16, 12);
    outer->addWidget(box);
    auto *inner = new QVBoxLayout(box);
    if (computer)
        inner->setContentsMargins(12, 10, 12, 10);
    else
        inner->setContentsMargins(14, 12, 14, 12);
    inner->setSpacing(6);
    auto *line = new FlowLayout(12, 2);
    line->setLineAlignment(Qt::AlignBottom);
    line->addWidget(m_headline);
    line->addWidget(m_left);
    inner->addLayout(line);
    inner->addWidget(m_detail);
    // May fire before the first render(); there is no kit then and the block just stays hidden.
    connect(&m_locale, &LocaleService::changed, this, [this] { renderLast(); });
    hide();
}

void KitEstimateBlock::render(const Project &kit)
{
    // Kept as a copy, so a language change can draw the kit again by itself.
    m_kit = kit;
    renderLast();
}

void KitEstimateBlock::renderLast()
{
    // Without a flag source the feature counts as off.
    const bool flagOn = m_flags && m_flags->isOn(kStatsFlag.toString());
    if (!m_kit || !flagOn || !isStatsKit(*m_kit)
        || ProjectStatusTypeBuilder::isEnded(m_kit->status())) {
        hide();
        return;
    }
    const Project &kit = *m_kit;
    // Comes after the cheap checks, so a block that stays hidden for its kit or flag never starts
    // a pace computation.
    const std::optional<Pace> pace = kitEstimatePaceOf(m_kits(), LocalDateTime::now(m_clock));
    const std::optional<Duration> estimate = pace ? estimateFor(kit, *pace) : std::nullopt;
    const std::optional<KitDrills> drills = drillsOf(kit);
    if (!pace || !estimate || !drills) {
        hide();
        return;
    }
    const AppLocalizations &l10n = m_locale.localizations();
    const QLocale locale(l10n.localeName());
    const StatsLook look =
        m_computer ? StatsLook::computer() : StatsLook::phone(appliedTheme().colors.brightness);
    // The division drops the part of an hour: 12 h 50 min reads as 12.
    m_headline->setText(l10n.statsKitEstimate(locale.toString(qint64(*estimate / 1h))));
    setStatsTextStyle(m_headline, look.estimateText, m_computer ? 14 : 17, 700);
    if (countedDuration(kit) == Duration::zero()) {
        m_left->hide();
    } else {
        // No remaining time counts as zero, and less than a full hour also reads as 0.
        const Duration left = remainingFor(kit, *pace).value_or(Duration::zero());
        m_left->setText(l10n.statsKitLeft(locale.toString(qint64(left / 1h))));
        m_left->show();
    }
    setStatsTextStyle(m_left, look.text, m_computer ? 13 : 15);
    const QString count = locale.toString(qint64(std::llround(drills->drills)));
    const QString drillsText =
        drills->estimated ? l10n.statsKitDrillsEstimated(count) : l10n.statsKitDrillsTyped(count);
    const StatsDrillShape shape = drillShapeOf(kit.drillType());
    const QString rate = locale.toString(qint64(std::llround(pace->forShape(shape))));
    // The rate is the one for the kit's shape either way, but the text names the shape only when
    // the pace has an entry of its own for it. A square kit whose pace has only a round entry gets
    // the general wording.
    bool ownRate = false;
    for (const auto &[key, value] : pace->byShape)
        ownRate = ownRate || key == shape;
    QString paceText = l10n.statsKitPace(rate);
    if (ownRate && shape == StatsDrillShape::Square)
        paceText = l10n.statsKitPaceSquare(rate);
    else if (ownRate && shape == StatsDrillShape::Round)
        paceText = l10n.statsKitPaceRound(rate);
    m_detail->setText(drillsText + u' ' + paceText);
    setStatsTextStyle(m_detail, look.estimateNote, m_computer ? 12 : 13);
    // Relies on the box being the first item of the outer layout, as the constructor adds it;
    // putting another widget before it would break the cast.
    static_cast<StatsFill *>(layout()->itemAt(0)->widget())->setFill(look.estimateBackground);
    show();
    update();
}

} // namespace dazz
