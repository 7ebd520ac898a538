/*
 * Builds a fixed collection of 41 kits for the statistics tests, in groups A to H that bring in
 * finished, waiting, abandoned, wishlist, undated and very old kits. fixtureKits puts them
 * together from the small helpers above it. The tests' expected numbers are counted from this
 * list, such as 4 kits finished in 2025 and 7 in 2024, so a changed date, status or flag here
 * changes them too. Dates are local times, so the list has to be built after the zone is pinned.
 */
#include "stats_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {

LocalDateTime at(int year, int month, int day, int hour, int minute)
{
    return LocalDateTime::fromFields(year, month, day, hour, minute);
}

WorkLogRecord session(const LocalDateTime &start, Duration worked)
{
    // Runs on for the whole process, so ids stay unique across kits, but a second fixtureKits call
    // gives its sessions other ids than the first. Expected values should not depend on them.
    static int next = 0;
    return WorkLogRecord(u"s%1"_s.arg(++next), start, start + worked);
}

Project kit(ProjectStatusTypes status, Project::Changes changes, DrillType type)
{
    // Every kit made here is Full, which is why C6 calls the Project constructor itself. Callers
    // name the fields of Project::Changes with designated initializers, and C++ wants those in
    // declaration order, so a field added to a kit has to go in its proper place.
    return Project(type, FullOrPartialDrillType::Full, status, changes);
}

