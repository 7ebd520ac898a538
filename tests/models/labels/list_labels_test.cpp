/*
 * Checks the titles and colours that belong to kit statuses and list filters, and the rules for
 * offering the abandoned status. Titles are compared through the shared English texts, with one
 * look at German to show that the passed language is used. FakeFlags replaces the real flag
 * source, so the abandoned rules can run with the flag on, off or without a source. The colour
 * test walks the status enum by number and so depends on its order.
 */
#include <gtest/gtest.h>

#include "english_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/labels/abandoned_status.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/status_colors.h"
#include "models/labels/status_localizations.h"
#include "models/project.h"
#include "utils/feature_flag_source.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

namespace FL = FilterLocalizations;
using S = ProjectStatusTypes;

using test::english;

TEST(FilterLocalizationsTest, RangeTitlesCutBoundsAndPickTheirKey)
{
    const auto &l10n = english();

    struct Case
    {
        // The upper bound comes first, in the table as in the calls, so {30.7, 20.2} reads as
        // "20-30".
        std::optional<double> largest;
        std::optional<double> smallest;
        QString size;
        QString price;
        QString drills;
    };

    // Bounds are cut toward zero: 30.7 becomes 30 and -0.9 becomes 0. With one bound the title
    // turns into "Less than" or "More than", and with none it is empty. 1e30 does not fit an int
    // and is held at 2147483647, the largest 32-bit value.
    const Case cases[] = {
        {30.7, 20.2, u"20-30 cm"_s, u"$20-$30"_s, u"20-30"_s},
        {30.7, std::nullopt, u"Less than 30 cm"_s, u"Less than $30"_s, u"Less than 30"_s},
        {std::nullopt, 5000, u"More than 5000 cm"_s, u"More than $5000"_s, u"More than 5000"_s},
        {std::nullopt, std::nullopt, QString(), QString(), QString()},
        {-0.9, std::nullopt, u"Less than 0 cm"_s, u"Less than $0"_s, u"Less than 0"_s},
        {1e30,
         std::nullopt,
         u"Less than 2147483647 cm"_s,
         u"Less than $2147483647"_s,
         u"Less than 2147483647"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.toStdString());
        EXPECT_EQ(FL::sizeFilterTitle(l10n, c.largest, c.smallest, u"cm"_s), c.size);
        EXPECT_EQ(FL::priceFilterTitle(l10n, u"$"_s, c.largest, c.smallest), c.price);
        EXPECT_EQ(FL::numberOfDrillsFilterTitle(l10n, c.largest, c.smallest), c.drills);
    }
}

