/*
 * Builds a densely filled Project for tests to share, together with the helper that makes its
 * sub-record dates. Each call of fullKit makes a new value from the same constants, so two calls
 * give the same contents. The values lean on edge cases: dates at and before the epoch, non-ASCII
 * text, a missing second dimension and tags out of alphabetical order.
 */
#include "sample_kits.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {

LocalDateTime ms(std::int64_t milliseconds)
{
    return LocalDateTime::fromMillisecondsSinceEpoch(milliseconds);
}

// Every field set; sub-record dates in whole milliseconds, status dates with microseconds.
Project fullKit()
{
    // The named fields must follow the order in which the struct declares them, as C++20 requires,
    // so a new field goes in at its declared place. dateReceived is one microsecond before the
    // epoch and dateStarted is the epoch itself, so code that took zero or a negative count for no
    // date would lose them; dateAbandoned is the status date with no value. The first work log
    // spans an hour, 1000 to 3'601'000 ms, yet carries 40 minutes, so its duration can't be
    // mistaken for the difference.
    return Project(
        DrillType::CrystalSquare,
        FullOrPartialDrillType::Partial,
        ProjectStatusTypes::CompletedSold,
        {
            .documentID = u"kit-1"_s,
            .imageUrl = u"https://cdn.test/cover.jpg"_s,
            .projectName = u"Sonnenuntergang – Ålesund"_s,
            .isWishList = true,
            .dimensions = PictureDimensions(40, std::nullopt, SizeMeasureUnit::Inch),
            .obtainedFrom = u"Shop"_s,
            .obtainedFromUrl = u"https://shop.test/kit"_s,
            .artistName = u"Artist"_s,
            .cost = 19.99,
            .shippingCost = 4,
            .taxCost = 1.5,
            .numberOfColors = 42,
            .numberOfDrills = 12000,
            .dateOrdered = LocalDateTime::fromMicrosecondsSinceEpoch(1'709'647'629'123'456),
            .dateReceived = LocalDateTime::fromMicrosecondsSinceEpoch(-1),
            .dateStarted = LocalDateTime::fromMicrosecondsSinceEpoch(0),
            .dateFinished = LocalDateTime::fromFields(2024, 7, 1, 12, 0, 0, 0, 1),
            .dateAbandoned = std::nullopt,
            .priceSold = 80,
            .notes = u"notes"_s,
            .rating = 4.5,
            .workLogRecords = QList{WorkLogRecord(u"w1"_s, ms(1000), ms(3'601'000), 40min),
                                    WorkLogRecord(u"w2"_s, ms(-5), ms(10))},
            .bagsRequired = QList{BagsRequiredRecord(DrillType::CrystalSquare, u"310"_s, 2.5)},
            .bagsLeft = QList{BagsLeftRecord(u"310"_s, DrillType::Round, 1, 2)},
            .progressImages =
                QList{ProgressImageRecord(u"https://cdn.test/p.jpg"_s, u"day 1"_s, ms(7)),
                      ProgressImageRecord(u"https://cdn.test/q.jpg"_s, u"day 2"_s)},
            .colourIssues = QList{ColourIssue(u"310"_s, ColourIssueType::NotEnough, ms(9), 1.5),
                                  ColourIssue(u"B5200"_s,
                                              ColourIssueType::Missing,
                                              ms(9),
                                              std::nullopt,
                                              ms(10),
                                              ColourIssueResolution::Manual)},
            .leftovers = ProjectLeftovers(
                ms(14), DrillType::CrystalSquare, {{u"310"_s, 0.5}, {u"B5200"_s, 2}}),
            .tags = QStringList{u"t2"_s, u"t1"_s},
            .currency = u"XYZ"_s,
        });
}

} // namespace dazz::test