QList<Project> fixtureKits()
{
    using S = ProjectStatusTypes;
    const auto cm = [](double w, double h) { return PictureDimensions(w, h, SizeMeasureUnit::Cm); };
    QList<Project> kits;
    // A: finished in 2024, the pace's samples
    for (int i = 0; i < 4; ++i) {
        // i from 0 to 3 gives February, May, August and November. Each kit logs two sessions of 4
        // h for 12000 drills, a pace of 1500 an hour.
        const int month = 2 + 3 * i;
        // The width is missing, so no area follows from the size and only numberOfDrills can tell
        // the drill count.
        kits.append(kit(S::CompletedKept,
                        {.documentID = u"A%1"_s.arg(i + 1),
                         .dimensions = PictureDimensions(std::nullopt, 40),
                         .obtainedFrom = u"Paint Shop"_s,
                         .artistName = u"Carl"_s,
                         .cost = 30,
                         .numberOfDrills = 12000,
                         .dateOrdered = at(2024, 1, 5),
                         .dateFinished = at(2024, month, 10),
                         .workLogRecords = QList{session(at(2024, month, 1), 4h),
                                                 session(at(2024, month, 2), 4h)}}));
    }
    // The reverse of A1 to A4: a full size of 30 by 40 cm but no numberOfDrills. It sold for 80
    // after costing 50, a gain of 30.
    kits.append(kit(S::CompletedSold,
                    {.documentID = u"A5"_s,
                     .dimensions = cm(30, 40),
                     .obtainedFrom = u"DAC"_s,
                     .cost = 50,
                     .dateOrdered = at(2024, 4, 1),
                     .dateFinished = at(2024, 6, 20),
                     .priceSold = 80,
                     .workLogRecords = QList{session(at(2024, 6, 1), 6h)}},
                    DrillType::Round));
    // Same size and hours as A5, but with USD set where A5 sets no currency. Adding the two sale
    // prices as plain numbers, 80 + 40, would mix currencies.
    kits.append(kit(S::CompletedSold,
                    {.documentID = u"A6"_s,
                     .dimensions = cm(30, 40),
                     .cost = 30,
                     .dateOrdered = at(2024, 7, 1),
                     .dateFinished = at(2024, 9, 20),
                     .priceSold = 40,
                     .workLogRecords = QList{session(at(2024, 9, 1), 6h)},
                     .currency = u"USD"_s},
                    DrillType::Round));
    // B: finished around the current year
    kits.append(
        kit(S::CompletedKept,
            {.documentID = u"B1"_s,
             .imageUrl = u"b1.jpg"_s,
             .obtainedFrom = u"DAC"_s,
             .artistName = u"Anna"_s,
             .cost = 40,
             .numberOfDrills = 9000,
             .dateOrdered = at(2024, 11, 5),
             .dateFinished = at(2025, 2, 1),
             .workLogRecords = QList{session(at(2025, 1, 20), 3h), session(at(2025, 1, 21), 2h)},
             .tags = QStringList{u"t2"_s, u"t2"_s, u"t3"_s}}));
    // Spells out the shop that B1 gives in short form; recapFor counts both spellings as one shop.
    // B1 also carries the tag t2 twice, so counting tag entries instead of kits would give it two.
    kits.append(kit(S::CompletedGifted,
                    {.documentID = u"B2"_s,
                     .imageUrl = u"b2.jpg"_s,
                     .dimensions = cm(20, 20),
                     .obtainedFrom = u"Diamond Art Club"_s,
                     .artistName = u"Anna"_s,
                     .cost = 25,
                     .shippingCost = 5,
                     .dateOrdered = at(2025, 1, 5),
                     .dateFinished = at(2025, 3, 1),
                     .workLogRecords = QList{session(at(2025, 2, 10), 2h)},
                     .tags = QStringList{u"t3"_s}}));
    // 4000 drills in a single session of 30 minutes make 8000 an hour, more than five times the
    // pace of A1 to A4.
    kits.append(kit(S::CompletedSold,
                    {.documentID = u"B3"_s,
                     .imageUrl = u""_s,
                     .obtainedFrom = u"Paint Shop"_s,
                     .cost = 35,
                     .numberOfDrills = 4000,
                     .dateOrdered = at(2024, 12, 1),
                     .dateFinished = at(2025, 3, 10),
                     .priceSold = 60,
                     .workLogRecords = QList{session(at(2025, 3, 5), 30min)}}));
    // B3's shop in lower case, and a sale with no price, cost or order date. Only dateReceived
    // tells when the kit arrived.
    kits.append(kit(S::CompletedSold,
                    {.documentID = u"B4"_s,
                     .obtainedFrom = u"paint shop"_s,
                     .dateReceived = at(2025, 1, 2),
                     .dateFinished = at(2025, 1, 10)}));
    // 31 December 23:30 local is already 1 January in UTC
    kits.append(kit(S::CompletedKept,
                    {.documentID = u"B5"_s,
                     .numberOfDrills = 1000,
                     .dateOrdered = at(2024, 12, 1),
                     .dateFinished = at(2024, 12, 31, 23, 30)}));
    // C: waiting
    kits.append(kit(S::NotReceived,
                    {.documentID = u"C1"_s,
                     .obtainedFrom = u"DAC "_s,
                     .cost = 20,
                     .dateOrdered = at(2025, 3, 1)}));
    // The short shop name of B1 appears here as the artist, so shops and artists have to be
    // counted apart. C1 above has the same name as its shop, with a trailing space.
    kits.append(kit(S::ReceivedNotStarted,
                    {.documentID = u"C2"_s,
                     .dimensions = cm(30, 40),
                     .obtainedFrom = u"Other"_s,
                     .artistName = u"DAC"_s,
                     .cost = 15,
                     .dateOrdered = at(2024, 5, 20),
                     .dateReceived = at(2024, 6, 1),
                     .currency = u"USD"_s}));
    // The earliest order date in group C. The status says received, yet there is no dateReceived,
    // so an age can only be taken from dateOrdered.
    kits.append(kit(S::ReceivedNotStarted,
                    {.documentID = u"C3"_s,
                     .cost = 5,
                     .numberOfDrills = 13000,
                     .dateOrdered = at(2023, 8, 15),
                     .currency = u"USD"_s},
                    DrillType::Round));
    // Has no cost, size, shop or date, but still counts as one of the 39 kits in the collection.
    kits.append(kit(S::ReceivedNotStarted, {.documentID = u"C4"_s}, DrillType::Special));
    // The cost is set to 0, which differs from C4, where it is absent. The 13 h session runs from
    // 10:00 to 23:00 and stays within its day.
    kits.append(
        kit(S::Started,
            {.documentID = u"C5"_s,
             .obtainedFrom = u"Paint Shop"_s,
             .cost = 0,
             .numberOfDrills = 9000,
             .dateOrdered = at(2025, 2, 1),
             .dateStarted = at(2025, 2, 15),
             .workLogRecords = QList{session(at(2025, 3, 2), 2h), session(at(2025, 3, 3), 13h)}}));
    // The 14 h session starts at 10:00 and ends exactly at midnight, on the next date. The drill
    // count is 0 although a size is given, and there is a shipping cost without a cost.
    kits.append(Project(
        DrillType::Square,
        FullOrPartialDrillType::Partial,
        S::OnHold,
        {.documentID = u"C6"_s,
         .dimensions = cm(30, 40),
         .shippingCost = 4.5,
         .numberOfDrills = 0,
         .dateReceived = at(2024, 10, 1),
         .workLogRecords = QList{session(at(2024, 10, 5), 1h), session(at(2024, 10, 6), 14h)}}));
    // D: abandoned
    kits.append(kit(S::Abandoned,
                    {.documentID = u"D1"_s,
                     .cost = 10,
                     .dateOrdered = at(2024, 1, 10),
                     .dateAbandoned = at(2025, 2, 20)}));
    // Unlike D1 it has no dateAbandoned, so nothing in the kit says in which year it was given up.
    kits.append(kit(
        S::Abandoned, {.documentID = u"D2"_s, .dateOrdered = at(2025, 1, 15)}, DrillType::Round));
    // E: wishlist items, in no figure
    kits.append(kit(S::CompletedKept,
                    {.documentID = u"E1"_s,
                     .isWishList = true,
                     .cost = 100,
                     .numberOfDrills = 5000,
                     .dateFinished = at(2025, 2, 1),
                     .workLogRecords = QList{session(at(2025, 2, 1), 5h)}}));
    // On the wishlist by status, while E1 is there by its flag, on a completed kit with a finish
    // date in 2025. Counting E1 would make 5 finished kits in that year instead of 4.
    kits.append(
        kit(S::WishList, {.documentID = u"E2"_s, .cost = 50, .dateOrdered = at(2025, 1, 1)}));
    // F: finished without a finish date
    kits.append(kit(S::CompletedKept,
                    {.documentID = u"F1"_s,
                     .cost = 12,
                     .dateOrdered = at(2023, 5, 1),
                     .workLogRecords = QList{session(at(2025, 1, 5), 1h)}}));
    // G: before 2000
    kits.append(kit(S::CompletedKept,
                    {.documentID = u"G1"_s,
                     .dimensions = PictureDimensions(24, 24, SizeMeasureUnit::Inch),
                     .dateOrdered = at(1999, 1, 1),
                     .dateFinished = at(1999, 6, 1),
                     .workLogRecords = QList{session(at(1999, 2, 1), 1h)}}));
    // H: eighteen alike kits being worked on
    for (int i = 0; i < 18; ++i) {
        // These stay last in the list: the test of quick saves calls removeLast three times and so
        // drops H18, H17 and H16, which changes the size of the collection but no finished count.
        kits.append(kit(S::Started,
                        {.documentID = u"H%1"_s.arg(i + 1),
                         .dimensions = cm(50, 50),
                         .obtainedFrom = u"Shop H"_s,
                         .artistName = u"Bea"_s,
                         .cost = 10,
                         .dateOrdered = at(2024, 3, 10),
                         .tags = QStringList{u"t1"_s}},
                        DrillType::Special));
    }
    // 6 + 5 + 6 + 2 + 2 + 1 + 1 + 18 = 41 kits, or 39 without group E. Finished over all time are
    // 7 from 2024, 4 from 2025, F1 without a date and G1 from 1999, which makes 13.
    return kits;
}

} // namespace dazz::test