TEST(FilterLocalizationsTest, IdTitlesKnowOnlyTheirOwnIds)
{
    const auto &l10n = english();

    struct Case
    {
        QString id;
        std::optional<QString> any;
        std::optional<QString> date;
        std::optional<QString> rating;
    };

    // An empty brace means nullopt, the answer of a lookup that does not know the id. No id is
    // known to more than one lookup: "any_rating" belongs to the any titles, not to the rating
    // titles. Matching is case-sensitive, so "Any_Status" is unknown to all three.
    const Case cases[] = {
        {u"any_status"_s, l10n.filterAnyStatus(), {}, {}},
        {u"any_size"_s, l10n.filterAnySize(), {}, {}},
        {u"any_price"_s, l10n.filterAnyPrice(), {}, {}},
        {u"any_drill_type"_s, l10n.filterAnyDrillType(), {}, {}},
        {u"any_full_partial"_s, l10n.filterAnyCoverage(), {}, {}},
        {u"any_rating"_s, l10n.filterAnyRating(), {}, {}},
        {u"any_number_of_drills"_s, l10n.filterAnyNumberOfDrills(), {}, {}},
        {u"date_ordered"_s, {}, l10n.ordered(), {}},
        {u"date_received"_s, {}, l10n.received(), {}},
        {u"date_started"_s, {}, l10n.started(), {}},
        {u"date_finished"_s, {}, l10n.finished(), {}},
        {u"without_rating"_s, {}, {}, l10n.filterWithoutRating()},
        {u"Any_Status"_s, {}, {}, {}},
        {u"rating_3"_s, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(FL::anyTitle(l10n, c.id), c.any);
        EXPECT_EQ(FL::dateFilterTitle(l10n, c.id), c.date);
        EXPECT_EQ(FL::ratingFilterTitle(l10n, c.id), c.rating);
    }
}

TEST(FilterLocalizationsTest, EveryStatusDrillTypeAndCoverageHasItsOwnTitle)
{
    const auto &l10n = english();
    // Apart from the wish list, the expected titles come from the getters, so a change of wording
    // does not break these rows. They check which getter a status is tied to.
    const std::pair<S, QString> statuses[] = {
        {S::WishList, u"Wish List"_s},
        {S::NotReceived, l10n.statusNotReceived()},
        {S::ReceivedNotStarted, l10n.statusReceivedNotStarted()},
        {S::Started, l10n.statusStarted()},
        {S::OnHold, l10n.statusOnHold()},
        {S::CompletedKept, l10n.statusCompletedKept()},
        {S::CompletedSold, l10n.statusCompletedSold()},
        {S::CompletedGifted, l10n.statusCompletedGifted()},
        {S::Abandoned, l10n.statusAbandoned()},
    };
    // Comparing with the getters cannot reveal two getters that return the same words, so the
    // titles already met are collected and a repeat fails.
    QStringList seen;
    for (const auto &[status, title] : statuses) {
        SCOPED_TRACE(rawStringValue(status).toStdString());
        const auto got = LocalizedProjectStatus::localizedTitle(status, l10n);
        EXPECT_EQ(got, title);
        EXPECT_FALSE(seen.contains(got));
        seen.append(got);
    }
    EXPECT_EQ(FL::drillTypeTitle(l10n, DrillType::CrystalSquare), u"Crystal Square"_s);
    EXPECT_EQ(FL::drillTypeTitle(l10n, DrillType::Special), u"Special"_s);
    EXPECT_EQ(FL::coverageTitle(l10n, FullOrPartialDrillType::Partial), u"Partial Drill"_s);

    const auto german = lookupAppLocalizations(u"de"_s);
    EXPECT_EQ(LocalizedProjectStatus::localizedTitle(S::Started, *german), german->statusStarted());
    // If the German lookup handed back English texts, the check above could still pass. This one
    // shows that the two languages differ.
    EXPECT_NE(german->statusOnHold(), l10n.statusOnHold());
}

// Even when switched on, it answers true for one key only. Code that asks for any other key sees
// the flag as off, so the rows with the flag on also pin the key's spelling.
class FakeFlags final : public FeatureFlagSource
{
public:
    explicit FakeFlags(bool on)
        : m_on(on)
    {}

    bool isOn(const QString &key) const override
    {
        return m_on && key == u"dazzloom-abandoned-status"_s;
    }

private:
    bool m_on;
};

TEST(AbandonedStatusTest, OfferedOnlyByTheFlagOrTheKitsOwnHistory)
{
    const FakeFlags off(false);
    const FakeFlags on(true);

    struct Case
    {
        const char *name;
        const FeatureFlagSource *flags;
        bool includeAbandoned;
        qsizetype count;
    };

    // Either condition is enough to add the abandoned status: the flag, or a kit that was
    // abandoned before. That makes nine statuses instead of eight. A null flag source counts as
    // the flag being off.
    const Case cases[] = {
        {"flag off", &off, false, 8},
        {"flag off, kit was abandoned", &off, true, 9},
        {"flag on", &on, false, 9},
        {"no flags", nullptr, false, 8},
        {"no flags, kit was abandoned", nullptr, true, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto statuses = pickableStatuses(c.flags, c.includeAbandoned);
        EXPECT_EQ(statuses.size(), c.count);
        EXPECT_EQ(statuses.first(), S::WishList);
        EXPECT_EQ(statuses.contains(S::Abandoned), c.count == 9);
    }
    EXPECT_FALSE(abandonedStatusOffered(nullptr));
    EXPECT_TRUE(abandonedStatusOffered(&on));

    const QList<Project> plain{Project(DrillType::Round, FullOrPartialDrillType::Full, S::Started)};
    // The copy is independent once appended to, so plain keeps its single started kit for the
    // checks below.
    auto withAbandoned = plain;
    withAbandoned.append(Project(DrillType::Round, FullOrPartialDrillType::Full, S::Abandoned));
    // The filter follows the same either-or rule, with the list of kits supplying the history: one
    // abandoned kit shows it even while the flag is off.
    EXPECT_FALSE(abandonedFilterShown(&off, plain));
    EXPECT_TRUE(abandonedFilterShown(&off, withAbandoned));
    EXPECT_TRUE(abandonedFilterShown(&on, plain));
}

TEST(StatusColorsTest, EachStatusHasItsOwnRoleAndGiftedMatchesTheLightAccent)
{
    QList<std::uint32_t> seen;
    // Abandoned serves as the upper end, so it must stay the last enumerator and the values must
    // run from 0 without gaps. A status added after it would not be checked here.
    for (int i = 0; i <= int(S::Abandoned); ++i) {
        const auto argb = roleArgb(getStatusColor(static_cast<S>(i)));
        // Colours are compared by their ARGB value, so two different roles that resolve to the
        // same colour also count as a repeat.
        EXPECT_FALSE(seen.contains(argb)) << i;
        seen.append(argb);
    }
    EXPECT_EQ(roleArgb(getStatusColor(S::OnHold)), 0xFFFFA000u);
    EXPECT_EQ(roleArgb(getStatusColor(S::CompletedGifted)), roleArgb(accentColor(false)));
    EXPECT_EQ(roleArgb(accentColor(true)), 0xFFFF79C6u);
}

} // namespace
} // namespace dazz
