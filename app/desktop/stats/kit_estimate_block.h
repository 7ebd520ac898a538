#pragma once

#include <functional>
#include <optional>

#include <QFrame>
#include <QList>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "models/date_time.h"
#include "models/project.h"
#include "services/statistics/stats_snapshot.h"
#endif

class QLabel;

namespace dazz {

class Clock;
class FeatureFlagSource;
class LocaleService;

// How many drills a kit has, how fast the user places them and how many hours it takes and
// still needs, on a kit's time log. Hidden for wishlist items, ended kits, without the
// statistics flag and without a pace or drills. Reads the current kit list when it renders,
// never subscribes. UI thread.
class KitEstimateBlock final : public QFrame
{
    Q_OBJECT
public:
    // The current kit list (the same object until it changes); empty without a repository.
    using KitList = std::function<const QList<Project> &()>;

    KitEstimateBlock(KitList kits,
                     const FeatureFlagSource *flags,
                     const Clock &clock,
                     LocaleService &locale,
                     bool computer = true,
                     QWidget *parent = nullptr);

    // Shows the figures of `kit`, or hides the block; call on every change of the kit.
    void render(const Project &kit);

    // How many times the pace was computed in this run, for the tests.
    static int paceComputations();

private:
    void renderLast();

    KitList m_kits;
    const FeatureFlagSource *m_flags;
    const Clock &m_clock;
    LocaleService &m_locale;
    bool m_computer;
    std::optional<Project> m_kit;
    QLabel *m_headline;
    QLabel *m_left;
    QLabel *m_detail;
};

// The pace of `kits` on the local day of `now`, remembered for the last list object and day.
std::optional<Pace> kitEstimatePaceOf(const QList<Project> &kits, const LocalDateTime &now);

} // namespace dazz
