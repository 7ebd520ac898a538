/*
 * Checks that enum values and their stored names convert both ways, and what happens to a name
 * that is not known. An unknown name logs one error and yields a default fixed for that enum. A
 * LogCapture is therefore created before the lookups, since the returned value alone cannot tell a
 * match from a fallback. Tables of stored names go through expectNamesRoundTrip.
 */
#include "models/project_enums.h"

#include <gtest/gtest.h>

#include "log_capture.h"
#include "model_printers.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

TEST(DrillTypeBuilderTest, FromStringNeedsTheExactNameElseLogsAndFallsBack)
{
    struct Case
    {
        QString text;
        DrillType expected;
        bool logs;
    };

    // Case, a leading space and the spaced title "Crystal Round" all break the match. Each miss
    // gives Square, even when the text resembles Round.
    const Case cases[] = {
        {u"round"_s, DrillType::Square, true},
        {u""_s, DrillType::Square, true},
        {u"Crystal Round"_s, DrillType::Square, true},
        {u" Round"_s, DrillType::Square, true},
        {u"CrystalRound"_s, DrillType::CrystalRound, false},
        {u"Round"_s, DrillType::Round, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A new capture for each row keeps the error count to this one lookup.
        test::LogCapture log;
        EXPECT_EQ(DrillTypeBuilder::fromString(c.text), c.expected);
        EXPECT_EQ(log.errors().size(), c.logs ? 1 : 0);
    }
}

TEST(EnumBuilderTest, OtherLookupsFallBackToTheirOwnDefault)
{
    test::LogCapture log;
    // The near misses show that nothing is guessed: "partial" in lower case falls back to Full,
    // the opposite of what it resembles.
    EXPECT_EQ(ProjectStatusTypeBuilder::fromString(u"startd"), ProjectStatusTypes::NotReceived);
    EXPECT_EQ(SizeMeasureBuilder::fromString(u"mm"), SizeMeasureUnit::Inch);
    EXPECT_EQ(FullOrPartialDrillTypeBuilder::fromString(u"partial"), FullOrPartialDrillType::Full);
    // Stops the test if the count is wrong, because reading the first entry of an empty list below
    // would be out of range.
    ASSERT_EQ(log.errors().size(), 3);
    EXPECT_TRUE(log.errors().at(0).contains(u"startd"_s));
}

// Checks each pair from value to name and from name to value. A null fromString skips the builder
// lookup and leaves the two generic conversions. Callers that pass nullptr must name E, since
// neither a braced table nor nullptr lets the compiler deduce it.
template <typename E>
void expectNamesRoundTrip(const std::vector<std::pair<E, QString>> &table,
                          E (*fromString)(QStringView))
{
    test::LogCapture log;
    for (const auto &[value, name] : table) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(rawStringValue(value), name);
        EXPECT_EQ(enumFromName<E>(name), value);
        if (fromString != nullptr) {
            EXPECT_EQ(fromString(name), value);
        }
    }
    // An empty log proves that the names really matched. Without this check, a failed lookup of
    // "Square" would pass unnoticed, because the fallback is Square too.
    EXPECT_TRUE(log.all().isEmpty());
}

TEST(EnumBuilderTest, StoredNamesReadBackToTheirValue)
{
    // The names are written out as literals, so a changed spelling fails here instead of making
    // stored values unreadable. Capitals matter: statuses and units start in lower case, drill
    // types and coverage in upper case.
    expectNamesRoundTrip<ProjectStatusTypes>(
        {
            {ProjectStatusTypes::WishList, u"wishList"_s},
            {ProjectStatusTypes::NotReceived, u"notReceived"_s},
            {ProjectStatusTypes::ReceivedNotStarted, u"receivedNotStarted"_s},
            {ProjectStatusTypes::Started, u"started"_s},
            {ProjectStatusTypes::OnHold, u"onHold"_s},
            {ProjectStatusTypes::CompletedKept, u"completedKept"_s},
            {ProjectStatusTypes::CompletedSold, u"completedSold"_s},
            {ProjectStatusTypes::CompletedGifted, u"completedGifted"_s},
            {ProjectStatusTypes::Abandoned, u"abandoned"_s},
        },
        &ProjectStatusTypeBuilder::fromString);
    expectNamesRoundTrip<DrillType>(
        {
            {DrillType::Round, u"Round"_s},
            {DrillType::Square, u"Square"_s},
            {DrillType::Special, u"Special"_s},
            {DrillType::CrystalRound, u"CrystalRound"_s},
            {DrillType::CrystalSquare, u"CrystalSquare"_s},
            {DrillType::CrystalSpecial, u"CrystalSpecial"_s},
        },
        &DrillTypeBuilder::fromString);
    expectNamesRoundTrip<FullOrPartialDrillType>({{FullOrPartialDrillType::Full, u"Full"_s},
                                                  {FullOrPartialDrillType::Partial, u"Partial"_s}},
                                                 &FullOrPartialDrillTypeBuilder::fromString);
    expectNamesRoundTrip<SizeMeasureUnit>(
        {{SizeMeasureUnit::Inch, u"inch"_s}, {SizeMeasureUnit::Cm, u"cm"_s}},
        &SizeMeasureBuilder::fromString);
    expectNamesRoundTrip<ColourIssueType>(
        {{ColourIssueType::Missing, u"missing"_s}, {ColourIssueType::NotEnough, u"notEnough"_s}},
        nullptr);
    expectNamesRoundTrip<ColourIssueResolution>({{ColourIssueResolution::Spares, u"spares"_s},
                                                 {ColourIssueResolution::Manual, u"manual"_s}},
                                                nullptr);
}

TEST(EnumBuilderTest, TextFormAndTitles)
{
    // enumText puts the type before the stored name, so it is not a form that fromString accepts.
    // The readable title differs from the stored name as well, by its space.
    EXPECT_EQ(enumText(DrillType::CrystalRound), u"DrillType.CrystalRound"_s);
    EXPECT_EQ(enumText(ProjectStatusTypes::OnHold), u"ProjectStatusTypes.onHold"_s);
    EXPECT_EQ(DrillTypeBuilder::readableString(DrillType::CrystalSpecial), u"Crystal Special"_s);
    EXPECT_EQ(enumNames<SizeMeasureUnit>(), u"inch, cm"_s);
}

TEST(ProjectStatusTypeBuilderTest, OnlyFinishedAndAbandonedKitsHaveEnded)
{
    // Ended is wider than completed: an abandoned kit counts as ended, while one on hold does not.
    const std::pair<ProjectStatusTypes, bool> cases[] = {
        {ProjectStatusTypes::WishList, false},
        {ProjectStatusTypes::NotReceived, false},
        {ProjectStatusTypes::ReceivedNotStarted, false},
        {ProjectStatusTypes::Started, false},
        {ProjectStatusTypes::OnHold, false},
        {ProjectStatusTypes::CompletedKept, true},
        {ProjectStatusTypes::CompletedSold, true},
        {ProjectStatusTypes::CompletedGifted, true},
        {ProjectStatusTypes::Abandoned, true},
    };
    for (const auto &[status, ended] : cases) {
        SCOPED_TRACE(rawStringValue(status).toStdString());
        EXPECT_EQ(ProjectStatusTypeBuilder::isEnded(status), ended);
    }
}

} // namespace
} // namespace dazz
