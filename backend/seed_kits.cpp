/*
 * Fills an existing account with generated kits through the same row-writing function that sync
 * uses. Each kit is computed from its index alone, without randomness, so repeated runs produce
 * the same rows. seedKits resolves the e-mail address to a uid and writes the rows inside one
 * transaction.
 */
#include "seed_kits.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "json_helpers.h"
#include "route_helpers.h"
#include "storage.h"
#include "sync_routes.h"

namespace dazz::backend {

namespace {

// "started" is listed twice to come up more often, as is "Square" below.
constexpr std::array kStatuses{"notReceived",
                               "receivedNotStarted",
                               "started",
                               "onHold",
                               "completedKept",
                               "completedSold",
                               "completedGifted",
                               "started"};
constexpr std::array kDrills{
    "Square", "Round", "Square", "CrystalSquare", "Special", "CrystalRound"};
constexpr std::array kWords{"Autumn",  "Blue",  "Cherry", "Desert", "Emerald",  "Fox",   "Golden",
                            "Harbour", "Iris",  "Jungle", "Koi",    "Lavender", "Moon",  "Night",
                            "Ocean",   "Peony", "Quiet",  "Rose",   "Sunset",   "Tulip", "Violet"};
constexpr std::array kThings{"Lake",
                             "Heron",
                             "Blossom",
                             "Garden",
                             "Falls",
                             "Meadow",
                             "Lights",
                             "Parrot",
                             "Pond",
                             "Field",
                             "Castle",
                             "Bridge",
                             "Owl",
                             "Village"};

Json kitRow(int i)
{
    const auto pick = [i](const auto &list, int salt) {
        // The i / 5 term shifts the choice every five kits. Without it, 7 shares a factor with the
        // 21 words and 14 things, and just three words and two things would ever appear. Kit 12
        // with salt 1 gives 84 + 13 + 2 = 99, and 99 % 21 = 15, "Peony".
        return list[std::size_t((i * 7 + salt * 13 + i / 5) % int(list.size()))];
    };
    const std::string name =
        std::string(pick(kWords, 1)) + " " + pick(kThings, 2) + " " + std::to_string(i + 1);
    Json dimensions{{"width", 20 + (i * 5) % 60},
                    {"height", 30 + (i * 3) % 70},
                    {"measureUnit", i % 7 == 0 ? "inch" : "cm"}};
    // Dimensions, and the work log further down, are stored as JSON text inside the row, hence the
    // dump calls.
    Json row{{"projectName", name},
             {"isWishList", 0},
             {"dimensions", dimensions.dump()},
             {"artistName", std::string("Artist ") + std::to_string(i % 40)},
             {"numberOfColors", 12 + (i * 11) % 80},
             {"drillType", pick(kDrills, 3)},
             {"fullOrPartialDrillType", i % 4 == 0 ? "Partial" : "Full"},
             {"status", pick(kStatuses, 4)},
             {"rating", i % 6},
             {"tags", "[]"}};
    if (row["status"].get<std::string>().starts_with("completed")) {
        // spread over the last two years, so the statistics and the year's recap have kits
        const int day = (i * 37) % 700;
        const int year = day < 350 ? 2026 : 2025;
        const int month = (day % 350) / 32 + 1; // January to November
        // At most 28, so the date exists in any month. Kit 10 has day 370, which gives 2025, month
        // 20 / 32 + 1 = 1 and day 370 % 28 + 1 = 7: 7 January 2025.
        const int dayOfMonth = day % 28 + 1;
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02dT18:00:00.000Z", year, month, dayOfMonth);
        row["dateFinished"] = date;
    }
    if (i % 3 == 0) {
        // 1.7e12 ms: November 2023; a session of up to a few hours
        const long long start = 1'700'000'000'000LL + i * 3'600'000LL;
        // Sessions last 10 to 170 minutes, in steps of 600,000 ms.
        Json log = Json::array({{{"recordId", "seed-" + std::to_string(i)},
                                 {"timeStarted", start},
                                 {"timeEnded", start + (i % 17 + 1) * 600'000LL}}});
        row["workLogRecords"] = log.dump();
    }
    return row;
}

} // namespace

void seedKits(Storage &storage, const std::string &email, int count)
{
    storage.transaction([&] {
        // Addresses are looked up in lower case, so the caller may type any capitals.
        const auto account =
            storage.queryOne("SELECT uid FROM auth_accounts WHERE email = ?", {lowerCase(email)});
        if (!account)
            throw std::runtime_error("no account with that e-mail address; sign up first");
        const std::string uid = account->text("uid");
        // The record ids depend on the index alone, so a second run addresses the same kits. A
        // count of zero or less writes nothing.
        for (int i = 0; i < count; ++i)
            putSyncRow(storage, uid, "projects", "seed-kit-" + std::to_string(i), kitRow(i));
    });
}

} // namespace dazz::backend
